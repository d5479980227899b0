// Reading a GetDataset reply body into a downloaded data set in one pass, and binding its values:
// what the office server writes reads back, error replies and malformed bodies are told apart from
// results that are no table, and every value either fits its column or is refused.
#include "core/platform/Errors.h"
#include "core/platform/TableReader.h"
#include "core/sync/RemoteDataset.h"

#include <gtest/gtest.h>

using nlohmann::json;
namespace dbx = platform::dbx;

namespace {

std::string body(const json& result)
{
    // Wraps one result as {"result":[result]}, the shape fromReply expects.
    return json{{"result", json::array({result})}}.dump();
}

json table(const std::vector<TableColumn>& columns, const std::vector<std::vector<json>>& rows)
{
    // TableReader writes the JSON under test, so the reading side is checked against what the
    // writer produces.
    TableReader reader;
    reader.columns = columns;
    reader.rows = rows;
    return reader.toJson();
}

// Stores row 0 of the column in a one-column table and reads it back as "<typeof>:<value>".
std::string stored(const RemoteDataset& ds, size_t column = 0, size_t row = 0)
{
    // An in-memory database whose column v has no declared type keeps each value's own storage
    // class, which typeof then reports.
    platform::Connection con(":memory:");
    con.open();
    con.execute("create table t (v)");
    {
        PreparedStatement insert(con, "insert into t values (?1)");
        // bindCell takes the parameter index, then the row, then the column; this helper takes the
        // column first.
        ds.bindCell(insert, 1, row, column);
        insert.step();
    }
    platform::Query q(
        con,
        "select typeof(v) || ':' || ifnull(case typeof(v) when 'blob' then hex(v) else v end, '') r from t");
    q.open();
    return q.field("r").asString();
}

} // namespace

TEST(RemoteDataset, ReadsWhatTheServerWritesWhateverTheOrderOfItsMembers)
{
    const json written =
        table({{"zeta", dbx::Text}, {"adk_id", dbx::Int64}, {"amount", dbx::Double}, {"pic", dbx::Blob}},
              {{"één", 5000000000LL, 2.5, json::array({0, 65, 255})}, {nullptr, -1, 3, nullptr}});
    // "zeta" is written after "table": the values of a column may come before or after the column list.
    ASSERT_GT(written.dump().find("\"zeta\""), written.dump().find("\"table\""));
    const std::optional<RemoteDataset> ds = RemoteDataset::fromReply(body(written));
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->columns().size(), 4u);
    EXPECT_EQ(ds->rowCount(), 2u);
    // Column names match without regard to case; an unknown name gives -1.
    EXPECT_EQ(ds->columnIndex("ADK_ID"), 1);
    EXPECT_EQ(ds->columnIndex("nosuch"), -1);
    EXPECT_EQ(ds->columns()[1].kind, RemoteDataset::Kind::Integer);
    EXPECT_EQ(stored(*ds, 0), "text:één");
    EXPECT_EQ(stored(*ds, 0, 1), "null:");
    EXPECT_EQ(stored(*ds, 1), "integer:5000000000");
    EXPECT_EQ(stored(*ds, 2), "real:2.5");
    // The double column's 3 is written as a JSON integer and is bound as an integer.
    EXPECT_EQ(stored(*ds, 2, 1), "integer:3");
    // The blob comes from the byte array [0, 65, 255] and reads back as hex 0041FF.
    EXPECT_EQ(stored(*ds, 3), "blob:0041FF");
    EXPECT_EQ(ds->integerCell(1, 1), -1);
    // textCell takes the row, then the column: an integer cell reads as its digits and a null cell
    // as empty text.
    EXPECT_EQ(ds->textCell(0, 1), "5000000000");
    EXPECT_EQ(ds->textCell(1, 0), "");

    // A table without rows still keeps its column list.
    const std::optional<RemoteDataset> empty = RemoteDataset::fromReply(body(table({{"a", dbx::Int32}}, {})));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->columns().size(), 1u);
    EXPECT_EQ(empty->rowCount(), 0u);
    // A null result gives no data set and raises no error, whereas a table with an empty column
    // list gives a data set with no columns.
    EXPECT_FALSE(RemoteDataset::fromReply(R"({"result":[null]})"));
    EXPECT_EQ(RemoteDataset::fromReply(R"({"result":[{"table":[]}]})")->columns().size(), 0u);
}

TEST(RemoteDataset, ErrorRepliesAndBodiesWithoutResultAreReplyFailures)
{
    struct Case {
        std::string body, message;
    };
    const std::vector<Case> cases = {
        {R"({"error":"Unknown data set \"X\""})", "Unknown data set \"X\""},
        {R"({"result":[{"table":[]}],"error":"boom"})", "boom"},
        {R"({"result":[]})", "Reply without a result"},
        {R"({"result":5})", "Reply without a result"},
        {R"({"other":[1]})", "Reply without a result"},
        {R"([{"result":[null]}])", "Unreadable reply from the server: no object"},
        {R"({"result":[{"table":[]})", "Unreadable reply from the server at byte 24"},
        {"", "Unreadable reply from the server at byte 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            RemoteDataset::fromReply(c.body);
            ADD_FAILURE() << "no exception";
        } catch (const platform::RestError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(RemoteDataset, ResultsThatAreNoTableAreRefused)
{
    struct Case {
        std::string name;
        std::string result;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"array", R"([1,2])", "not an object"},
        {"text", R"("tabel")", "not an object"},
        {"no column list", R"({"a":[1]})", "no column list"},
        {"column list no array", R"({"table":{"a":1}})", "no column list"},
        {"description no array", R"({"table":["a"],"a":[1]})",
         "a column description is not [name, type, ...]"},
        {"description without type", R"({"table":[["a"]],"a":[1]})",
         "a column description is not [name, type, ...]"},
        {"nested description", R"({"table":[["a",6,[1]]],"a":[1]})",
         "a column description is not [name, type, ...]"},
        {"no values", R"({"table":[["a",6]],"b":[1]})", "no values for column \"a\""},
        {"values no array", R"({"table":[["a",6]],"a":1})", "no values for column \"a\""},
        {"unequal lengths", R"({"table":[["a",6],["b",6]],"a":[1,2],"b":[1]})",
         "column \"b\" has 1 values, not 2"},
        {"name twice", R"({"table":[["a",6],["A",26]],"a":[1],"A":["x"]})", "column \"A\" occurs twice"},
        {"unknown type", R"({"table":[["a",37]],"a":[1]})", "column \"a\" has the unknown type 37"},
        {"type out of range", R"({"table":[["a",4294967302]],"a":[1]})",
         "column \"a\" has the unknown type -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            RemoteDataset::fromReply(R"({"result":[)" + c.result + "]}");
            ADD_FAILURE() << "no exception";
        } catch (const platform::ConversionError& e) {
            EXPECT_EQ(e.message(), "Invalid data set: " + c.message);
        }
    }
    // A member given twice counts with its last values, as in a JSON object.
    const auto twice = RemoteDataset::fromReply(R"({"result":[{"table":[["a",6]],"a":[1,2],"a":[3]}]})");
    ASSERT_TRUE(twice);
    // Only the last [3] counts, so the row count is 1, not 2.
    EXPECT_EQ(twice->rowCount(), 1u);
    EXPECT_EQ(twice->integerCell(0, 0), 3);
}

TEST(RemoteDataset, ValuesFitTheirColumnOrAreRefused)
{
    struct Case {
        int type;
        std::string value;  // as written in the reply
        std::string stored; // empty: refused
    };
    const std::vector<Case> cases = {
        {dbx::Int32, "7", "integer:7"},
        {dbx::Int32, "-9223372036854775808", "integer:-9223372036854775808"},
        {dbx::Int32, "9223372036854775807", "integer:9223372036854775807"},
        {dbx::Int32, "9223372036854775808", ""},
        {dbx::Int32, "18446744073709551615", ""},
        {dbx::Int32, "3.0", "integer:3"},
        {dbx::Int32, "3.5", ""},
        {dbx::Int32, "1e300", ""},
        {dbx::Int32, "true", "integer:1"},
        {dbx::Int32, "\"12\"", ""},
        {dbx::Int32, "[1]", ""},
        {dbx::Boolean, "false", "integer:0"},
        {dbx::Boolean, "1", "integer:1"},
        {dbx::Boolean, "0.5", ""},
        {dbx::Double, "1e300", "real:1.0e+300"},
        {dbx::Double, "4", "integer:4"},
        {dbx::Double, "\"1,5\"", ""},
        {dbx::Double, "true", ""},
        {dbx::Text, "\"tekst\"", "text:tekst"},
        {dbx::Text, "12", "integer:12"},
        {dbx::Text, "true", "text:true"},
        {dbx::Text, "{\"a\":{\"b\":[1]}}", ""},
        {dbx::Text, "[1,2]", ""},
        {dbx::DateTime, "\"2021-06-15 10:30:00\"", "text:2021-06-15 10:30:00"},
        {dbx::Blob, "[]", "blob:"},
        {dbx::Blob, "[1,256]", ""},
        {dbx::Blob, "[1,-1]", ""},
        {dbx::Blob, "[1,\"x\"]", ""},
        {dbx::Blob, "[[1]]", ""},
        {dbx::Blob, "\"text\"", "text:text"},
        {dbx::VarBytes, "null", "null:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.value);
        // Each column holds the value under test and then a 1, so a row count of 2 proves that a
        // nested value was read as one value.
        const auto ds = RemoteDataset::fromReply(R"({"result":[{"table":[["v",)" + std::to_string(c.type) +
                                                 "]],\"v\":[" + c.value + ",1]}]}");
        ASSERT_TRUE(ds);
        ASSERT_EQ(ds->rowCount(), 2u) << "a nested value is one row";
        // Reading succeeds in every case; a value that does not fit is refused only when it is
        // bound.
        if (c.stored.empty())
            EXPECT_THROW(stored(*ds), platform::ConversionError);
        else
            EXPECT_EQ(stored(*ds), c.stored);
    }
}
