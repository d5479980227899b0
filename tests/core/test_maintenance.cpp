// The maintenance functions behind the service code: the code itself, the query generator that deletes
// chosen rows of any table, and emptying the synchronised tables.
#include "core/admin/QueryGenerator.h"
#include "core/admin/ServiceCode.h"
#include "core/admin/SyncTableMaintenance.h"
#include "core/data/un_GeneralMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A moment on a fixed day at the given hour and minute, with zero seconds; the service code test
// varies only this time of day.
platform::DateTime at(int hour, int minute)
{
    return platform::DateTime::fromParts({2021, 6, 16, hour, minute, 0, 0});
}

// Each test gets a fresh profile database from ProfileFixture, and db() reaches its connection.
struct Maintenance : ::testing::Test {
    ProfileFixture f;
    platform::Connection& db() { return f.connection->DbCon; }
};

// The rows of a query-generator table: id and the value under test, in a column without type so that
// every storage class can be held.
const char* const kValuesTable = R"(
create table "Odd ""T"" table" (id integer primary key, name, code text);
insert into "Odd ""T"" table" (id, name, code) values
  (1, 'O''Brien', 'a'), (2, 'say "hi"', 'b'), (3, 'code', 'c'), (4, NULL, 'd'), (5, 5, 'e'),
  (6, '5', 'f'), (7, 2.5, 'g'), (8, x'00ff', 'h'), (9, 'O''Brien', 'i'), (10, 'code', NULL);
)";
// The same table name unquoted. It holds a double quote and spaces, which the generator must quote
// itself, while the SQL in kValuesTable doubles the inner quote.
const char* const kOdd = "Odd \"T\" table";

// Labels a stored value by its variant alternative: index 0 is null, 1 is an integer, 2 is a real,
// and any other index holds bytes, which the blob flag marks as blob or text. The byte length in
// the label keeps labels distinct even when contents print alike.
std::string describe(const TStoredValue& v)
{
    switch (v.value.index()) {
    case 0:
        return "null";
    case 1:
        return "int " + v.text();
    case 2:
        return "real " + v.text();
    default:
        return (v.blob ? "blob " : "text ") + std::to_string(v.text().size()) + " " + v.text();
    }
}

} // namespace

// The code depends on the clock, so a code made at 9:59 differs from one made at 10:30. Only the
// 10:30 code is accepted, and only when typed exactly, with no added space or digit.
TEST(ServiceCode, OnlyThisHoursCodeAsTypedIsAccepted)
{
    FakeServices services;
    services.clock.current = at(9, 59);
    const std::string previousHour = std::to_string(CreateMultiplySecurityId());
    services.clock.current = at(10, 30);
    const std::string code = std::to_string(CreateMultiplySecurityId());
    // Without this check, the previous-hour case would be the same string as the accepted one and
    // would prove nothing.
    ASSERT_NE(code, previousHour);
    struct Case {
        std::string typed;
        bool accepted;
    };
    const Case cases[] = {
        {code, true}, {previousHour, false}, {" " + code, false}, {code + " ", false},
        {"", false},  {"0" + code, false},   {code + "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.typed + "'");
        EXPECT_EQ(serviceCodeAccepted(c.typed), c.accepted);
    }
}

// tables() lists every table in sorted order, including syncevents. columns() keeps the declared
// column order, and values() gives each distinct stored value once.
TEST_F(Maintenance, TheGeneratorOffersTablesColumnsAndDistinctValuesInOrder)
{
    f.exec(kValuesTable);
    TQueryGenerator gen(db());
    const auto tables = gen.tables();
    EXPECT_TRUE(std::is_sorted(tables.begin(), tables.end()));
    EXPECT_NE(std::find(tables.begin(), tables.end(), kOdd), tables.end());
    EXPECT_NE(std::find(tables.begin(), tables.end(), "syncevents"), tables.end());
    EXPECT_THAT(gen.columns(kOdd), ElementsAre("id", "name", "code"));

    std::vector<std::string> values;
    for (const TStoredValue& v : gen.values(kOdd, "name"))
        values.push_back(describe(v));
    // Ascending in the database's order: null, numbers, texts, blobs; 5 and '5' are different values.
    EXPECT_THAT(values, ElementsAre("null", "real 2.5", "int 5", "text 1 5", "text 7 O'Brien", "text 4 code",
                                    "text 8 say \"hi\"", "blob 2 " + std::string("\0\xff", 2)));
}

// For each kind of value, deleteRows removes only the rows holding exactly that value in that
// storage class and returns their count. The kinds include texts with quotes, a text equal to a
// column name, null, numbers and a blob.
TEST_F(Maintenance, DeletingAValueRemovesExactlyTheRowsThatHoldIt)
{
    struct Case {
        const char* label;
        std::string value; // as describe() shows it
        std::vector<std::string> remaining;
    };
    const Case cases[] = {
        {"a text with a single quote", "text 7 O'Brien", {"2", "3", "4", "5", "6", "7", "8", "10"}},
        {"a text with double quotes", "text 8 say \"hi\"", {"1", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"a text equal to a column name", "text 4 code", {"1", "2", "4", "5", "6", "7", "8", "9"}},
        {"null", "null", {"1", "2", "3", "5", "6", "7", "8", "9", "10"}},
        {"an integer", "int 5", {"1", "2", "3", "4", "6", "7", "8", "9", "10"}},
        {"a number as text", "text 1 5", {"1", "2", "3", "4", "5", "7", "8", "9", "10"}},
        {"a real", "real 2.5", {"1", "2", "3", "4", "5", "6", "8", "9", "10"}},
        {"a blob", "blob 2 " + std::string("\0\xff", 2), {"1", "2", "3", "4", "5", "6", "7", "9", "10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Deleting changes the table, so each case recreates it from kValuesTable.
        f.exec(std::string("drop table if exists \"Odd \"\"T\"\" table\";") + kValuesTable);
        TQueryGenerator gen(db());
        // The generator accepts a table and a column only after offering them, so tables() and
        // columns() must run before values().
        gen.tables();
        gen.columns(kOdd);
        const auto values = gen.values(kOdd, "name");
        const auto chosen = std::find_if(values.begin(), values.end(),
                                         [&](const TStoredValue& v) { return describe(v) == c.value; });
        ASSERT_NE(chosen, values.end());
        const int deleted = gen.deleteRows(kOdd, "name", *chosen);
        EXPECT_EQ(column(db(), "select id from \"Odd \"\"T\"\" table\" order by id"), c.remaining);
        // kValuesTable holds ten rows, so the count returned is ten minus the rows left. "O'Brien"
        // occurs in two rows, so deleting it returns 2.
        EXPECT_EQ(deleted, 10 - static_cast<int>(c.remaining.size()));
        // The value is gone from the list offered afterwards.
        for (const TStoredValue& v : gen.values(kOdd, "name"))
            EXPECT_NE(describe(v), c.value);
    }
}

// Names are checked against exactly what tables() and columns() returned. A different spelling or
// case, a table whose columns were never requested, or a piece of SQL makes both values() and
// deleteRows() throw DatabaseError and changes no row.
TEST_F(Maintenance, TheGeneratorAcceptsOnlyTheNamesItOffered)
{
    f.exec(kValuesTable);
    const std::int64_t syncRows = scalar(db(), "select count(*) from syncevents");
    TQueryGenerator gen(db());
    // A value for deleteRows; each call throws on its names before this value matters.
    const TStoredValue anything{platform::Value(std::string("x")), false};
    // Nothing offered yet.
    EXPECT_THROW(gen.columns(kOdd), platform::DatabaseError);
    gen.tables();
    EXPECT_THROW(gen.values(kOdd, "name"), platform::DatabaseError);
    gen.columns(kOdd);
    struct Case {
        const char* table;
        const char* column;
    };
    const Case cases[] = {
        {"tbl_projects", "rel_id"},               // a table whose columns were not asked for
        {"odd \"t\" table", "name"},              // another spelling of an offered table
        {kOdd, "NAME"},                           // another spelling of an offered column
        {kOdd, "name = name or 1=1 --"},          // a statement for a column
        {"x; drop table syncevents; --", "name"}, // a statement for a table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " / " + c.column);
        EXPECT_THROW(gen.values(c.table, c.column), platform::DatabaseError);
        EXPECT_THROW(gen.deleteRows(c.table, c.column, anything), platform::DatabaseError);
    }
    // Neither the test table nor syncevents lost a row to the refused calls.
    EXPECT_EQ(scalar(db(), "select count(*) from \"Odd \"\"T\"\" table\""), 10);
    EXPECT_EQ(scalar(db(), "select count(*) from syncevents"), syncRows);
}

TEST_F(Maintenance, SyncTablesAreListedByTableName)
{
    // loadSyncTables reads syncevents from the fixture's database, and its order and datasets
    // match a direct query sorted by dataset.
    const auto rows = loadSyncTables();
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> names;
    for (const TSyncTable& r : rows)
        names.push_back(r.dataset);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names, column(db(), "select dataset from syncevents order by dataset"));
}

TEST_F(Maintenance, AnUnreadableSyncEventsTableIsReportedAsTheListsError)
{
    // Clearing the translations leaves the error text untranslated: the list's own message,
    // followed by the database's error.
    resettranslationstrings();
    f.exec("drop table syncevents");
    try {
        loadSyncTables();
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_THAT(e.what(), StartsWith("Error maken datalijst no such table"));
    }
}

TEST_F(Maintenance, EmptyingSyncTablesEmptiesExactlyTheTickedOnesAndClearsTheirTimes)
{
    // Event times are set on every syncevents row, so clearing them shows up only where the table
    // was ticked.
    f.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project');"
           "insert into tbl_answers (ans_id) values (1), (2);"
           "insert into tbl_app_document_kinds (adk_id, adk_description) values (7, 'Onderhoud');"
           "update syncevents set eventtime_ins='2021-06-01 10:00:00', eventtime_upd='2021-06-01 10:00:00', "
           "eventtime_del='2021-06-01 10:00:00'");
    const auto rows = loadSyncTables();
    std::vector<TSyncTable> ticked;
    for (const TSyncTable& r : rows)
        if (r.dataset == "tbl_relation_kinds" || r.dataset == "tbl_answers")
            ticked.push_back(r);
    ASSERT_EQ(ticked.size(), 2u);
    // Only the two ticked tables are emptied, and only their syncevents rows get all three event
    // times set back to null; tbl_app_document_kinds keeps its row.
    emptySyncTables(ticked);
    EXPECT_EQ(scalar(db(), "select count(*) from tbl_relation_kinds"), 0);
    EXPECT_EQ(scalar(db(), "select count(*) from tbl_answers"), 0);
    EXPECT_EQ(scalar(db(), "select count(*) from tbl_app_document_kinds"), 1);
    EXPECT_THAT(column(db(),
                       "select dataset from syncevents where eventtime_ins is null and eventtime_upd is "
                       "null and eventtime_del is null order by dataset"),
                ElementsAre("tbl_answers", "tbl_relation_kinds"));
}

// Each TSyncTable must carry the dataset that its id has in syncevents. When one does not,
// emptySyncTables throws at that entry, leaving the entries before it emptied and those after it
// untouched, and no table outside syncevents is emptied.
TEST_F(Maintenance, ARowWhoseNameIsNotItsSyncEventEmptiesNothingAndStopsTheRest)
{
    f.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project');"
           "insert into tbl_answers (ans_id) values (1);"
           "insert into tbl_app_document_kinds (adk_id, adk_description) values (7, 'Onderhoud');"
           "create table notes (n); insert into notes values (1);");
    const auto rows = loadSyncTables();
    auto idOf = [&](const std::string& name) {
        for (const TSyncTable& r : rows)
            if (r.dataset == name)
                return r.id;
        throw std::runtime_error("no row " + name);
    };
    struct Case {
        const char* label;
        TSyncTable bad;
    };
    const Case cases[] = {
        {"a table that is not synchronised", {idOf("tbl_answers"), "notes"}},
        {"a translated name", {idOf("tbl_app_document_kinds"), "Documentsoorten"}},
        {"an unknown id", {9999, "tbl_app_document_kinds"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // The bad entry stands in the middle, so one valid entry runs before it and one after
            // it.
            emptySyncTables({{idOf("tbl_relation_kinds"), "tbl_relation_kinds"},
                             c.bad,
                             {idOf("tbl_answers"), "tbl_answers"}});
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_THAT(e.what(), StartsWith("Error verwijderen data"));
        }
        // The table before the failure stays emptied; the ones after it are untouched.
        EXPECT_EQ(scalar(db(), "select count(*) from tbl_relation_kinds"), 0);
        EXPECT_EQ(scalar(db(), "select count(*) from tbl_answers"), 1);
        EXPECT_EQ(scalar(db(), "select count(*) from tbl_app_document_kinds"), 1);
        EXPECT_EQ(scalar(db(), "select count(*) from notes"), 1);
    }
}

// The cases agree with 132 plus 30 per row, raised to at least 313 and capped at the client height
// minus 24. For example, 7 rows give 342, and 6 rows give 312, raised to 313. The cap wins over
// the minimum: 0 rows in 300 give 276, and 10 rows in 400 give 432, capped to 376.
TEST(MaintenancePanel, HeightGrowsWithTheRowsBetweenItsBounds)
{
    struct Case {
        int rows, clientHeight, height;
    };
    const Case cases[] = {
        {10, 600, 432}, {2, 600, 313}, {20, 600, 576}, {0, 600, 313},
        {6, 600, 313},  {7, 600, 342}, {0, 300, 276},  {10, 400, 376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows in " + std::to_string(c.clientHeight));
        EXPECT_EQ(maintenancePanelHeight(c.rows, c.clientHeight), c.height);
    }
}
