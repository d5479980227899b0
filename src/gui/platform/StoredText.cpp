#include "gui/platform/StoredText.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "gui/platform/StringConversion.h"

#include <QByteArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QVariant>

namespace qtplatform {

namespace {

// The dynamic properties that a field keeps its stored text in: the bytes as stored, and the text that
// the field showed for them.
constexpr const char* kStoredBytes = "storedText";
constexpr const char* kStoredShown = "storedTextShown";
constexpr const char* kNotStored = "notStored";
constexpr const char* kToolTipBefore = "toolTipBeforeNotStored";

// The frame of the mark, on the field's own style sheet, so that it shows whatever the sheets around the
// field say about its border. A number, date or time box whose border a sheet sets draws its step buttons
// only when the sheet gives them a size.
QString frameRule()
{
    return QStringLiteral(
               "[notStored=\"true\"] { border: 2px solid %1; }"
               "[notStored=\"true\"]::up-button, [notStored=\"true\"]::down-button { width: 16px; }")
        .arg(QLatin1String(kNotStoredColour));
}

QString shownText(const QWidget* field)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(field))
        return edit->text();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(field))
        return typedText(memo);
    throw platform::Error("Geen tekstveld: " + field->objectName().toStdString());
}

void remember(QWidget* field, const std::string& stored)
{
    field->setProperty(kStoredBytes, QByteArray::fromStdString(stored));
    field->setProperty(kStoredShown, shownText(field));
}

// Shows the frame of the mark, or takes it away, at once.
void repolish(QWidget* field)
{
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

} // namespace

QString typedText(const QPlainTextEdit* field)
{
    // The blocks' own text: no-break spaces and line separators as they are in the document.
    QString text;
    const QTextDocument* document = field->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            text += QLatin1Char('\n');
        text += block.text();
    }
    return text;
}

void showStoredText(QWidget* field, const std::string& stored)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(toQString(stored));
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
        memo->setPlainText(toQString(stored));
    remember(field, stored);
}

std::string textToStore(const QWidget* field)
{
    const QString shown = shownText(field);
    if (shown == field->property(kStoredShown).toString())
        return field->property(kStoredBytes).toByteArray().toStdString();
    return toStdString(shown);
}

bool textChanged(const QWidget* field)
{
    return shownText(field) != field->property(kStoredShown).toString();
}

void textStored(QWidget* field, const std::string& stored)
{
    remember(field, stored);
    clearNotStoredMark(field);
}

bool markNotStored(QWidget* field, const std::string& reason)
{
    const QString toolTip = toQString(translatestr("Niet opgeslagen:") + " " + reason);
    if (isMarkedNotStored(field)) {
        const bool news = field->toolTip() != toolTip;
        field->setToolTip(toolTip);
        return news;
    }
    field->setProperty(kToolTipBefore, field->toolTip());
    field->setToolTip(toolTip);
    field->setProperty(kNotStored, true);
    if (!field->styleSheet().contains(frameRule()))
        field->setStyleSheet(field->styleSheet() + frameRule());
    repolish(field);
    return true;
}

void clearNotStoredMark(QWidget* field)
{
    if (!isMarkedNotStored(field))
        return;
    field->setProperty(kNotStored, false);
    field->setToolTip(field->property(kToolTipBefore).toString());
    repolish(field);
}

bool isMarkedNotStored(const QWidget* field)
{
    return field->property(kNotStored).toBool();
}

} // namespace qtplatform
