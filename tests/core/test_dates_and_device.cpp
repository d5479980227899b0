// Stored date texts, date-time values and formatting, the version text, the service code and the
// device services.
#include "core/data/CommonFunctions.h"
#include "core/data/un_GeneralMethods.h"
#include "core/platform/DateTime.h"
#include "core/platform/Errors.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>
#include <optional>

using platform::DateTime;
using platform::FormatSettings;

namespace {

// Hours, minutes, seconds and milliseconds default to 0, so at(y, m, d) is midnight. Out-of-range
// parts make fromParts throw ConversionError, as at(2019, 5, 17, 24) below shows.
DateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return DateTime::fromParts({y, m, d, h, n, s, ms});
}

// Compares only the five fields these tests set.
bool sameSettings(const FormatSettings& a, const FormatSettings& b)
{
    return a.dateSeparator == b.dateSeparator && a.timeSeparator == b.timeSeparator &&
           a.shortDateFormat == b.shortDateFormat && a.shortTimeFormat == b.shortTimeFormat &&
           a.longTimeFormat == b.longTimeFormat;
}

// Puts the process-wide format settings back at the end of a test.
struct KeepFormatSettings {
    // Copies the settings when the guard is constructed, before the test changes them.
    FormatSettings saved = platform::formatSettings();
    // Restores on destruction, so the settings come back even when an ASSERT leaves the test
    // early.
    ~KeepFormatSettings() { platform::formatSettings() = saved; }
};

} // namespace

TEST(StoredDates, UTCStringToDateTimeReadsTheStoredForm)
{
    // The default is returned for empty text, for a time without a date and for day 0.
    const DateTime def = at(2000, 1, 1, 12);
    struct Case {
        const char* text;
        std::optional<DateTime> result; // none: the text cannot be read
    };
    // "1899-12-30" is value 0 and so yields the default, while "1899-12-29 06:00:00" is -1.25 and
    // is kept. A T or a space may separate date and time, outer spaces and one-digit fields are
    // accepted, and dangling separators, five-digit years and four fraction digits are refused.
    const Case cases[] = {
        {"2019-05-17 14:30:00", at(2019, 5, 17, 14, 30)},
        {"2019-05-17 14:30", at(2019, 5, 17, 14, 30)},
        {"2019-05-17", at(2019, 5, 17)},
        {"", def},
        {"14:30:00", def},   // a time without a date
        {"1899-12-30", def}, // day 0
        {"1899-12-29 06:00:00", at(1899, 12, 29, 6)},
        {"17-05-2019", std::nullopt},
        {"2019-02-30", std::nullopt},
        {"2019-05-17 25:00:00", std::nullopt},
        {"gisteren", std::nullopt},
        {" 2019-05-17T14:30:05 ", at(2019, 5, 17, 14, 30, 5)},
        {"2019-5-7 9:05", at(2019, 5, 7, 9, 5)},
        {"2019-05-17 14:30:", std::nullopt},
        {"2019-05-17T", std::nullopt},
        {"2019-05-17X", std::nullopt},
        {"12345-01-01", std::nullopt},
        {"2019-05-17 14:30:05.1234", std::nullopt},
        {"2019-05-17 14:300", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.result) {
            EXPECT_EQ(UTCStringToDateTime(c.text, def), *c.result);
        } else {
            try {
                UTCStringToDateTime(c.text, def);
                // Reached only when the conversion returned instead of throwing.
                ADD_FAILURE() << "no conversion error";
            } catch (const platform::ConversionError& e) {
                // The message must quote the input exactly as given.
                EXPECT_EQ(std::string(e.what()),
                          "'" + std::string(c.text) + "' is not a valid date and time");
            }
        }
    }
}

TEST(StoredDates, ReadingDoesNotDependOnOrChangeTheFormatSettings)
{
    KeepFormatSettings keep;
    FormatSettings& fs = platform::formatSettings();
    // Dots for both separators and a month-first order, so any reading through the settings would
    // go wrong.
    fs.dateSeparator = '.';
    fs.timeSeparator = '.';
    fs.shortDateFormat = "mm.dd.yyyy";
    fs.shortTimeFormat = "h.n";
    fs.longTimeFormat = "h.n.s";
    const FormatSettings before = fs;

    EXPECT_EQ(UTCStringToDateTime("2019-05-17 14:30:00", DateTime()), at(2019, 5, 17, 14, 30));
    EXPECT_TRUE(sameSettings(platform::formatSettings(), before));
    // Text in the settings' own date form is still refused, since only the stored form is read.
    EXPECT_THROW(UTCStringToDateTime("17.05.2019", DateTime()), platform::ConversionError);
    EXPECT_TRUE(sameSettings(platform::formatSettings(), before));
    // Showing does follow the settings: mm.dd.yyyy turns 17 May into 05.17.2019.
    EXPECT_EQ(UTCStringToDateTimeString("2019-05-17 14:30:00"), "05.17.2019");
}

TEST(StoredDates, UTCStringToDateTimeStringShowsTheDateOrNothing)
{
    KeepFormatSettings keep;
    platform::formatSettings().shortDateFormat = "dd/mm/yyyy";
    platform::formatSettings().dateSeparator = '/';
    struct Case {
        const char* text;
        const char* shown;
    };
    // Day 0 and every date before it show nothing, even "1899-12-29 10:00:00", which
    // UTCStringToDateTime does read as a value.
    for (const Case& c : {Case{"2019-05-17 14:30:00", "17/05/2019"}, Case{"2019-05-17", "17/05/2019"},
                          Case{"", ""}, Case{"14:30:00", ""}, Case{"1899-12-30 10:00:00", ""},
                          Case{"1899-12-29 10:00:00", ""}, Case{"1776-07-04", ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UTCStringToDateTimeString(c.text), c.shown);
    }
    // Unreadable text still throws instead of showing nothing.
    EXPECT_THROW(UTCStringToDateTimeString("17-05-2019"), platform::ConversionError);
}

TEST(DateTimeValues, IsoWeekAndDayOfWeek)
{
    struct Case {
        DateTime day;
        int week, weekday;
    };
    const Case cases[] = {
        {at(2021, 1, 1), 53, 5}, // a Friday: still the last week of 2020
        {at(2021, 1, 4), 1, 1},  // the first Monday of 2021
        {at(2020, 12, 31), 53, 4},
        {at(2018, 12, 31), 1, 1}, // a Monday that belongs to week 1 of 2019
        {at(2019, 12, 30), 1, 1},
        {at(2016, 1, 3), 53, 7}, // a Sunday in the last week of 2015
        {at(2026, 12, 31, 23, 59, 59), 53, 4},
        {at(2019, 5, 17, 14, 30), 20, 5},
        {at(1899, 12, 30), 52, 6}, // day 0 was a Saturday
        {at(1899, 12, 29, 12), 52, 5},
    };
    for (const Case& c : cases) {
        // The stored form of the date names the failing case.
        SCOPED_TRACE(c.day.toDbText());
        EXPECT_EQ(c.day.isoWeek(), c.week);
        EXPECT_EQ(c.day.dayOfWeekIso(), c.weekday);
    }
}

TEST(DateTimeValues, PartsAndValidity)
{
    // 43602 whole days lie between 1899-12-30 and 2019-05-17.
    EXPECT_EQ(at(2019, 5, 17).value(), 43602.0);
    EXPECT_EQ(DateTime(0).toDbText(), "1899-12-30 00:00:00");
    // Before day 0 the time of day counts away from zero.
    EXPECT_EQ(at(1899, 12, 29, 6).value(), -1.25);
    EXPECT_EQ(DateTime(-1.25).toDbText(), "1899-12-29 06:00:00");
    // A value a hair below midnight is the next day, not 24:00.
    EXPECT_EQ(DateTime(43602.0 - 1e-9).toDbText(), "2019-05-17 00:00:00");
    // datePart drops the time of day and keeps the date.
    EXPECT_EQ(at(2019, 5, 17, 14, 30).datePart(), at(2019, 5, 17));

    // The leap-year rule: 2020 is divisible by 4, 1900 by 100 but not 400, and 2000 by 400.
    EXPECT_TRUE(DateTime::isValidDate(2020, 2, 29));
    EXPECT_FALSE(DateTime::isValidDate(2019, 2, 29));
    EXPECT_FALSE(DateTime::isValidDate(1900, 2, 29));
    EXPECT_TRUE(DateTime::isValidDate(2000, 2, 29));
    EXPECT_THROW(DateTime::fromDate(2019, 13, 1), platform::ConversionError);
    EXPECT_THROW(at(2019, 5, 17, 24), platform::ConversionError);
}

TEST(DateTimeValues, Formatting)
{
    // The 45 ms let zzz show the zero padding, as in 045.
    const DateTime t = at(2019, 5, 7, 9, 5, 3, 45);
    FormatSettings dashes;
    dashes.dateSeparator = '-';
    dashes.timeSeparator = '.';
    struct Case {
        const char* format;
        const FormatSettings* settings;
        const char* text;
    };
    const FormatSettings program; // "/" and ":"
    // A / or : in the format is replaced by the settings' separator, so the dashes settings give
    // 07-05-2019 09.05.03. Quoted text is copied as it stands, single letters drop the padding,
    // and upper case works as lower case.
    const Case cases[] = {
        {"dd/mm/yyyy", &program, "07/05/2019"},
        {"d/m/yy", &program, "7/5/19"},
        {"dd/mm/yyyy hh:nn:ss", &dashes, "07-05-2019 09.05.03"},
        {"h:n:s.zzz", &program, "9:5:3.045"},
        {"\"Week\" dd", &program, "Week 07"},
        {"'mm' mm", &program, "mm 05"},
        {"YYYY-MM-DD", &program, "2019-05-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(t.format(c.format, *c.settings), c.text);
    }
    // The stored form ignores the settings and drops the milliseconds.
    EXPECT_EQ(t.toDbText(), "2019-05-07 09:05:03");
}

TEST(VersionText, AppVersionIsMajorDotMinor)
{
    EXPECT_EQ(GetAppVersion(), "1.0");
    struct Case {
        const char* version;
        const char* text;
    };
    // Only the first two parts are kept. Empty or unreadable text gives 65535.65535.
    for (const Case& c : {Case{"2.3.4.5", "2.3"}, Case{"1.0.0.0", "1.0"}, Case{"10.12", "10.12"},
                          Case{"", "65535.65535"}, Case{"onbekend", "65535.65535"}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(FormatAppVersion(c.version), c.text);
    }
}

TEST(ServiceCode, ChangesPerHourAndRoundsHalvesToEven)
{
    testing_support::FakeServices services;
    // Sets the fake clock first, because the code is computed from the current time.
    auto codeAt = [&](const DateTime& t) {
        services.clock.current = t;
        return CreateMultiplySecurityId();
    };
    // 16 June 2021 is day 44363, 18 June 2021 day 44365.
    const std::int32_t midnightHour = codeAt(at(2021, 6, 16, 0, 30));
    // At hour 0 the code must be day 44363 times a factor, which the test recovers by division so
    // later cases need not know it.
    ASSERT_EQ(midnightHour % 44363, 0);
    const std::int32_t factor = midnightHour / 44363;
    EXPECT_GE(factor, 10);
    EXPECT_LE(factor, 99);

    // 44363 / 2 = 22181.5 and 44365 / 2 = 22182.5 both round to the even 22182.
    EXPECT_EQ(codeAt(at(2021, 6, 16, 2, 10)), 22182 * factor);
    EXPECT_EQ(codeAt(at(2021, 6, 18, 2, 50)), 22182 * factor);
    // 44363 / 3 = 14787.67.
    EXPECT_EQ(codeAt(at(2021, 6, 16, 3, 0)), 14788 * factor);
    // The same within an hour, another in the next one.
    EXPECT_EQ(codeAt(at(2021, 6, 16, 10, 0)), codeAt(at(2021, 6, 16, 10, 59, 59)));
    EXPECT_NE(codeAt(at(2021, 6, 16, 10, 59, 59)), codeAt(at(2021, 6, 16, 11, 0)));
    // In the last hour, 44363 / 23 ≈ 1928.8 rounds to 1929, and the code stays positive.
    EXPECT_GT(codeAt(at(2021, 6, 16, 23, 0)), 0);
}

TEST(DeviceServices, OpenURLIsRefusedThroughTheDevice)
{
    testing_support::FakeServices services;
    try {
        OpenURL("https://example.org/update");
        ADD_FAILURE() << "no error raised";
    } catch (const platform::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Niet ondersteund!");
    }
    EXPECT_EQ(services.device.openedUrls, (std::vector<std::string>{"https://example.org/update"}));
    // The fake device gives an empty id, and it is returned unchanged.
    EXPECT_EQ(GetUniqueDeviceID(), "");
}
