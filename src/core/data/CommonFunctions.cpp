/*
 * Turns the date texts stored in the databases into DateTime values and short date texts.
 */
#include "core/data/CommonFunctions.h"

#include <cmath>

platform::DateTime UTCStringToDateTime(const std::string& s, platform::DateTime Default)
{
    platform::DateTime result;
    if (!s.empty())
        result = platform::parseDbDateTime(s);
    // Empty text skips the parse; a result whose whole day count is 0 gives Default.
    if (std::trunc(result.value()) == 0)
        return Default;
    return result;
}

std::string UTCStringToDateTimeString(const std::string& s)
{
    const platform::DateTime d = UTCStringToDateTime(s, platform::DateTime(0));
    // Default 0 makes empty text fail this test. A parse error raised above still propagates,
    // while a failed format gives empty text.
    if (d.value() > 0) {
        try {
            return d.format(platform::formatSettings().shortDateFormat);
        } catch (...) {
            return {};
        }
    }
    return {};
}
