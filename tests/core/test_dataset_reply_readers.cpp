// The two readers of GetDataset replies held against each other: the fast reader takes the replies
// that the office server writes, large ones in many pieces, and finds in them exactly what the
// general reader finds; anything it cannot read that way it declines, and the general reader then
// reads it (its errors and their texts: test_remote_dataset.cpp).
#include "core/platform/Errors.h"
#include "core/platform/TableReader.h"
#include "core/sync/DatasetReply.h"
#include "core/sync/RemoteDataset.h"

#include <gtest/gtest.h>

using nlohmann::json;
namespace dbx = platform::dbx;

namespace {

// Wraps the text of a single result object in the reply envelope, so reply("null") gives
// {"result":[null]}.
std::string reply(const std::string& result)
{
    return R"({"result":[)" + result + "]}";
}

// Builds the body with TableReader::toJson and the JSON library's dump(). Without an indent,
// dump() writes compact text with no white space between tokens.
std::string table(const std::vector<TableColumn>& columns, const std::vector<std::vector<json>>& rows)
{
    TableReader reader;
    reader.columns = columns;
    reader.rows = rows;
    return json{{"result", json::array({reader.toJson()})}}.dump();
}

// The general reader's parts, or its error.
std::variant<DatasetReply, std::string> general(const std::string& body)
{
    DatasetReply parts;
    try {
        readDatasetReply(body, parts);
    } catch (const platform::Error& e) {
        return e.message();
    }
    return parts;
}

// The column descriptions with the kind of each number, which decides how a type code is read.
std::string describedMeta(const DatasetReply& parts)
{
    // Each value's type is written beside its text because nlohmann compares numbers of different
    // kinds as equal. A type code 6 read as an unsigned number and 6 read as a signed number give
    // equal parts but different texts here.
    std::string out;
    for (const json& description : parts.meta)
        for (const json& value : description)
            out += value.dump() + ":" + std::to_string(static_cast<int>(value.type())) + " ";
    return out;
}

// The general reader must read the body first, and only then is the fast reader held to it. These
// ASSERTs leave only this helper, so a failing case does not stop the cases after it.
void expectSameParts(const std::string& body)
{
    // A general-reader error ends the helper with that error's text as the failure message.
    const auto expected = general(body);
    ASSERT_TRUE(std::holds_alternative<DatasetReply>(expected)) << std::get<std::string>(expected);
    DatasetReply fast;
    // False means the fast reader declined the body, which in this test is a failure.
    ASSERT_TRUE(readDatasetReplyFast(body, fast)) << "declined";
    const DatasetReply& parts = std::get<DatasetReply>(expected);
    EXPECT_EQ(describedMeta(fast), describedMeta(parts));
    // The descriptions were already compared with their number kinds; this compares all parts as a
    // whole.
    EXPECT_TRUE(fast == parts);
}

// Makes texts long enough to run across many pieces of a body.
std::string big(char c, size_t size)
{
    return std::string(size, c);
}

} // namespace

TEST(DatasetReplyReaders, TheFastReaderFindsWhatTheGeneralReaderFinds)
{
    struct Case {
        std::string name;
        std::string body;
    };
    // Produces 60,000 numbers cycling 0 to 255, comma-separated in one array of a little over
    // 200,000 characters. Two copies side by side give the blob column two rows of 60,000 bytes
    // each.
    const std::string bytes200k = [] {
        std::string out = "[";
        for (int i = 0; i < 60000; ++i)
            out += (i ? "," : "") + std::to_string(i % 256);
        return out + "]";
    }();
    // Every body here is valid JSON that both readers must read alike. This includes forms a
    // strict outline reader might miss: white space between tokens, escaped keys, duplicate
    // members, members before the column list, and null or extra results.
    const std::vector<Case> cases = {
        {"every column kind",
         table({{"i", dbx::Int32},
                {"l", dbx::Int64},
                {"f", dbx::Double},
                {"b", dbx::Boolean},
                {"t", dbx::Text},
                {"d", dbx::DateTime},
                {"x", dbx::Blob}},
               {{1, -9223372036854775807LL - 1, 2.5, true, "één", "2021-06-15 10:30:00",
                 json::array({0, 65, 255})},
                {nullptr, 9223372036854775807LL, -0.0, false, "", nullptr, json::array()},
                {-1, 0, 1e300, nullptr, "a\"b\\c\n\u0001\u007f/€𝄞", "", nullptr}})},
        {"numbers at the edges",
         reply(R"({"table":[["n",7]],"n":[-0,0.0,1E2,5e-324,1.7976931348623157e308,18446744073709551615,)"
               R"(9223372036854775808,-9223372036854775808,0.1,123456789012345678]})")},
        {"escapes and text",
         reply(R"({"table":[["t",26]],"t":["\u0041\u00e9\uD834\uDD1E","\b\f\n\r\t\"\\\/",)"
               R"("\u0000","\ud7ff","\ue000",""]})")},
        {"values that fit no column",
         reply(R"({"table":[["v",3]],"v":[[],[1,256],[1,-1],[1,"x"],[[1]],{"a":{"b":[1]}},[1.0],true]})")},
        {"values before the column list", reply(R"({"v":[1,2],"table":[["v",6]]})")},
        {"columns nobody asked for",
         reply(R"({"table":[["v",6]],"v":[1],"w":[[1,2],{"x":[3]}],"s":5,"o":{}})")},
        {"a member that comes twice", reply(R"({"table":[["a",6]],"a":[1,2],"a":[3],"a":4})")},
        {"keys with escapes", reply(R"({"t\u0061ble":[["\u0061",6]],"\u0061":[7]})")},
        {"a description with more values", reply(R"({"table":[["a",6,0,0,-1,1.5,null,true,"x"]],"a":[1]})")},
        {"a negative type code", reply(R"({"table":[["a",-6]],"a":[1]})")},
        {"white space everywhere", " {\n\t\"result\" : [ { \"table\" : [ [ \"a\" , 6 ] ] ,\r\n \"a\" : [ 1 , "
                                   "2 ] } ] , \"other\" : [ [ [ [ ] ] ] ] } \n"},
        {"more results",
         R"({"result":[{"table":[["a",6]],"a":[1]},{"table":[["b",6]],"b":[[[[2]]]]}],"x":1})"},
        {"a null result", R"({"result":[null,{"a":[[[[1]]]]}]})"},
        {"no columns", reply(R"({"table":[]})")},
        {"column list no array", reply(R"({"table":{"a":[1]},"a":[1]})")},
        {"a blob of 60,000 bytes", reply(R"({"table":[["x",3]],"x":[)" + bytes200k + "," + bytes200k + "]}")},
        {"long texts around cuts", reply(R"({"table":[["t",26]],"t":[")" + big('a', 70000) + R"(",")" +
                                         big('b', 200000) + R"(","\"[{,}]\\",")" + big('c', 70000) + "\"]}")},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message, since all cases run in one loop.
        SCOPED_TRACE(c.name);
        expectSameParts(c.body);
    }
}

TEST(DatasetReplyReaders, AReplyOfManyPiecesReadsAsOne)
{
    // 20,000 rows of every kind: each column is far longer than a piece, so it is read in many.
    TableReader reader;
    // Six columns of five kinds, so the body holds every value form at once.
    reader.columns = {{"id", dbx::Int64},   {"name", dbx::Text}, {"amount", dbx::Double},
                      {"ok", dbx::Boolean}, {"pic", dbx::Blob},  {"note", dbx::Text}};
    // Ids reach 19,999 × 1000003, well beyond 32 bits. Names carry a quote and é, so they need
    // escapes. The note is text only when i % 5 == 0 and holds brackets and a comma that must not
    // be read as structure.
    for (int i = 0; i < 20000; ++i)
        reader.rows.push_back({i * 1000003LL, "Relatie \"" + std::to_string(i) + "\" é", i / 7.0, i % 2 == 0,
                               json::array({i % 256, 0, 255}),
                               i % 5 ? json(nullptr) : json("[{,}]" + std::to_string(i))});
    const std::string body = json{{"result", json::array({reader.toJson()})}}.dump();
    // Guards the premise that the body is large, so the test cannot pass on a small reply.
    ASSERT_GT(body.size(), 1000000u);
    expectSameParts(body);
    // Goes through the public entry point as well, to check the parts become usable cells.
    const auto ds = RemoteDataset::fromReply(body);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->rowCount(), 20000u);
    // Row 19999 is the last row, so a piece lost near the end would show here.
    EXPECT_EQ(ds->textCell(19999, 1), "Relatie \"19999\" é");
    // 12345 × 1000003 = 12,345,037,035, which only survives if 64-bit integers are kept.
    EXPECT_EQ(ds->integerCell(12345, 0), 12345LL * 1000003LL);
}

TEST(DatasetReplyReaders, WhatTheFastReaderCannotReadExactlyGoesToTheGeneralReader)
{
    struct Case {
        std::string name;
        std::string body;
    };
    // 100 opening brackets followed by 100 closing ones, more nesting than the fast reader
    // accepts.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    // These mix broken JSON with valid replies whose shape the fast reader does not take, such as
    // error members, repeated results, a byte order mark or a long text outside the columns. Only
    // the fast reader's refusal is checked here.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"no JSON", "<html>"},
        {"cut short", reply(R"({"table":[["a",6]],"a":[1,2)")},
        {"cut short in a text", reply(R"({"table":[["a",26]],"a":["abc)")},
        {"trailing text", reply(R"({"table":[["a",6]],"a":[1]})") + "x"},
        {"brackets crossed", reply(R"({"table":[["a",6]],"a":[1}]})")},
        {"a missing value", reply(R"({"table":[["a",6]],"a":[1,,2]})")},
        {"a trailing comma", reply(R"({"table":[["a",6]],"a":[1,2,]})")},
        {"a trailing comma after a long text",
         reply(R"({"table":[["a",26]],"a":[")" + big('x', 200000) + "\",]}")},
        {"a missing value after a long text",
         reply(R"({"table":[["a",26]],"a":[")" + big('x', 200000) + "\",,\"y\"]}")},
        {"a leading comma before a long text",
         reply(R"({"table":[["a",26]],"a":[,")" + big('x', 200000) + "\"]}")},
        {"a stray backslash", reply(R"({"table":[["a",6]],"a":[1,\"x",2]})")},
        {"a stray backslash in the outline", R"({"result":[{"table":[["a",6]],"a":[1]}]\"x"})"},
        {"a byte order mark", "\xEF\xBB\xBF" + reply(R"({"table":[["a",6]],"a":[1]})")},
        {"an integer beyond 64 bits", reply(R"({"table":[["a",7]],"a":[18446744073709551616]})")},
        {"a negative integer beyond 64 bits", reply(R"({"table":[["a",7]],"a":[-9223372036854775809]})")},
        {"a number out of range", reply(R"({"table":[["a",7]],"a":[1e400]})")},
        {"a lone surrogate", reply(R"({"table":[["a",26]],"a":["\ud800"]})")},
        {"invalid UTF-8", reply("{\"table\":[[\"a\",26]],\"a\":[\"\xff\"]}")},
        {"an encoded surrogate", reply("{\"table\":[[\"a\",26]],\"a\":[\"\xed\xa0\x80\"]}")},
        {"a control character in a text", reply("{\"table\":[[\"a\",26]],\"a\":[\"a\x01\"]}")},
        {"an error reply", R"({"error":"Unknown data set"})"},
        {"an error beside a result", R"({"result":[{"table":[]}],"error":{"a":1}})"},
        {"two results", R"({"result":[null],"result":[{"table":[]}]})"},
        {"a result that is no array", R"({"result":{"table":[]}})"},
        {"an empty result", R"({"result":[]})"},
        {"a result that is no table", reply("[1,2]")},
        {"no object", R"([{"result":[null]}])"},
        {"two column lists", reply(R"({"table":[["a",6]],"table":[["b",6]],"a":[1],"b":[2]})")},
        {"a description that is no array", reply(R"({"table":["a"],"a":[1]})")},
        {"a nested description", reply(R"({"table":[["a",6,[1]]],"a":[1]})")},
        {"nested deeper than the limit", reply(R"({"table":[["a",3]],"a":[)" + deep + "]}")},
        {"a large outline", reply(R"({"table":[["a",6]],"a":[1],"x":")" + big('x', 200000) + "\"}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatasetReply fast;
        // The parts are not inspected after a refusal; only the false return is checked.
        EXPECT_FALSE(readDatasetReplyFast(c.body, fast));
    }
}
