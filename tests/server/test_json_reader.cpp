// The office server's fast JSON reader against the careful one: the same model for every text that
// the careful reader takes, and the same refusal with the same message for every text it refuses.
#include "JsonReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// What the careful reader makes of a text: its model, or the message of its refusal.
struct Outcome {
    json value;
    std::string error;
};

template <typename Read> Outcome outcome(Read read)
{
    try {
        return {read(), {}};
    } catch (const platform::ConversionError& e) {
        return {json(), e.message()};
    }
}

// Both models alike, down to the kind of every number (signed and unsigned integers aside: the
// careful reader makes "-0" signed, which reads as 0 everywhere).
void expectSame(const json& fast, const json& careful, const std::string& at = "$")
{
    SCOPED_TRACE(at);
    ASSERT_EQ(fast.is_number_float(), careful.is_number_float());
    ASSERT_EQ(fast.type() == json::value_t::number_unsigned ? json::value_t::number_integer : fast.type(),
              careful.type() == json::value_t::number_unsigned ? json::value_t::number_integer
                                                               : careful.type());
    if (fast.is_array()) {
        ASSERT_EQ(fast.size(), careful.size());
        for (size_t i = 0; i < fast.size(); ++i)
            expectSame(fast[i], careful[i], at + "[" + std::to_string(i) + "]");
    } else if (fast.is_object()) {
        ASSERT_EQ(fast.size(), careful.size());
        for (auto it = careful.begin(); it != careful.end(); ++it) {
            ASSERT_TRUE(fast.contains(it.key())) << it.key();
            expectSame(fast[it.key()], it.value(), at + "." + it.key());
        }
    } else {
        EXPECT_EQ(fast.dump(), careful.dump());
    }
}

std::string nested(int levels, const std::string& inside = "")
{
    return std::string(static_cast<size_t>(levels), '[') + inside +
           std::string(static_cast<size_t>(levels), ']');
}

} // namespace

TEST(JsonReader, ReadsEveryTextAsTheCarefulReaderDoes)
{
    const std::vector<std::string> texts = {
        // Accepted.
        R"(["tbl", "id", [["id", 1, "INTEGER"]], [[-1, 2.5, "x", null, true, false]], ["recstate", [1]]])",
        R"({"a": 1, "b": [1, 2], "c": {"d": "e"}})",
        R"({"a": 1, "a": 2})",
        " \t\r\n[1] \n",
        "0",
        "-0",
        "[-0, 0, -0.0, 0.0]",
        "1.0",
        "1e2",
        "1E+2",
        "-1.5e-3",
        "1e-400",
        "4.9e-324",
        "0.1000000000000000055511151231257827",
        "9007199254740993",
        "9223372036854775807",
        "-9223372036854775808",
        "9223372036854775808",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775809",
        "123456789012345678901234567890",
        R"("\u0000 \" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00")",
        "\"\xc3\xab\xe2\x82\xac\xf0\x9f\x98\x80\"",
        "\"\x7f\"",
        "\xef\xbb\xbf[1]",
        "[]",
        "{}",
        R"({"": ""})",
        "true",
        "null",
        "\"\"",
        // Refused.
        "",
        " ",
        "[1,",
        "[1,]",
        "{\"a\"}",
        "{\"a\":}",
        "{a:1}",
        "[1 2]",
        "[1] [2]",
        "[1] x",
        "01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "1e400",
        "-1e400",
        "NaN",
        "Infinity",
        "[tru]",
        "nul",
        "'a'",
        "\"a",
        "\"\\x\"",
        "\"\\u12\"",
        R"("\ud800")",
        R"("\udc00")",
        R"("\ud800\ud800")",
        R"("\ud800\u0041")",
        "\"a\x01\"",
        "\"a\nb\"",
        "\"\xff\"",
        "\"\xc3\"",
        "\"\xed\xa0\x80\"",
        "\"\xc0\xaf\"",
        std::string("[1]\0", 4),
        std::string("[\0]", 3),
        "[1]/* note */",
        "// note\n[1]",
        // Around the depth limit: the outermost value is level 0; no value may lie at level 64.
        nested(62),
        nested(63),
        nested(63, "1"),
        nested(64),
        nested(65),
        nested(200),
        nested(100000),
        nested(63, "{}"),
        nested(62, "{\"a\":1}"),
        nested(62, "{\"a\":[]}"),
        nested(63, "{\"a\":1}"),
        nested(5, "1,") + "]",
    };
    office::JsonReader reader;
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text.size() > 80 ? text.substr(0, 80) + "..." : text));
        const Outcome careful = outcome([&] { return platform::parseJson(text); });
        const Outcome fast = outcome([&] { return reader.read(text); });
        EXPECT_EQ(fast.error, careful.error);
        if (careful.error.empty() && fast.error.empty())
            expectSame(fast.value, careful.value);
    }
}

TEST(JsonReader, LargeTextsAndOtherDepthLimitsReadAlike)
{
    office::JsonReader reader;
    // A body with signatures, larger than what the reader keeps its buffers for, and read again after.
    const std::string signature(5u << 20, 'S');
    const std::string body = R"([["sig", ")" + signature + R"("], [1, 2.5, "x"]])";
    const json first = reader.read(body);
    EXPECT_EQ(first[0][1].get_ref<const std::string&>().size(), signature.size());
    expectSame(reader.read(body + " "), platform::parseJson(body));
    expectSame(reader.read("[1]"), json::array({1}));

    for (const int limit : {1, 2, 3, 10}) {
        SCOPED_TRACE(limit);
        for (int levels = 0; levels <= limit + 1; ++levels) {
            SCOPED_TRACE(levels);
            for (const std::string& inside : {std::string(), std::string("1")}) {
                const std::string text = levels == 0 ? "1" : nested(levels, inside);
                const Outcome careful = outcome([&] { return platform::parseJson(text, limit); });
                const Outcome fast = outcome([&] { return reader.read(text, limit); });
                EXPECT_EQ(fast.error, careful.error);
            }
        }
    }
}
