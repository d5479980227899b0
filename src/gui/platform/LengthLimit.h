#pragma once
// Text fields held to a length, counted in characters (code points, countCharacters). A field at its
// limit takes nothing more: a key whose text would take it past the limit inserts nothing, and a paste, a
// drop or an input method's text inserts as much of its start as fits, cut between two characters as the
// user sees them (cutToCharacters). What the field holds is never shortened by typing or pasting, and the
// cursor stays after what was inserted; when nothing fits, the field stays as it was, selection and all.
//
// The limit holds what the user types. A text that the program shows in the field stays whole, also a
// longer one (shown with showStoredText on a line edit, or put into a multi-line field before the limit);
// typing into it then inserts nothing until it is shorter than the limit.
#include <QtGlobal>

class QLineEdit;
class QPlainTextEdit;

namespace qtplatform {

// The line edit takes a validator of its own for this (so it takes no other one).
void holdToLength(QLineEdit* field, qsizetype max);
void holdToLength(QPlainTextEdit* field, qsizetype max);

} // namespace qtplatform
