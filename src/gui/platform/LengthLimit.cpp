#include "gui/platform/LengthLimit.h"

#include "gui/platform/CutToCharacters.h"
#include "gui/platform/StoredText.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>
#include <optional>

namespace qtplatform {

namespace {

// How an edit changed a field's text: from start on, removed gave way to inserted.
struct TextChange {
    qsizetype start = 0;
    QString removed;
    QString inserted;
};

// The change that took before to after, where the cursor ends what was inserted: typing "a" among a's
// inserts it where the cursor is. The change never begins or ends between the halves of a surrogate pair.
TextChange changeBetween(const QString& before, const QString& after, qsizetype cursor)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    const qsizetype afterCursor = std::clamp<qsizetype>(after.size() - cursor, 0, shorter);
    qsizetype tail = 0;
    while (tail < afterCursor && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (tail > 0 && after[after.size() - tail].isLowSurrogate())
        --tail;
    qsizetype head = 0;
    while (head < shorter - tail && before[head] == after[head])
        ++head;
    if (head > 0 && after[head - 1].isHighSurrogate())
        --head;
    return {head, before.mid(head, before.size() - tail - head), after.mid(head, after.size() - tail - head)};
}

// What a field of at most max characters inserts of the change that made after: nothing to mend when after
// fits or the change inserted nothing; else the start of the insertion that fits into the room the rest
// of the text leaves (empty when nothing fits).
std::optional<QString> fittingInsertion(const QString& after, const TextChange& change, qsizetype max)
{
    const qsizetype length = countCharacters(after);
    if (length <= max || change.inserted.isEmpty())
        return std::nullopt;
    const qsizetype room = max - (length - countCharacters(change.inserted));
    return room > 0 ? cutToCharacters(change.inserted, room) : QString();
}

// A line edit's limit, applied before the edit shows: the validator sees the text that the edit would
// make, with the cursor after what it inserted.
class LengthValidator : public QValidator {
public:
    LengthValidator(QLineEdit* field, qsizetype max) : QValidator(field), m_max(max), m_before(field->text())
    {
        // Also while showStoredText has taken the validator away.
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_before = text; });
    }

    State validate(QString& input, int& pos) const override
    {
        const TextChange change = changeBetween(m_before, input, pos);
        const std::optional<QString> fits = fittingInsertion(input, change, m_max);
        if (!fits)
            return Acceptable;
        if (fits->isEmpty())
            return Invalid; // the line edit goes back to what it held, selection and all
        input = m_before.left(change.start) + *fits + m_before.mid(change.start + change.removed.size());
        pos = static_cast<int>(change.start + fits->size());
        return Acceptable;
    }

private:
    qsizetype m_max;
    QString m_before;
};

// A multi-line field's limit, applied right after the edit, in the edit's own undo step: what did not
// fit goes again before the field paints.
class LengthHold : public QObject {
public:
    LengthHold(QPlainTextEdit* field, qsizetype max)
        : QObject(field), m_field(field), m_max(max), m_before(typedText(field))
    {
        connect(field, &QPlainTextEdit::textChanged, this, &LengthHold::changed);
    }

private:
    void changed()
    {
        if (m_mending)
            return;
        const QString after = typedText(m_field);
        const qsizetype cursor = m_field->textCursor().position();
        const TextChange change = changeBetween(m_before, after, cursor);
        // Only an insertion that ends at the cursor was typed, pasted or dropped; the program's own
        // setPlainText leaves the cursor at the start.
        if (change.start + change.inserted.size() == cursor) {
            if (const std::optional<QString> fits = fittingInsertion(after, change, m_max))
                mend(change, *fits);
        }
        m_before = typedText(m_field);
    }

    // Puts what fits in place of what was inserted; when nothing fits, what the edit replaced comes back,
    // selected as it was.
    void mend(const TextChange& change, const QString& fits)
    {
        m_mending = true;
        const QString replacement = fits.isEmpty() ? change.removed : fits;
        QTextCursor edit(m_field->document());
        edit.joinPreviousEditBlock();
        edit.setPosition(static_cast<int>(change.start));
        edit.setPosition(static_cast<int>(change.start + change.inserted.size()), QTextCursor::KeepAnchor);
        edit.insertText(replacement);
        edit.endEditBlock();
        QTextCursor shown = m_field->textCursor();
        shown.setPosition(static_cast<int>(change.start));
        shown.setPosition(static_cast<int>(change.start + replacement.size()),
                          fits.isEmpty() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        m_field->setTextCursor(shown);
        m_mending = false;
    }

    QPlainTextEdit* m_field;
    qsizetype m_max;
    QString m_before;
    bool m_mending = false;
};

} // namespace

void holdToLength(QLineEdit* field, qsizetype max)
{
    field->setValidator(new LengthValidator(field, max));
}

void holdToLength(QPlainTextEdit* field, qsizetype max)
{
    new LengthHold(field, max);
}

} // namespace qtplatform
