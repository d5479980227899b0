#include "core/platform/NumberText.h"

#include <charconv>
#include <system_error>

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

} // namespace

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
