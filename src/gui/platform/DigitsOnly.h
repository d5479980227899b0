#pragma once
// Fields that take digits only, as the phone's number pad does: a character other than 0 to 9 that is
// typed, pasted or dropped into such a field is left out, and the digits around it stay. A text that the
// program puts there (a stored value) shows as it is, so that a value that breaks the rule can be seen and
// mended; the next change leaves out its other characters too.
#include <initializer_list>

class QLineEdit;
class QString;

namespace qtplatform {

void takeDigitsOnly(std::initializer_list<QLineEdit*> fields);
// Shows the text unchanged in a field of takeDigitsOnly (or any other field).
void showStoredText(QLineEdit* field, const QString& text);

} // namespace qtplatform
