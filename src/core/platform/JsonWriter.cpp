/*
 * Serialises JSON to compact text by walking the value recursively and appending each part to one
 * output string. Only strings that need escaping, floating-point numbers and other rare kinds are
 * handed to the library's dump(). Strings are screened eight bytes at a time with word-wide bit
 * tests. writableText uses the same word test as an ASCII fast path before checking UTF-8
 * sequences byte by byte.
 */
#include "core/platform/JsonWriter.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

using nlohmann::json;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether any byte of the word is below n (n at most 128).
constexpr bool hasByteBelow(std::uint64_t word, std::uint64_t n)
{
    // Subtracting n from every byte sets a byte's high bit when it borrows below zero. Masking
    // with ~word drops bytes whose high bit was already set; plainText rejects those beforehand
    // anyway.
    return ((word - kOnes * n) & ~word & kHighBits) != 0;
}

constexpr bool hasByte(std::uint64_t word, std::uint64_t byte)
{
    // XOR with the byte repeated in all eight lanes turns each matching byte into 0, which the
    // below-1 test then finds.
    return hasByteBelow(word ^ (kOnes * byte), 1);
}

// A text that the library writes as it is: every byte from 0x20 to 0x7f but '"' and '\'.
bool plainText(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t word = 0;
        // memcpy reads the eight bytes without an aligned or typed access. The bytes after the
        // last whole word are checked one by one in the loop below.
        std::memcpy(&word, p, sizeof word);
        if ((word & kHighBits) || hasByteBelow(word, 0x20) || hasByte(word, '"') || hasByte(word, '\\'))
            return false;
    }
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
            return false;
    }
    return true;
}

void appendText(std::string& out, const std::string& text)
{
    if (plainText(text)) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += json(text).dump();
    }
}

template <typename Number> void appendNumber(std::string& out, Number number)
{
    // 24 characters hold the longest 64-bit text: 20 characters for INT64_MIN or UINT64_MAX.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

} // namespace

void appendJson(std::string& out, const json& value)
{
    switch (value.type()) {
    case json::value_t::null:
        out += "null";
        return;
    case json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case json::value_t::number_integer:
        appendNumber(out, value.get<std::int64_t>());
        return;
    case json::value_t::number_unsigned:
        appendNumber(out, value.get<std::uint64_t>());
        return;
    case json::value_t::string:
        appendText(out, value.get_ref<const std::string&>());
        return;
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const json& element : value) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, element);
        }
        out += ']';
        return;
    }
    case json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            // Keys pass the same plain-text check as string values, so escaped keys match what
            // dump() writes.
            appendText(out, it.key());
            out += ':';
            appendJson(out, it.value());
        }
        out += '}';
        return;
    }
    default: // floating point numbers in the library's shortest form, binary values, discarded values
        out += value.dump();
        return;
    }
}

bool writableText(const std::string& text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if ((word & kHighBits) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // The bytes that follow the lead byte, and the range of the first of them.
        std::ptrdiff_t more = 0;
        unsigned low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            // Example: ED A0 80 would encode the surrogate U+D800. Its second byte A0 exceeds 9F,
            // so the text is refused.
            low = lead == 0xe0 ? 0xa0 : 0x80;  // no overlong form
            high = lead == 0xed ? 0x9f : 0xbf; // no surrogate
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;  // no overlong form
            high = lead == 0xf4 ? 0x8f : 0xbf; // nothing above U+10FFFF
        } else {
            // Leads 80..C1 (continuation bytes and overlong two-byte forms) and F5..FF start no
            // valid sequence.
            return false;
        }
        // end - p <= more means the sequence runs past the end of the text. For C3 A9 (é), more is
        // 1 and A9 lies in 80..BF, so two bytes are consumed.
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (std::ptrdiff_t i = 2; i <= more; ++i)
            if (p[i] < 0x80 || p[i] > 0xbf)
                return false;
        p += more + 1;
    }
    return true;
}

std::string writeJson(const json& value)
{
    std::string out;
    appendJson(out, value);
    return out;
}

} // namespace platform
