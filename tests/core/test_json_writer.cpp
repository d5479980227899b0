// The writer of request bodies against the JSON library's own output: byte for byte the same text for
// upload arrays of every column kind, numbers, nesting, escapes, control characters and text that is
// not ASCII, and the library's own error for invalid UTF-8; a text is writable exactly when the library
// writes it.
#include "core/platform/JsonWriter.h"
#include "core/sync/unRemDatasetUpload.h"
#include "support/GlobalScope.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using nlohmann::json;
using platform::writeJson;

namespace {

// The library's text, or the message of its error.
std::string libraryText(const json& value)
{
    try {
        return value.dump();
    } catch (const json::exception& e) {
        return std::string("error: ") + e.what();
    }
}

std::string writtenText(const json& value)
{
    try {
        return writeJson(value);
    } catch (const json::exception& e) {
        return std::string("error: ") + e.what();
    }
}

} // namespace

TEST(JsonWriter, WritesWhatTheLibraryWrites)
{
    struct Case {
        std::string name;
        json value;
    };
    MemoryTable table({{"editstate", FieldKind::Integer},
                       {"fixed", FieldKind::FixedText, 20},
                       {"int", FieldKind::Integer},
                       {"large", FieldKind::LargeInteger},
                       {"bool", FieldKind::Boolean},
                       {"float", FieldKind::Float},
                       {"date", FieldKind::Date},
                       {"time", FieldKind::Time},
                       {"datetime", FieldKind::DateTime},
                       {"stamp", FieldKind::TimeStamp},
                       {"blob", FieldKind::Blob},
                       {"memo", FieldKind::Memo},
                       {"widememo", FieldKind::WideMemo},
                       {"other", FieldKind::Other}});
    table.appendRow({std::int64_t(1), std::string("Vaste tekst"), std::int64_t(-7),
                     std::int64_t(5000000000LL), std::int64_t(1), 2.5, std::string("2021-06-15"),
                     std::string("10:30:00"), std::string("2021-06-15 10:30:00"),
                     std::string("2021-06-15 10:30:00"),
                     std::string(30000, 'A') + "==", std::string("Opmerking \"tussen\"\nregels"),
                     std::string("Zeeën, één € en 𝄞"), std::string("tab\there")});
    table.appendRow({std::int64_t(4), platform::Null{}, platform::Null{}, platform::Null{}, platform::Null{},
                     platform::Null{}, platform::Null{}, platform::Null{}, platform::Null{}, platform::Null{},
                     platform::Null{}, platform::Null{}, platform::Null{}, platform::Null{}});
    std::optional<json> upload = createQueryJson("tbl_visitreport_elements", "ves_id", table, true, nullptr);
    ASSERT_TRUE(upload);
    upload->push_back(createParameter("transaction", "{0A1B-2C3D}"));

    const std::vector<Case> cases = {
        {"an upload array of every column kind", *upload},
        {"plain values",
         json::array({nullptr, true, false, 0, -1, std::numeric_limits<std::int64_t>::min(),
                      std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(), "",
                      "a", "abcdefgh", "abcdefghijklmnopq"})},
        {"floating point numbers",
         json::array({0.0, -0.0, 0.1, 1.0, -2.5, 1e300, 5e-324, 1.7976931348623157e308, 123456789.125,
                      std::nan(""), std::numeric_limits<double>::infinity()})},
        {"nesting", json::array({json::array(), json::object(), json::array({json::array({json::object()})}),
                                 json{{"b", 1}, {"a", json{{"c", json::array({1, "x"})}}}}})},
        {"escapes", json::array({"\"", "\\", "/", "a\"b\\c", "\b\f\n\r\t", "1234567\"", "12345678\\",
                                 "\"1234567890123456\""})},
        {"control characters", json::array({std::string(1, '\0'), "\x01\x1f", "\x7f", "abc\x1b[0mdefgh"})},
        {"text that is not ASCII", json::array({"é", "één", "€", "𝄞", "Zeeën 12345678", "日本語のテキスト"})},
        {"keys to escape", json{{"a\"b", 1}, {"é", 2}, {"\n", 3}, {"", 4}}},
        {"invalid UTF-8", json::array({"ok", "abc\xff"})},
        {"a cut sequence", json::array({"abcdefg\xc3"})},
        {"an overlong sequence", json::array({"\xc0\xaf"})},
        {"an encoded surrogate", json::array({"\xed\xa0\x80"})},
        {"invalid UTF-8 in a key", json{{"k\xfe", 1}}},
        {"parameters of a request", json{{"_parameters", json::array({json{{"a", 1}}, nullptr})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writtenText(c.value), libraryText(c.value));
    }
}

TEST(JsonWriter, EveryByteAtEveryPlaceOfAWord)
{
    // The plain-text check reads eight bytes at a time: each byte value at each place of a text that
    // spans two words and a tail.
    for (int byte = 0; byte < 256; ++byte) {
        for (size_t at = 0; at < 19; ++at) {
            std::string text = "abcdefghijklmnopqrs";
            text[at] = static_cast<char>(byte);
            SCOPED_TRACE(std::to_string(byte) + " at " + std::to_string(at));
            EXPECT_EQ(writtenText(text), libraryText(text));
        }
    }
}

TEST(JsonWriter, ATextIsWritableExactlyWhenTheLibraryWritesIt)
{
    // Every lead byte with every second byte, then three- and four-byte forms at their range limits, each
    // after a word of ASCII and cut short at the end.
    std::vector<std::string> texts;
    for (int lead = 0x80; lead < 0x100; ++lead)
        for (int second = 0; second < 0x100; ++second)
            texts.push_back({static_cast<char>(lead), static_cast<char>(second)});
    for (int lead = 0xe0; lead < 0xf8; ++lead)
        for (const int second : {0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0})
            for (const int third : {0x41, 0x80, 0xbf, 0xc0})
                for (const int fourth : {0x41, 0x80, 0xbf, 0xc0})
                    texts.push_back({static_cast<char>(lead), static_cast<char>(second),
                                     static_cast<char>(third), static_cast<char>(fourth)});
    size_t refused = 0;
    for (const std::string& tail : texts)
        for (const std::string& text : {tail, "abcdefgh" + tail, tail.substr(0, tail.size() - 1)}) {
            const bool library = libraryText(text).rfind("error: ", 0) != 0;
            refused += !library;
            ASSERT_EQ(platform::writableText(text), library) << testing::PrintToString(text);
        }
    EXPECT_GT(refused, 0u);
    EXPECT_TRUE(platform::writableText("Zeeën, één € en 𝄞 " + std::string(100, 'A')));
}

// Request bodies and replies carry their numbers with a point also while the C library holds a locale
// whose numbers take a comma.
TEST(JsonWriter, NumbersKeepTheirPointUnderEveryLocale)
{
    for (const char* locale : testing_support::kCommaLocales) {
        SCOPED_TRACE(locale);
        const testing_support::LocaleScope scope(locale);
        if (!scope.installed())
            return testing_support::missingLocale(locale);
        EXPECT_EQ(writeJson(json::array({21.5, 23.0, -0.25, 1e300})), "[21.5,23.0,-0.25,1e+300]");
        EXPECT_EQ(json::parse("[21.5,1e-3]"), json::array({21.5, 0.001}));
    }
}
