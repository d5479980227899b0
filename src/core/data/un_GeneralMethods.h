#pragma once
// Device services, the program's version text and the maintenance screen's service code.
#include <cstdint>
#include <string>

void OpenURL(const std::string& URL);
void DisableSleepMode();
void EnableSleepMode();
std::string GetUniqueDeviceID();
// The program's major and minor version, "%d.%d".
std::string GetAppVersion();
// Formats a "major.minor[.release[.build]]" version text as "%d.%d"; a missing version gives 65535.65535.
std::string FormatAppVersion(const std::string& version);
// The hourly changing service code that unlocks the maintenance screen.
std::int32_t CreateMultiplySecurityId();
