/*
 * Pure sizing and message rules for the pick dialogs. Panels grow with their content but stay 24
 * below the client height: 3 items in a client of 600 give min(276, 576) = 276. A missing choice
 * yields its dialog's translated message, except for Sort.
 */
#include "core/screens/DialogRules.h"

#include "core/language/dm_Language.h"

#include <algorithm>

int ListPanelHeight(int itemCount, int clientHeight)
{
    return std::min(itemCount * 48 + 132, clientHeight - 24);
}

int AppointmentPanelHeight(int clientHeight)
{
    return std::min(402, clientHeight - 24);
}

std::optional<std::string> OkRefusal(TPickDialog dialog, bool choiceMade)
{
    if (choiceMade)
        return std::nullopt;
    switch (dialog) {
    case TPickDialog::Relation:
        return translatestr("Selecteer een relatie!");
    case TPickDialog::DocumentType:
        return translatestr("Selecteer een document type!");
    case TPickDialog::GroupKind:
        return translatestr("Selecteer een groepsoort");
    case TPickDialog::Appointment:
        return translatestr("Kies een datum!");
    case TPickDialog::Sort:
        // This one is shown as it stands, in every language.
        return std::string("Selecteer een waarde om op te sorteren!");
    }
    // Reached only for a value outside the enumeration.
    return std::nullopt;
}
