// The upload array that the upload core sends: its layout, the header and value of every column
// kind, nulls, and the row codes taken from "editstate".
#include "core/platform/Errors.h"
#include "core/sync/unRemDatasetUpload.h"

#include <gtest/gtest.h>

using nlohmann::json;
using platform::Null;
using platform::Value;

namespace {

Value integer(std::int64_t v)
{
    return Value(v);
}

Value text(const std::string& v)
{
    return Value(v);
}

// Builds the upload for "tbl_x" keyed on "x_id" with no callback. Callers check only the headers
// [2], the rows [3] and the row codes [4].
std::optional<json> build(MemoryTable& table)
{
    return createQueryJson("tbl_x", "x_id", table, false, nullptr);
}

} // namespace

// The upload array is laid out in order as table name, key name, column headers, rows, then
// ["recstate", codes], then any pairs the caller appends. The editstate column is left out of the
// headers and the rows.
TEST(UploadFormat, AppointmentsLaidOutInOrderWithCallerPairs)
{
    MemoryTable table({{"vas_id", FieldKind::Integer},
                       {"vas_description", FieldKind::WideMemo},
                       {"editstate", FieldKind::Integer}});
    table.appendRow({integer(-1), text("Terugbellen"), integer(1)});
    table.appendRow({integer(-2), text("Offerte sturen"), integer(1)});
    std::optional<json> upload =
        createQueryJson("tbl_visitreport_appointments", "vas_id", table, true, nullptr);
    ASSERT_TRUE(upload);
    upload->push_back(createParameter("primary", "vas_id"));
    EXPECT_EQ(*upload, json::parse(R"(["tbl_visitreport_appointments", "vas_id",
        [["vas_id", 1, "INTEGER"], ["vas_description", 6, "MEMO"]],
        [[-1, "Terugbellen"], [-2, "Offerte sturen"]],
        ["recstate", [1, 1]],
        ["primary", "vas_id"]])"));
    // Building walks every row and leaves the cursor at the end; it does not restore the position.
    EXPECT_TRUE(table.eof());
}

// Each kind maps to a type number and a type name. A null is written as the empty value of its
// kind: "" for text and dates, 0, false or 0.0. Dates change from year-month-day to
// day/month/year, a time stays as it is, and integer text is parsed. A display label replaces the
// field name in the header.
TEST(UploadFormat, HeaderAndValueOfEveryColumnKind)
{
    struct Case {
        std::string name;
        MemoryField field;
        Value value;
        json header, written;
    };
    const std::vector<Case> cases = {
        {"fixed text", {"c", FieldKind::FixedText, 20}, text("abc"), {"c", 3, "VARCHAR(20)"}, "abc"},
        {"fixed text null", {"c", FieldKind::FixedText, 8}, Null{}, {"c", 3, "VARCHAR(8)"}, ""},
        {"integer", {"c", FieldKind::Integer}, integer(7), {"c", 1, "INTEGER"}, 7},
        {"integer beyond 32 bits",
         {"c", FieldKind::Integer},
         integer(5000000000LL),
         {"c", 1, "INTEGER"},
         5000000000LL},
        {"large integer",
         {"c", FieldKind::LargeInteger},
         integer(-9000000000LL),
         {"c", 1, "INTEGER"},
         -9000000000LL},
        {"integer null", {"c", FieldKind::Integer}, Null{}, {"c", 1, "INTEGER"}, 0},
        {"integer from text", {"c", FieldKind::Integer}, text("12"), {"c", 1, "INTEGER"}, 12},
        {"Boolean", {"c", FieldKind::Boolean}, integer(1), {"c", 2, "BOOLEAN"}, true},
        {"Boolean null", {"c", FieldKind::Boolean}, Null{}, {"c", 2, "BOOLEAN"}, false},
        {"float", {"c", FieldKind::Float}, Value(2.5), {"c", 4, "DOUBLE"}, 2.5},
        {"float null", {"c", FieldKind::Float}, Null{}, {"c", 4, "DOUBLE"}, 0.0},
        {"date", {"c", FieldKind::Date}, text("2021-06-15"), {"c", 5, "DATE"}, "15/06/2021"},
        {"date-time",
         {"c", FieldKind::DateTime},
         text("2021-06-15 10:30:05"),
         {"c", 5, "DATE"},
         "15/06/2021 10:30:05"},
        {"time stamp",
         {"c", FieldKind::TimeStamp},
         text("2021-06-15 10:30:05"),
         {"c", 5, "DATE"},
         "15/06/2021 10:30:05"},
        {"time", {"c", FieldKind::Time}, text("10:30:05"), {"c", 5, "DATE"}, "10:30:05"},
        {"date null", {"c", FieldKind::DateTime}, Null{}, {"c", 5, "DATE"}, ""},
        {"date empty", {"c", FieldKind::Date}, text(""), {"c", 5, "DATE"}, ""},
        {"blob", {"c", FieldKind::Blob}, text("iVBOR"), {"c", 3, "TEXT"}, "iVBOR"},
        {"memo", {"c", FieldKind::Memo}, text("regel"), {"c", 3, "TEXT"}, "regel"},
        {"wide memo", {"c", FieldKind::WideMemo}, text("één"), {"c", 6, "MEMO"}, "één"},
        {"wide memo null", {"c", FieldKind::WideMemo}, Null{}, {"c", 6, "MEMO"}, ""},
        {"wide memo number", {"c", FieldKind::WideMemo}, integer(12), {"c", 6, "MEMO"}, "12"},
        {"other", {"c", FieldKind::Other}, text("x"), {"c", 3, "TEXT"}, "x"},
        {"display label", {"c", FieldKind::Integer, 0, "Nummer"}, integer(3), {"Nummer", 1, "INTEGER"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTable table({c.field});
        table.appendRow({c.value});
        const std::optional<json> upload = build(table);
        ASSERT_TRUE(upload);
        EXPECT_EQ((*upload)[2], json::array({c.header}));
        EXPECT_EQ((*upload)[3], json::array({json::array({c.written})}));
    }
}

// Editstate 1 and 3 both give code 1, 2 gives 2, and 4 gives 3. Any other value or null adds no
// code, yet the row is still sent.
TEST(UploadFormat, RowCodesFromEditstate)
{
    struct Case {
        std::string name;
        std::string column;
        Value editstate;
        json codes;
        size_t headers;
    };
    const std::vector<Case> cases = {
        {"1 new", "editstate", integer(1), {1}, 1},
        {"3 new", "editstate", integer(3), {1}, 1},
        {"2 changed", "editstate", integer(2), {2}, 1},
        {"4 gives 3", "editstate", integer(4), {3}, 1},
        {"0 none", "editstate", integer(0), json::array(), 1},
        {"5 none", "editstate", integer(5), json::array(), 1},
        {"null none", "editstate", Null{}, json::array(), 1},
        // Only the exact name is the row code; another spelling is an ordinary column.
        {"EditState is a column", "EditState", integer(2), json::array(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTable table({{"x_id", FieldKind::Integer}, {c.column, FieldKind::Integer}});
        table.appendRow({integer(-1), c.editstate});
        const std::optional<json> upload = build(table);
        ASSERT_TRUE(upload);
        // One header means editstate was taken out as the row code. Two means "EditState" stayed
        // an ordinary column, because the name must match exactly.
        EXPECT_EQ((*upload)[2].size(), c.headers);
        EXPECT_EQ((*upload)[3].size(), 1u) << "the row is sent whatever its code";
        EXPECT_EQ((*upload)[4], json::array({"recstate", c.codes}));
    }
}

// A table with no rows gives no upload at all.
TEST(UploadFormat, NothingForNoRowsOrAValueThatCannotBeWritten)
{
    MemoryTable empty({{"x_id", FieldKind::Integer}});
    EXPECT_FALSE(build(empty));

    struct Case {
        std::string name;
        MemoryField field;
        Value value;
    };
    const std::vector<Case> cases = {
        {"text in an integer field", {"c", FieldKind::Integer}, text("twaalf")},
        {"text in a float field", {"c", FieldKind::Float}, text("1,5")},
        {"unreadable date", {"c", FieldKind::Date}, text("gisteren")},
        {"editstate that is no number", {"editstate", FieldKind::Integer}, text("nieuw")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTable table({{"x_id", FieldKind::Integer}, c.field});
        // The first row's nulls are written without trouble, so each failure comes from the second
        // row. One unwritable value rejects the whole upload.
        table.appendRow({integer(-1), Null{}});
        table.appendRow({integer(-2), c.value});
        EXPECT_FALSE(build(table));
    }
}

// loadFrom matches fields by name, ignoring case and column order, since "A" finds column a
// although the query lists b first. SQL NULL becomes Null, a field the query lacks throws
// DatabaseError, and a row with the wrong number of values throws Error.
TEST(MemoryTable, LoadsFieldsByNameFromAQuery)
{
    platform::Connection con(":memory:");
    con.open();
    con.execute("create table t (b text, a integer); insert into t values ('x', 1), (null, 2)");
    platform::Query q(con, "select * from t order by a");
    q.open();
    MemoryTable table({{"A", FieldKind::Integer}, {"b", FieldKind::WideMemo}});
    table.loadFrom(q);
    ASSERT_EQ(table.recordCount(), 2u);
    EXPECT_EQ(table.value(1, 0), integer(2));
    EXPECT_EQ(table.value(1, 1), Value(Null{}));

    MemoryTable missing({{"c", FieldKind::Integer}});
    EXPECT_THROW(missing.loadFrom(q), platform::DatabaseError);
    EXPECT_THROW(table.appendRow({integer(1)}), platform::Error);
}
