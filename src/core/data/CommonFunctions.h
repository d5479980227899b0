#pragma once
// Readers of the date texts stored in the profile databases.
#include "core/platform/DateTime.h"

#include <string>

// Reads "yyyy-mm-dd[ hh:nn[:ss]]" (no time-zone conversion). Empty text, or a value without a date
// part, gives Default. Unreadable text raises platform::ConversionError.
platform::DateTime UTCStringToDateTime(const std::string& s, platform::DateTime Default);
// The date part in the short date format, or empty text for empty text or a date before day 1.
std::string UTCStringToDateTimeString(const std::string& s);
