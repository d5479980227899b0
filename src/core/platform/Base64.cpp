/*
 * Converts between bytes and base64 text. Encoding turns each three bytes into four symbols.
 * Decoding shifts six bits per symbol into an accumulator, emits each complete byte, and then
 * checks that the symbols end in whole groups.
 */
#include "core/platform/Base64.h"

#include "core/platform/Errors.h"

namespace platform {

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(const std::string& bytes, size_t lineLength)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4 + 8);
    size_t col = 0;
    auto put = [&](char c) {
        // The break goes in before the next symbol, never after the last: six bytes with
        // lineLength 4 give four symbols, CR LF, then four symbols.
        if (lineLength > 0 && col == lineLength) {
            out += "\r\n";
            col = 0;
        }
        out += c;
        ++col;
    };
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    // One byte left gives two symbols and "==", two bytes give three symbols and "=".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

std::string base64Decode(const std::string& text)
{
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned acc = 0;
    int bits = 0;
    size_t symbols = 0, padding = 0;
    for (char c : text) {
        int v;
        // Both the standard and the URL-safe symbols for 62 and 63 are accepted.
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+' || c == '-')
            v = 62;
        else if (c == '/' || c == '_')
            v = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        else
            throw ConversionError("Invalid base64 text");
        // A symbol that comes after padding is refused.
        if (padding)
            throw ConversionError("Invalid base64 text");
        ++symbols;
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        // bits stays below 8 after each output, so only the low 14 bits of acc are ever read and
        // higher bits shifted out do no harm. Bits left over in a short group are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Every group of four symbols gives three bytes; a last group of two or three symbols gives
    // one or two, and its padding, when present, fills it up to four. A single symbol holds no byte.
    const size_t rest = symbols % 4;
    // E.g. "QQ" and "QQ==" pass, "QQ=" fails because 2 + 1 != 4, and "Q" fails.
    if (rest == 1 || padding > 2 || (padding > 0 && rest + padding != 4))
        throw ConversionError("Invalid base64 text: it does not end in whole groups");
    return out;
}

} // namespace platform
