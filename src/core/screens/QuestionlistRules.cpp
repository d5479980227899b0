/*
 * Rules behind the question list's answer controls. A kind text is matched by substring in a fixed
 * order of precedence. A choice's layout is decided from its screen room and caption width.
 * Numeric settings get non-limiting defaults for NULL columns and a range that never inverts.
 * Numbers are turned into locale-independent text. Date and time texts are read back against the
 * short formats by readParts, which matches digit groups to the format's letter runs; the callers
 * then check the values' ranges.
 */
#include "core/screens/QuestionlistRules.h"

#include "core/platform/Errors.h"
#include "core/platform/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

namespace questionlist {

namespace {

// Lowers byte by byte through tolower, leaving bytes without a lower-case form as they are.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool containsAny(const std::string& lowerText, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char* w) { return lowerText.find(w) != std::string::npos; });
}

// Reads a date or time text field by field in the order of the format's fields: runs of the letters
// d, m, y (a date) or h, n, s (a time), for example "dd", "mm", "yyyy". Every other character of the
// format separates them, and the text separates its digit groups by blanks or punctuation. Nothing when
// the text's digit groups do not match the fields one to one; the values are not checked.
std::optional<platform::DateParts> readParts(const std::string& text, const std::string& fmt,
                                             const std::string& letters)
{
    platform::DateParts p;
    size_t t = 0;
    // Non-letter characters of the format are skipped, so only the order of its fields matters.
    for (size_t i = 0; i < fmt.size();) {
        const char field = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
        if (letters.find(field) == std::string::npos) {
            ++i;
            continue;
        }
        // A run such as "yyyy" is one field, and its length does not limit the digits read.
        while (i < fmt.size() && std::tolower(static_cast<unsigned char>(fmt[i])) == field)
            ++i;
        // Blanks and punctuation before a digit group are skipped, and any other character such as
        // a letter rejects the text.
        while (t < text.size() && !std::isdigit(static_cast<unsigned char>(text[t]))) {
            const auto c = static_cast<unsigned char>(text[t]);
            if (!std::isspace(c) && !std::ispunct(c))
                return std::nullopt;
            ++t;
        }
        const size_t start = t;
        // At most 4 digits per group, so "12345" reads 1234 for this field and leaves 5 for the
        // next; this also keeps stoi in range.
        while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t])) && t - start < 4)
            ++t;
        if (t == start)
            return std::nullopt;
        const int value = std::stoi(text.substr(start, t - start));
        switch (field) {
        case 'd':
            p.day = value;
            break;
        case 'm':
            p.month = value;
            break;
        case 'y':
            // Years below 100 are taken as 2000 plus the value: 24 gives 2024.
            p.year = value < 100 ? 2000 + value : value;
            break;
        case 'h':
            p.hour = value;
            break;
        case 'n':
            p.minute = value;
            break;
        default:
            p.second = value;
        }
    }
    // Text left after the last field must be blank: "10:30 pm" under "hh:nn" is rejected.
    const bool restIsBlank = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(t), text.end(),
                                         [](unsigned char c) { return std::isspace(c); });
    if (!restIsBlank)
        return std::nullopt;
    return p;
}

} // namespace

std::optional<AnswerControl> ControlForKind(const std::string& kindText)
{
    const std::string kind = lower(kindText);
    // The first match wins: "datum/tijd" contains both words and gives Time, and "datumtekst"
    // gives Choice.
    if (containsAny(kind, {"tekst", "text"}))
        return AnswerControl::Choice;
    if (containsAny(kind, {"cijfer", "number", "getal", "digit"}))
        return AnswerControl::Number;
    if (containsAny(kind, {"open"}))
        return AnswerControl::Open;
    if (containsAny(kind, {"tijd", "time"}))
        return AnswerControl::Time;
    if (containsAny(kind, {"datum", "date"}))
        return AnswerControl::Date;
    return std::nullopt;
}

AnswerControl RequireControlForKind(const std::string& kindText)
{
    if (const auto control = ControlForKind(kindText))
        return *control;
    throw platform::Error("Error antwoord component: " + kindText + " niet gevonden!");
}

bool CheckComboBoxGroup(float maxWidth, float maxHeight, std::size_t answerCount, float widestCaption)
{
    // Zero answers choose the combo box before the share would divide by zero.
    if (answerCount == 0)
        return true;
    const float available = std::min(maxWidth, maxHeight) - 34.0f;
    const float perAnswer = available / static_cast<float>(answerCount);
    // For example, width 400, height 800, 3 answers and a caption of 90 give a room of 366 and a
    // share of 122. Since 122 is not below 121.5, the answers show as buttons.
    return perAnswer < widestCaption * 1.35f;
}

std::string SegmentStyle(std::size_t position, std::size_t count)
{
    // Position 0 is also treated as the first button, and a single button (1 of 1) is left because
    // this test comes before the last-button test.
    if (position <= 1)
        return "segmentedbuttonleft";
    if (position == count)
        return "segmentedbuttonright";
    return "segmentedbuttonmiddle";
}

std::int64_t RoundHalfEven(double value)
{
    const double r = std::nearbyint(value); // the default rounding mode rounds halves to even
    // NaN or infinity gives 0.
    if (!std::isfinite(r))
        return 0;
    // The clamp keeps the value just within the int64 range, so the cast stays defined.
    return static_cast<std::int64_t>(std::clamp(r, -9.2e18, 9.2e18));
}

std::int64_t AmountOf(double value)
{
    if (!std::isfinite(value))
        return 0;
    // -2.7 gives -2.
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), -9.2e18, 9.2e18));
}

std::optional<int> MaxCharactersFor(std::optional<double> maximum)
{
    if (!maximum)
        return std::nullopt;
    // 255.5 gives 256, and 0.4 rounds to 0, so there is no limit; the result is capped at 2^30.
    const std::int64_t rounded = RoundHalfEven(*maximum);
    if (rounded <= 0)
        return std::nullopt;
    return static_cast<int>(std::min<std::int64_t>(rounded, 1 << 30));
}

NumberSettings NumberSettingsFor(const std::string& valueType, std::optional<std::int64_t> decimals,
                                 std::optional<double> minimum, std::optional<double> maximum,
                                 std::optional<double> start, std::optional<double> increment)
{
    NumberSettings s;
    s.decimal = lower(valueType).find("float") != std::string::npos;
    // NULL decimals give 1, and the value is clamped to 0..10: 12 gives 10 and -1 gives 0.
    s.decimals = static_cast<int>(std::clamp<std::int64_t>(decimals.value_or(1), 0, 10));
    s.minimum = minimum.value_or(-kNumberLimit);
    // A maximum below the minimum is raised to it (minimum 10, maximum 5 gives 10), so the range
    // never inverts.
    s.maximum = std::max(s.minimum, maximum.value_or(kNumberLimit));
    // The start is pulled into the range: 0 with a minimum of 5 gives 5.
    s.start = std::clamp(start.value_or(0.0), s.minimum, s.maximum);
    // The increment is taken as given; zero or negative values are not changed.
    s.increment = increment.value_or(1.0);
    return s;
}

std::string FormatNumber(double value, bool decimal, int decimals)
{
    std::string text = decimal ? platform::fixedText(value, std::clamp(decimals, 0, 10))
                               : platform::fixedText(std::nearbyint(value), 0);
    // A value that rounds to zero has no sign: "-0.0" would read as a negative number.
    if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string FormatAnswerDate(const platform::DateParts& date)
{
    return platform::DateTime::fromDate(date.year, date.month, date.day)
        .format(platform::formatSettings().shortDateFormat);
}

std::string FormatAnswerTime(const platform::DateParts& time)
{
    // The date part is fixed; only the time fields reach the short time format.
    return platform::DateTime::fromParts({1899, 12, 30, time.hour, time.minute, time.second, 0})
        .format(platform::formatSettings().shortTimeFormat);
}

std::optional<platform::DateParts> ParseAnswerDate(const std::string& text)
{
    const auto p = readParts(text, platform::formatSettings().shortDateFormat, "dmy");
    // readParts does not check values, so an impossible day such as 31 in month 2 is rejected
    // here.
    if (!p || !platform::DateTime::isValidDate(p->year, p->month, p->day))
        return std::nullopt;
    return p;
}

std::optional<platform::DateParts> ParseAnswerTime(const std::string& text)
{
    const auto p = readParts(text, platform::formatSettings().shortTimeFormat, "hns");
    // Ranges are checked here: 24:00 is rejected.
    if (!p || p->hour > 23 || p->minute > 59 || p->second > 59)
        return std::nullopt;
    return p;
}

} // namespace questionlist
