#pragma once
// Date-time values as whole and fractional days since 30 December 1899, with the program's fixed
// process-wide format settings (short date "dd/mm/yyyy", separators "/" and ":").
#include <string>

namespace platform {

struct FormatSettings {
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDateFormat = "dd/mm/yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
};

// The process-wide settings every formatted or parsed date uses.
FormatSettings& formatSettings();

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

class DateTime {
public:
    DateTime() = default;
    explicit DateTime(double days) : m_value(days) {}

    static DateTime fromParts(const DateParts& p);          // throws ConversionError on an invalid date
    static DateTime fromDate(int year, int month, int day); // throws ConversionError on an invalid date
    static bool isValidDate(int year, int month, int day);

    double value() const { return m_value; }
    DateParts parts() const;
    DateTime datePart() const;
    int year() const { return parts().year; }
    int dayOfWeekIso() const; // 1 = Monday .. 7 = Sunday
    int isoWeek() const;      // ISO 8601 week number 1..53

    DateTime addDays(double days) const { return DateTime(m_value + days); }

    // Formats with tokens yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s, zzz; "/" and ":" stand for the
    // separators of the settings; text in double or single quotes is copied.
    std::string format(const std::string& fmt, const FormatSettings& fs = formatSettings()) const;
    // "yyyy-mm-dd hh:nn:ss", the form dates are stored in the databases.
    std::string toDbText() const;
    // The combined text of the settings: the short date, then a blank and the long time unless the
    // moment is exactly midnight ("15/06/2021 10:30:00", "15/06/2021").
    std::string toDisplayText(const FormatSettings& fs = formatSettings()) const;

    bool operator==(const DateTime& o) const { return m_value == o.m_value; }
    auto operator<=>(const DateTime& o) const { return m_value <=> o.m_value; }

private:
    double m_value = 0.0;
};

// Reads a stored date text "yyyy-mm-dd" or "yyyy-mm-dd hh:nn[:ss]" (also a bare time "hh:nn[:ss]").
// Throws ConversionError "'<text>' is not a valid date and time" when the text cannot be read.
DateTime parseDbDateTime(const std::string& text);

} // namespace platform
