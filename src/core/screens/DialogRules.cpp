#include "core/screens/DialogRules.h"

#include "core/language/dm_Language.h"

#include <algorithm>

std::string CutToCharacters(const std::string& utf8, std::size_t max)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A character starts at every byte that is not a continuation byte (10xxxxxx).
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (characters == max)
                return utf8.substr(0, i);
            ++characters;
        }
    }
    return utf8;
}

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
    return std::nullopt;
}
