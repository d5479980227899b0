/*
 * Forwards URL, sleep and device-ID requests to the platform's device service, formats a version
 * text as major.minor, and derives a code from the clock's day and hour. The sleep and ID calls
 * skip the device when no device service is registered.
 */
#include "core/data/un_GeneralMethods.h"

#include "core/platform/Services.h"

#include <cmath>
#include <cstdio>

#ifndef FIELD_APP_VERSION
#define FIELD_APP_VERSION ""
#endif

namespace {
constexpr int kSecurityFactor = 37;
}

void OpenURL(const std::string& URL)
{
    platform::device().openUrl(URL);
}

void DisableSleepMode()
{
    if (platform::services().device)
        platform::device().keepAwake(true);
}

void EnableSleepMode()
{
    if (platform::services().device)
        platform::device().keepAwake(false);
}

std::string GetUniqueDeviceID()
{
    return platform::services().device ? platform::device().uniqueDeviceId() : std::string();
}

std::string FormatAppVersion(const std::string& version)
{
    int major = 0, minor = 0;
    // Only the first two numbers are read, so "2.5.1" gives "2.5"; an empty or unparsable text
    // gives "65535.65535".
    if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) != 2)
        major = minor = 65535;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d", major, minor);
    return buf;
}

std::string GetAppVersion()
{
    return FormatAppVersion(FIELD_APP_VERSION);
}

std::int32_t CreateMultiplySecurityId()
{
    const platform::DateTime now = platform::clock().now();
    const int hour = now.parts().hour;
    const double day = std::floor(now.value());
    double base = day;
    // At hour 0 the day number is used undivided; day 45000 at hour 7 gives 6428.57, rounded to
    // 6429, then times 37.
    if (hour > 0)
        base = std::nearbyint(day / hour); // default rounding mode: halves to the even neighbour
    return static_cast<std::int32_t>(base) * kSecurityFactor;
}
