/*
 * Converts between calendar dates and a serial day value whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day, and writes and reads that value as text.
 * fromParts checks the parts and builds the value through daysFromCivil; parts reverses it through
 * civilFromDays, rounding to the millisecond. format walks a pattern in runs of one letter, and
 * toDbText and toDisplayText are built on it. parseDbDateTime reads the stored forms with a small
 * scanner and passes the parts to fromParts, so parsing and building share one range check.
 */
#include "core/platform/DateTime.h"

#include "core/platform/Errors.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform {

FormatSettings& formatSettings()
{
    // A function-local static made on first call: every caller gets, and may change, the same
    // settings object.
    static FormatSettings settings;
    return settings;
}

namespace {

// Days from 0001-01-01 (proleptic Gregorian) — civil day numbering used to convert to the serial value.
constexpr long long daysFromCivil(int y, unsigned m, unsigned d)
{
    // Counts years from March, so January and February belong to the year before and a leap day
    // falls at the end of the year: 2000-02-29 is read as year 1999.
    y -= m <= 2;
    // Eras are 400-year cycles of 146097 days; subtracting 399 first makes the division round down
    // for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: month 3 gives (0+2)/5 = 0 and month 4 gives (153+2)/5
    // = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced: 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468
    // = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468; // days since 1970-01-01
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
    // Adds the offset back, so z counts days from 0000-03-01 as the cycle arithmetic below
    // expects.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The year within the era (0 to 399), corrected for the leap days every 4, 100 and 400 years.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Turns the March-based month back into 1 to 12; the next line adds one to the year for
    // January and February.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// A constant of the compiler: dates made while other files are initialised (tables of test cases) read it
// too.
constexpr long long kEpochOffset = daysFromCivil(1899, 12, 30); // serial day 0

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 has 28 days in February and 2000 has 29.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

} // namespace

bool DateTime::isValidDate(int year, int month, int day)
{
    // The month is checked before daysInMonth runs, so its table is only indexed with months 1 to
    // 12.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

DateTime DateTime::fromDate(int year, int month, int day)
{
    return fromParts(DateParts{year, month, day, 0, 0, 0, 0});
}

DateTime DateTime::fromParts(const DateParts& p)
{
    // There are no leap seconds: the latest time of day is 23:59:59.999.
    if (!isValidDate(p.year, p.month, p.day) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.msec < 0 || p.msec > 999)
        throw ConversionError("Invalid date or time");
    // Days relative to serial day 0: 1900-01-01 gives 2.
    const double days = static_cast<double>(daysFromCivil(p.year, p.month, p.day) - kEpochOffset);
    // The time of day as a fraction of 86400000 ms: 06:00 gives 0.25.
    const double frac = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.msec) / 86400000.0;
    // Like the serial dates this mirrors, times before day 0 count away from zero.
    return DateTime(days < 0 ? days - frac : days + frac);
}

DateParts DateTime::parts() const
{
    DateParts p;
    double whole = std::trunc(m_value);
    // The fraction is taken without its sign because times before day 0 count away from zero:
    // -1.25 gives day -1 and 06:00.
    double frac = std::fabs(m_value - whole);
    long long ms = std::llround(frac * 86400000.0);
    // Rounding can reach a whole day (a fraction just under 1 gives 86400000 ms); the day then
    // moves one further from zero and the time becomes 00:00.
    if (ms >= 86400000LL) {
        ms -= 86400000LL;
        whole += m_value < 0 ? -1 : 1;
    }
    civilFromDays(static_cast<long long>(whole) + kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

DateTime DateTime::datePart() const
{
    return DateTime(std::trunc(m_value));
}

int DateTime::dayOfWeekIso() const
{
    // Day 0 (30 Dec 1899) was a Saturday. The day is the whole part: before day 0 the time of day
    // counts away from zero, so -1.25 is 29 Dec 1899 06:00.
    const long long d = static_cast<long long>(std::trunc(m_value));
    // Shifts so that Monday is 0; d = 0 gives 5 (Saturday), and the second modulo keeps negative
    // days in 0 to 6: d = -1 gives 4 (Friday).
    const long long w = ((d + 5) % 7 + 7) % 7; // 0 = Monday
    return static_cast<int>(w) + 1;
}

int DateTime::isoWeek() const
{
    // The ISO week of a day is the week of the Thursday in the same Monday-based week.
    const DateTime thursday(std::trunc(m_value) + (4 - dayOfWeekIso()));
    // The Thursday's year is the ISO year, and its weeks count from its own 1 January: a Thursday
    // on 7 January gives 6/7 + 1 = week 1.
    const DateTime jan1 = fromDate(thursday.year(), 1, 1);
    return static_cast<int>((thursday.value() - jan1.value()) / 7) + 1;
}

std::string DateTime::format(const std::string& fmt, const FormatSettings& fs) const
{
    const DateParts p = parts();
    std::string out;
    // As printf's "%0*d": zeros after the sign up to the width.
    auto num = [&out](int v, int width) {
        char buf[16];
        const char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        // Padding goes after the sign, but the width counts the sign: num(-5, 2) gives "-5" and
        // num(5, 2) gives "05".
        const char* digits = buf + (v < 0 ? 1 : 0);
        const auto length = static_cast<int>(end - buf);
        if (v < 0)
            out += '-';
        if (length < width)
            out.append(static_cast<size_t>(width - length), '0');
        out.append(digits, end);
    };
    // ASCII-only lowering, so pattern letters match in either case.
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    for (size_t i = 0; i < fmt.size();) {
        const char c = lower(fmt[i]);
        // A run is one letter repeated in either case: "yyyy" is one run of 4.
        size_t run = 1;
        while (i + run < fmt.size() && lower(fmt[i + run]) == c)
            ++run;
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // pattern.
        if (fmt[i] == '"' || fmt[i] == '\'') {
            const size_t end = fmt.find(fmt[i], i + 1);
            out += fmt.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? fmt.size() : end + 1;
            continue;
        }
        switch (c) {
        case 'y':
            // Fewer than four y give the last two digits: 2024 gives "24".
            if (run >= 4)
                num(p.year, 4);
            else
                num(p.year % 100, 2);
            break;
        case 'm':
            num(p.month, run >= 2 ? 2 : 1);
            break;
        case 'd':
            num(p.day, run >= 2 ? 2 : 1);
            break;
        case 'h':
            num(p.hour, run >= 2 ? 2 : 1);
            break;
        case 'n':
            num(p.minute, run >= 2 ? 2 : 1);
            break;
        case 's':
            num(p.second, run >= 2 ? 2 : 1);
            break;
        case 'z':
            // "zzz" pads milliseconds to three digits; shorter runs write them unpadded.
            num(p.msec, run >= 3 ? 3 : 1);
            break;
        case '/':
            out.append(run, fs.dateSeparator);
            break;
        case ':':
            out.append(run, fs.timeSeparator);
            break;
        default:
            // Any other character is copied as it stands, the whole run at once.
            out.append(fmt, i, run);
            break;
        }
        i += run;
    }
    return out;
}

std::string DateTime::toDbText() const
{
    // Fixed separators, so the stored text never follows the shared settings: "2024-01-05
    // 13:07:00".
    FormatSettings fs;
    fs.dateSeparator = '-';
    fs.timeSeparator = ':';
    return format("yyyy/mm/dd hh:nn:ss", fs);
}

std::string DateTime::toDisplayText(const FormatSettings& fs) const
{
    const DateParts p = parts();
    std::string out = format(fs.shortDateFormat, fs);
    // The time is added only when one of its parts is non-zero, so midnight shows the date alone.
    if (p.hour != 0 || p.minute != 0 || p.second != 0 || p.msec != 0)
        out += " " + format(fs.longTimeFormat, fs);
    return out;
}

namespace {

// A small scanner for the stored date forms; reads without backtracking, which the forms never need.
struct DateScanner {
    // A reference: the scanner must not outlive the text it reads.
    const std::string& text;
    size_t pos = 0;

    static bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    void skipSpace()
    {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
    }
    // 1 to maxDigits digits; false when there are none or more than maxDigits.
    bool number(int maxDigits, int& value, int* digits = nullptr)
    {
        int n = 0;
        value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Too many digits fail the read instead of stopping it: a year of "12345" is rejected.
            if (++n > maxDigits)
                return false;
            value = value * 10 + (text[pos] - '0');
            ++pos;
        }
        if (digits)
            *digits = n;
        return n > 0;
    }
    bool take(char c)
    {
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        skipSpace();
        return pos == text.size();
    }
};

// "hh:nn[:ss]" at the scanner's position.
bool scanTime(DateScanner& s, DateParts& p, bool withFraction)
{
    if (!s.number(2, p.hour) || !s.take(':') || !s.number(2, p.minute))
        return false;
    if (s.take(':')) {
        if (!s.number(2, p.second))
            return false;
        if (withFraction && s.take('.')) {
            int digits = 0;
            if (!s.number(3, p.msec, &digits))
                return false;
            // Scales a short fraction to milliseconds: ".5" gives 500 and ".05" gives 50.
            for (; digits < 3; ++digits)
                p.msec *= 10;
        }
    }
    return true;
}

bool scanDbDateTime(const std::string& text, DateParts& p)
{
    DateScanner s{text};
    s.skipSpace();
    // Remembered so that a failed date read can start again as a bare time.
    const size_t start = s.pos;
    // "yyyy-mm-dd" with an optional time after a blank or "T".
    if (s.number(4, p.year) && s.take('-') && s.number(2, p.month) && s.take('-') && s.number(2, p.day)) {
        // atEnd skips blanks, which would swallow the blank before the time, so the position is
        // restored before the separator is read.
        const size_t afterDate = s.pos;
        if (s.atEnd())
            return true;
        s.pos = afterDate;
        if (!(s.take(' ') || s.take('T')))
            return false;
        return scanTime(s, p, true) && s.atEnd();
    }
    // A bare time.
    p = DateParts();
    s.pos = start;
    return scanTime(s, p, false) && s.atEnd();
}

} // namespace

DateTime parseDbDateTime(const std::string& text)
{
    DateParts p;
    try {
        // fromParts raises for values out of range (month 13, hour 24); catching it gives those
        // the same message as text that does not scan.
        if (scanDbDateTime(text, p))
            return DateTime::fromParts(p);
    } catch (const ConversionError&) {
    }
    throw ConversionError("'" + text + "' is not a valid date and time");
}

} // namespace platform
