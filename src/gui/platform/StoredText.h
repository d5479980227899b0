#pragma once
// What a text field holds against what is stored.
//
// A field shows a stored text with showStoredText and hands back textToStore: the stored text byte for
// byte while the field still shows what it made of it, and otherwise what the user typed, every character
// as typed (typedText). So a text that the user did not change is written back as it was: a CR LF or a lone
// CR, which a multi-line field shows as line breaks, and bytes that are not UTF-8 stay.
//
// A field whose typed text could not be stored keeps it and is marked (markNotStored): a red frame, by
// the dynamic property "notStored" and a rule that the mark adds to the field's own style sheet, and
// "Niet opgeslagen:" with the reason as its tooltip (the tooltip it had comes back with clearNotStoredMark).
// textStored, after a write that succeeded, takes the mark away again.
//
//     qtplatform::showStoredText(memo, row.field("remark").asString());
//     ...
//     if (qtplatform::textChanged(memo) || qtplatform::isMarkedNotStored(memo)) {
//         const std::string text = qtplatform::textToStore(memo);
//         try {
//             write(text);
//         } catch (const std::exception& e) {
//             qtplatform::markNotStored(memo, e.what());
//             throw;
//         }
//         qtplatform::textStored(memo, text);
//     }
//
// The fields are QLineEdit and QPlainTextEdit; any other widget raises.
#include <QString>
#include <string>

class QPlainTextEdit;
class QWidget;

namespace qtplatform {

// The text of a multi-line field as typed, every character kept: a no-break space (U+00A0) stays one,
// and so does a line separator (U+2028, also what Shift+Enter puts in); paragraphs are joined by "\n".
// QPlainTextEdit::toPlainText() would make the first a blank and the second a line feed.
QString typedText(const QPlainTextEdit* field);

// Shows the stored text in the field and remembers it as stored.
void showStoredText(QWidget* field, const std::string& stored);
// The text to store for what the field shows (see above).
std::string textToStore(const QWidget* field);
// True when the field shows another text than the one remembered as stored.
bool textChanged(const QWidget* field);
// Remembers stored (what textToStore gave) as the field's stored text, and takes its mark away.
void textStored(QWidget* field, const std::string& stored);

// The colour of the frame of a field that is marked as not stored.
inline constexpr const char* kNotStoredColour = "#D32F2F";
// Marks any widget as holding input that is not stored, with the reason in its tooltip. True when the
// mark is new or gives another reason than before: what the user has not been told yet.
bool markNotStored(QWidget* field, const std::string& reason);
// Takes the mark away.
void clearNotStoredMark(QWidget* field);
bool isMarkedNotStored(const QWidget* field);

} // namespace qtplatform
