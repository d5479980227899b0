// The table reader format: what the office server writes is what the program reads back, and each
// column type gives the value the database layer binds.
#include "core/platform/Errors.h"
#include "core/platform/TableReader.h"

#include <gtest/gtest.h>

using nlohmann::json;
using platform::Value;
namespace dbx = platform::dbx;

TEST(TableReader, WrittenReaderReadsBackWithColumnListAlsoWithoutRows)
{
    // An empty reader still writes its column list under "table", and each column name becomes a
    // key holding an array of that column's values, empty here.
    TableReader out;
    out.columns = {
        {"adk_id", dbx::Int32}, {"adk_description", dbx::Text, 4000}, {"ags_min_value", dbx::Double}};
    const json empty = out.toJson();
    EXPECT_EQ(empty["table"].size(), 3u);
    // The descriptor of the text column carries its declared size 4000. The other entries are
    // compared exactly as the format writes them.
    EXPECT_EQ(empty["table"][1],
              json::parse(R"(["adk_description",26,1,0,0,4000,4000,0,true,false,0,false,false])"));
    EXPECT_EQ(empty["adk_id"], json::array());
    EXPECT_EQ(TableReader::fromJson(empty).columns.size(), 3u);

    out.rows = {{1, "Werkplek", 0.5}, {2, nullptr, nullptr}};
    const TableReader in = TableReader::fromJson(out.toJson());
    ASSERT_EQ(in.rowCount(), 2u);
    // Column lookup ignores case, so the upper-case name finds index 1, while an unknown name
    // gives -1 instead of throwing.
    EXPECT_EQ(in.columnIndex("ADK_DESCRIPTION"), 1);
    EXPECT_EQ(in.columnIndex("nosuch"), -1);
    EXPECT_EQ(in.value(0, 1), Value(std::string("Werkplek")));
    // A JSON null in a row reads back as platform::Null, not as an empty string.
    EXPECT_EQ(in.value(1, 1), Value(platform::Null{}));
    EXPECT_EQ(in.value(0, 2), Value(0.5));
}

TEST(TableReader, ValuesByColumnType)
{
    struct Case {
        int type;
        json value;
        Value expected;
    };
    // Each case writes one value into a one-column reader and reads it back. Both integer widths
    // come back as int64, Boolean true becomes 1, a date-time stays text, and a blob given as a
    // byte array becomes a string of exactly those bytes, embedded zero included.
    const std::vector<Case> cases = {
        {dbx::Int32, 7, Value(std::int64_t(7))},
        {dbx::Int64, 5000000000LL, Value(std::int64_t(5000000000LL))},
        {dbx::Double, 2.25, Value(2.25)},
        {dbx::Boolean, true, Value(std::int64_t(1))},
        {dbx::Text, "tekst", Value(std::string("tekst"))},
        {dbx::DateTime, "2021-06-15 10:30:00", Value(std::string("2021-06-15 10:30:00"))},
        {dbx::Blob, json::array({65, 0, 255}), Value(std::string("A\0\xff", 3))},
        {dbx::Int32, nullptr, Value(platform::Null{})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        TableReader r;
        r.columns = {{"c", c.type}};
        r.rows = {{c.value}};
        EXPECT_EQ(TableReader::fromJson(r.toJson()).value(0, 0), c.expected);
    }
    // A blob array holding text instead of byte numbers cannot be converted, so value() throws
    // ConversionError even without a JSON round trip.
    TableReader bad;
    bad.columns = {{"c", dbx::Blob}};
    bad.rows = {{json::array({"x"})}};
    EXPECT_THROW(bad.value(0, 0), platform::ConversionError);
}
