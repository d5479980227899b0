/*
 * Marks a field as holding unstored text through a dynamic property that a rule on the field's own
 * style sheet matches, and keeps the earlier tooltip in a second property for unmarking.
 */
#include "gui/platform/UnsavedTextMark.h"

#include "core/language/dm_Language.h"
#include "gui/platform/StringConversion.h"

#include <QStyle>
#include <QWidget>

namespace qtplatform::unsavedtext {

namespace {

const char* const kProperty = "notStored";
const char* const kToolTipBefore = "toolTipBeforeNotStored";

QString frameRule()
{
    return QStringLiteral("[notStored=\"true\"] { border: 2px solid #D32F2F; }");
}

} // namespace

void mark(QWidget* field, bool unsaved, const QString& reason)
{
    if (unsaved) {
        // Only the first mark saves the tooltip, so a repeat mark never saves the warning as the
        // one to restore.
        if (!isMarked(field))
            field->setProperty(kToolTipBefore, field->toolTip());
        field->setProperty(kProperty, true);
        field->setToolTip(toQString(translatestr("Niet opgeslagen:")) + QLatin1Char(' ') + reason);
        if (!field->styleSheet().contains(frameRule()))
            field->setStyleSheet(field->styleSheet() + frameRule());
    } else {
        if (!isMarked(field))
            return;
        // The frame rule stays in the sheet and just stops matching.
        field->setProperty(kProperty, false);
        field->setToolTip(field->property(kToolTipBefore).toString());
    }
    // The sheets look at the property again.
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

bool isMarked(const QWidget* field)
{
    return field->property(kProperty).toBool();
}

} // namespace qtplatform::unsavedtext
