/*
 * Covers the platform base64 functions: exact texts and padding for short inputs, and round trips
 * up to 299 bytes with and without lines of 76. It also checks CRLF line breaking, that CRLF is
 * accepted and foreign characters refused when decoding, and the rules for incomplete last groups.
 */
#include "core/platform/Base64.h"
#include "core/platform/Errors.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Base64, KnownTextsAndPadding)
{
    struct Case {
        const char* bytes;
        const char* text;
    };
    for (const Case& c : {Case{"", ""}, Case{"M", "TQ=="}, Case{"Ma", "TWE="}, Case{"Man", "TWFu"},
                          Case{"Bezoekverslag", "QmV6b2VrdmVyc2xhZw=="}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
}

TEST(Base64, EveryByteValueAndLengthRoundTrips)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
        EXPECT_EQ(base64Decode(base64Encode(bytes, 76)), bytes);
        // 37 is odd, so (i * 37 + 255) & 0xFF takes all 256 values within 256 steps. The lengths 0
        // to 299 cover every remainder mod 3.
        bytes += static_cast<char>((i * 37 + 255) & 0xFF);
    }
}

TEST(Base64, LinesOf76CharactersSeparatedByCrLf)
{
    struct Case {
        size_t bytes;
        std::vector<size_t> lines; // lengths of the lines
    };
    const Case cases[] = {
        {57, {76}}, // exactly one full line: no break after it
        {58, {76, 4}},
        {114, {76, 76}},
        {200, {76, 76, 76, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string text = base64Encode(std::string(c.bytes, '\xA5'), 76);
        std::vector<size_t> lines;
        size_t start = 0;
        for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
            lines.push_back(pos - start);
        lines.push_back(text.size() - start);
        EXPECT_EQ(lines, c.lines);
        // The first break comes at position 76 only when there is more than one line. A single
        // full line, 57 bytes, has none.
        EXPECT_EQ(text.find_first_of("\r\n"), c.lines.size() > 1 ? 76u : std::string::npos);
    }
}

TEST(Base64, DecodingRefusesForeignCharacters)
{
    // A CRLF inside the text is skipped, but '@' and padding in the middle of the text are
    // refused.
    EXPECT_EQ(base64Decode("TW\r\nFu"), "Man");
    EXPECT_THROW(base64Decode("TW@u"), ConversionError);
    EXPECT_THROW(base64Decode("TQ==TQ=="), ConversionError);
}

TEST(Base64, DecodingRefusesTextThatDoesNotEndInWholeGroups)
{
    // A single symbol holds no byte; padding must fill the last group exactly.
    for (const char* text : {"Q", "Q===", "QQ=", "QUJD\r\nQ", "QUI==", "=", "=="}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(base64Decode(text), ConversionError);
    }
    // Without padding a last group of two or three symbols still gives its bytes.
    EXPECT_EQ(base64Decode("TQ"), "M");
    EXPECT_EQ(base64Decode("TWE"), "Ma");
}
