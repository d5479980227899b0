#include "gui/platform/DigitsOnly.h"

#include <QLineEdit>
#include <QValidator>

namespace qtplatform {

namespace {

// Leaves out every character but the digits 0 to 9 and keeps the cursor after the same digits.
class DigitsOnlyValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        QString digits;
        int cursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c >= u'0' && c <= u'9') {
                digits += c;
                if (i < pos)
                    ++cursor;
            }
        }
        input = digits;
        pos = cursor;
        return Acceptable;
    }
};

} // namespace

void takeDigitsOnly(std::initializer_list<QLineEdit*> fields)
{
    for (QLineEdit* field : fields)
        field->setValidator(new DigitsOnlyValidator(field));
}

void showStoredText(QLineEdit* field, const QString& text)
{
    // A validator acts on every change of the text, one from the program included.
    const QValidator* validator = field->validator();
    field->setValidator(nullptr);
    field->setText(text);
    field->setValidator(validator);
}

} // namespace qtplatform
