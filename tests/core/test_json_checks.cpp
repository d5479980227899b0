// Reading JSON from the other side of a connection: the depth limit and exact 64-bit integers.
#include "core/platform/JsonChecks.h"

#include <gtest/gtest.h>

using nlohmann::json;
using platform::exactInteger;

TEST(JsonChecks, ExactIntegerTakesWholeNumbersWithin64BitsOnly)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-1", -1},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},            // 2^63 reads as an unsigned integer
        {"18446744073709551615", std::nullopt},           // 2^64 - 1
        {"123456789012345678901234567890", std::nullopt}, // beyond 64 bits: reads as a double
        {"5.0", 5},
        {"-9.223372036854775808e18", INT64_MIN},
        {"9.223372036854775808e18", std::nullopt}, // 2^63 as a double
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"1.5", std::nullopt},
        {"\"1\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(exactInteger(json::parse(c.text)), c.value);
    }
}

TEST(JsonChecks, ParsingStopsAtTheDepthLimit)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_EQ(platform::parseJson(nested(64)).dump(), nested(64));
    // A hundred thousand levels would overflow the stack when the value is copied or printed.
    for (const std::string& text : {nested(65), nested(100000), "{\"a\":" + nested(100000) + "}"}) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_THROW(platform::parseJson(text), platform::JsonDepthError);
    }
    EXPECT_THROW(platform::parseJson("[1,"), platform::ConversionError);
    EXPECT_THROW(platform::parseJson(""), platform::ConversionError);
}
