/*
 * Formats the back-office version that matches a profile's year for the info screen, or gives a
 * translated notice when none matches.
 */
#include "core/admin/AppInfo.h"

#include "core/data/dm_DatabaseConnection.h"
#include "core/language/dm_Language.h"

std::string hxVersionText(const std::vector<THXVersion>* versions, const TProfile* profile)
{
    if (!profile)
        return {};
    const THXVersion* found = nullptr;
    // Each match overwrites found, so the last match wins. A null list counts as empty.
    if (versions)
        for (const THXVersion& v : *versions)
            if (v.MajorVersion() == profile->Year())
                found = &v;
    if (!found)
        return translatestr("Profiel jaar niet meer ondersteund!");
    return std::to_string(found->MajorVersion()) + "." + std::to_string(found->MinorVersion()) + "." +
           std::to_string(found->ReleaseVersion()) + "." + std::to_string(found->BuildVersion());
}
