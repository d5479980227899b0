#include "core/platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

namespace platform {

namespace {

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string toText(double value, std::chars_format format, int precision)
{
    // A fixed text is at most 309 digits before the point, a sign and the point, then the precision.
    std::string out(static_cast<std::size_t>(precision) + 320, '\0');
    const auto [end, ec] = std::to_chars(out.data(), out.data() + out.size(), value, format, precision);
    out.resize(ec == std::errc() ? static_cast<std::size_t>(end - out.data()) : 0);
    return out;
}

// The spaces that a group separator which is a space may be typed as: a blank, a no-break space, a
// narrow no-break space and a thin space.
constexpr std::string_view kSpaces[] = {" ", "\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89"};

bool isSpaceMark(std::string_view mark)
{
    return std::find(std::begin(kSpaces), std::end(kSpaces), mark) != std::end(kSpaces);
}

// The length of the space of kSpaces at the start of the text; 0 for none.
std::size_t spaceMarkAt(std::string_view text)
{
    for (const std::string_view space : kSpaces) {
        if (text.starts_with(space))
            return space.size();
    }
    return 0;
}

// The length of the white space (C's or of kSpaces) at the start or at the end of the text; 0 for none.
std::size_t spaceAt(std::string_view text)
{
    return !text.empty() && isCSpace(text.front()) ? 1 : spaceMarkAt(text);
}

std::size_t spaceBefore(std::string_view text)
{
    if (!text.empty() && isCSpace(text.back()))
        return 1;
    for (const std::string_view space : kSpaces) {
        if (text.ends_with(space))
            return space.size();
    }
    return 0;
}

enum class Mark { Decimal, Other, Group };

// A typed number taken apart: runs of digits, each but the first after a mark.
struct Typed {
    std::vector<std::string_view> runs{std::string_view()};
    std::vector<Mark> marks;
};

// Whether the first count runs, with the marks between them, are groups as a locale writes them.
bool groups(const Typed& t, std::size_t count)
{
    if (count == 1)
        return true;
    const Mark kind = t.marks.front();
    if (kind == Mark::Decimal)
        return false;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (t.marks[i] != kind)
            return false;
    }
    const std::string_view first = t.runs.front();
    if (first.empty() || first.size() > 3 || first.front() == '0')
        return false;
    for (std::size_t i = 1; i < count; ++i) {
        if (t.runs[i].size() != 3)
            return false;
    }
    return true;
}

} // namespace

std::optional<double> readTypedNumber(std::string_view text, const NumberMarks& marks)
{
    while (const std::size_t n = spaceAt(text))
        text.remove_prefix(n);
    while (const std::size_t n = spaceBefore(text))
        text.remove_suffix(n);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::string_view decimalPoint = marks.decimalPoint;
    const std::string_view other = decimalPoint == "," ? "." : ",";
    const std::string_view group = marks.groupSeparator;
    const bool spaceGroups = isSpaceMark(group);

    Typed t;
    const char* runStart = text.data();
    while (!text.empty()) {
        if (text.front() >= '0' && text.front() <= '9') {
            text.remove_prefix(1);
            t.runs.back() = std::string_view(runStart, static_cast<std::size_t>(text.data() - runStart));
            continue;
        }
        std::size_t length = 0;
        if (!decimalPoint.empty() && text.starts_with(decimalPoint)) {
            t.marks.push_back(Mark::Decimal);
            length = decimalPoint.size();
        } else if (text.starts_with(other)) {
            t.marks.push_back(Mark::Other);
            length = other.size();
        } else if (!group.empty() && text.starts_with(group)) {
            t.marks.push_back(Mark::Group);
            length = group.size();
        } else if (spaceGroups && (length = spaceMarkAt(text)) > 0) {
            t.marks.push_back(Mark::Group);
        } else {
            return std::nullopt;
        }
        text.remove_prefix(length);
        runStart = text.data();
        t.runs.emplace_back();
    }

    // The whole runs and the fraction, by where the decimal point is.
    const std::size_t runs = t.runs.size();
    const auto decimals = std::count(t.marks.begin(), t.marks.end(), Mark::Decimal);
    std::size_t whole = runs;
    if (decimals > 1)
        return std::nullopt;
    if (decimals == 1) {
        if (t.marks.back() != Mark::Decimal || !groups(t, runs - 1))
            return std::nullopt;
        whole = runs - 1;
    } else if (!groups(t, runs)) {
        // The other mark, once and last, is the decimal point.
        if (t.marks.back() != Mark::Other || std::count(t.marks.begin(), t.marks.end(), Mark::Other) != 1 ||
            !groups(t, runs - 1))
            return std::nullopt;
        whole = runs - 1;
    }
    std::string number = negative ? "-" : "";
    for (std::size_t i = 0; i < whole; ++i)
        number += t.runs[i];
    const std::string_view fraction = whole < runs ? t.runs.back() : std::string_view();
    if (number.size() == (negative ? 1u : 0u)) {
        if (fraction.empty())
            return std::nullopt;
        number += '0';
    }
    if (!fraction.empty()) {
        number += '.';
        number += fraction;
    }
    std::size_t used = 0;
    const auto value = readFloat(number, &used);
    if (!value || used != number.size())
        return std::nullopt;
    return value;
}

std::optional<double> readFloat(std::string_view text, std::size_t* used)
{
    std::size_t i = 0;
    while (i < text.size() && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0;
    std::from_chars_result read{first, std::errc::invalid_argument};
    // The library reads no sign but "-" and no "0x" prefix: both are taken off here.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') && first[2] != '-' &&
        first[2] != '+')
        read = std::from_chars(first + 2, last, value, std::chars_format::hex);
    if (read.ec != std::errc() && first != last && *first != '-')
        read = std::from_chars(first, last, value);
    if (read.ec != std::errc())
        return std::nullopt;
    if (used)
        *used = static_cast<std::size_t>(read.ptr - text.data());
    return negative ? -value : value;
}

std::string fixedText(double value, int decimals)
{
    return toText(value, std::chars_format::fixed, decimals < 0 ? 6 : decimals);
}

std::string generalText(double value, int digits)
{
    return toText(value, std::chars_format::general, digits < 0 ? 6 : digits);
}

} // namespace platform
