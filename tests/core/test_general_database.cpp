// The configuration store and the small database functions over the current profile database.
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Each test gets a fresh profile through ProfileFixture. The functions under test take no
// connection, so the tests check their effect by reading the same profile database through DbCon.
struct GeneralDatabase : ::testing::Test {
    ProfileFixture f;
    platform::Connection& db() { return f.connection->DbCon; }
    // One string per syncevents row, in id order, shaped "id:insert,update,delete" with '-' for a
    // null time. A row whose times were all cleared reads like "9:-,-,-". Comparing two such lists
    // shows exactly which rows changed.
    std::vector<std::string> syncTimes()
    {
        return column(
            db(), "select id || ':' || ifnull(eventtime_ins, '-') || ',' || ifnull(eventtime_upd, '-') || "
                  "',' || ifnull(eventtime_del, '-') from syncevents order by id");
    }
    // Every row gets all three times, so any row that an operation clears afterwards shows up as
    // '-' in syncTimes.
    void setAllSyncTimes()
    {
        f.exec(
            "update syncevents set eventtime_ins='05/17/2019 14:30:00', eventtime_upd='05/17/2019 14:31:00',"
            " eventtime_del='05/17/2019 14:32:00'");
    }
    // The recursive query counts i from 1 up to rows, and each i becomes a project with rel_id i
    // and the name 'Project i'. For example, 3 gives Project 1 to Project 3. The anchor row 1 is
    // not bounded by rows, so at least one row is always inserted.
    void fillProjects(int rows)
    {
        f.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
               std::to_string(rows) +
               ") insert into tbl_projects (rel_id, cn_lastname) select i, 'Project ' || i from n");
    }
};

} // namespace

// The cases show that the minimum is never above 0 and the maximum never below 0: "all positive"
// gives min 0, and "numbers and text" gives max 0. Empty tables, nulls and text that is not a
// number also read as 0, while digits stored as text count as numbers.
TEST_F(GeneralDatabase, MinAndMaxColumnReadTheStoredIds)
{
    struct Case {
        const char* label;
        // An empty string means the case inserts no rows at all.
        const char* values; // rows of a column without type, as SQL
        std::int64_t min, max;
    };
    const Case cases[] = {
        {"empty table", "", 0, 0},
        {"all positive", "(3),(5)", 0, 5},
        {"smallest is 0", "(0),(4)", 0, 4},
        {"local ids", "(5),(-1),(-4)", -4, 5},
        {"null", "(NULL)", 0, 0},
        {"empty text", "('')", 0, 0},
        {"not a number", "('abc')", 0, 0},
        {"numbers and text", "(-2),('abc')", -2, 0},
        {"numbers stored as text", "('-7'),('12')", -7, 12},
    };
    // The column has no declared type, so SQLite keeps each value in the kind it was inserted as.
    // This lets text and null sit beside integers.
    f.exec("create table ids (id)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptying the table first keeps rows from the previous case out of this case's result.
        f.exec("delete from ids");
        // An empty values string is skipped, because "insert ... values " with nothing after it is
        // not valid SQL.
        if (*c.values)
            f.exec(std::string("insert into ids (id) values ") + c.values);
        EXPECT_EQ(GetMinColumn("ids", "id"), c.min);
        EXPECT_EQ(GetMaxColumn("ids", "id"), c.max);
    }
}

// A missing table or column must surface as a DatabaseError rather than being read as 0.
TEST_F(GeneralDatabase, MinAndMaxColumnRaiseWhenTheStatementFails)
{
    EXPECT_THROW(GetMinColumn("no_such_table", "id"), platform::DatabaseError);
    EXPECT_THROW(GetMaxColumn("tbl_visitreport_sendque", "no_such_column"), platform::DatabaseError);
}

TEST_F(GeneralDatabase, MaxColumnOnTheProfilesDatabase)
{
    // With true as the third argument, the lookup goes to the profiles database (ProfileCon)
    // instead of the current profile's database. An empty profiles table reads as 0 there too.
    f.connection->ProfileCon.execute("delete from profiles");
    EXPECT_EQ(GetMaxColumn("profiles", "id", true), 0);
    f.connection->ProfileCon.execute("insert into profiles (id, name) values (1, 'a'), (3, 'b')");
    EXPECT_EQ(GetMaxColumn("profiles", "id", true), 3);
    // The profile database has no such table.
    EXPECT_THROW(GetMaxColumn("profiles", "id"), platform::DatabaseError);
}

// Storing an empty value keeps the row and only updates it, so the count stays 1. A NULL value
// reads as "", the same as a key that is absent.
TEST_F(GeneralDatabase, ConfigOptionIsInsertedThenUpdated)
{
    EXPECT_EQ(GetConfigOption("host"), "");
    StoreConfigOption("kantoor.example", "host");
    EXPECT_EQ(GetConfigOption("host"), "kantoor.example");
    StoreConfigOption("", "host");
    EXPECT_EQ(GetConfigOption("host"), "");
    EXPECT_EQ(scalar(db(), "select count(*) from Configurations where conf_key='host'"), 1);
    EXPECT_EQ(GetConfigOption("appName"), "Bezoekverslagen");
    f.exec("insert into Configurations (conf_key, conf_value) values ('leeg', NULL)");
    EXPECT_EQ(GetConfigOption("leeg"), "");
}

// An existing key is updated rather than inserted again, and every duplicate row of that key is
// changed.
TEST_F(GeneralDatabase, StoreConfigOptionUpdatesEveryRowOfAKey)
{
    f.exec("insert into Configurations (conf_key, conf_value) values ('port', '1'), ('port', '2')");
    StoreConfigOption("8096", "port");
    EXPECT_EQ(column(db(), "select conf_value from Configurations where conf_key='port'"),
              (std::vector<std::string>{"8096", "8096"}));
}

// The keys hold quotes, a statement and an SQL comment; each is read back exactly and adds one
// row. "conf_key" would match every row if it were read as an identifier, so its first read must
// give "".
TEST_F(GeneralDatabase, ConfigKeysAreValuesNotSql)
{
    const auto rowsBefore = scalar(db(), "select count(*) from Configurations");
    const std::string keys[] = {
        "sleutel \"met\" quotes",
        "x\" or \"1\"=\"1",
        "'; delete from Configurations; --",
        "conf_key",
    };
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(GetConfigOption(key), "");
        StoreConfigOption("waarde " + key, key);
        EXPECT_EQ(GetConfigOption(key), "waarde " + key);
    }
    EXPECT_EQ(scalar(db(), "select count(*) from Configurations"), rowsBefore + 4);
    EXPECT_EQ(GetConfigOption("appName"), "Bezoekverslagen");
}

// Options live in each profile's own database, so after switching profiles the option stored
// earlier is not visible.
TEST_F(GeneralDatabase, ConfigOptionsBelongToTheCurrentProfile)
{
    StoreConfigOption("17", "mobiledeviceid");
    makeProfileDatabase(f.dataPath("Ander2021.sqlite3"));
    const int other = f.connection->AddProfile("Ander2021.sqlite3", "Ander", 2021, "red");
    f.connection->SetProfile(f.connection->GetProfileById(other));
    EXPECT_EQ(GetConfigOption("mobiledeviceid"), "");
}

// A missing Configurations table raises rather than giving "".
TEST_F(GeneralDatabase, ConfigOptionWithoutConfigurationsTableRaises)
{
    f.exec("drop table Configurations");
    EXPECT_THROW(GetConfigOption("host"), platform::DatabaseError);
}

// Only a stored enabled value that reads as true counts. Both 0 and 'x' read false, and so does id
// 99, which has no row.
TEST_F(GeneralDatabase, HomeScreenSwitches)
{
    f.exec("update tbl_homescreen_settings set enabled=0 where id=4");
    f.exec("update tbl_homescreen_settings set enabled='x' where id=5");
    struct Case {
        int id;
        bool enabled;
    };
    for (const Case& c : {Case{1, true}, Case{4, false}, Case{5, false}, Case{99, false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CheckHomeScreenSettingEnabled(c.id), c.enabled);
    }
    ChangeHomescreenSetting(4, 1);
    ChangeHomescreenSetting(1, 0);
    EXPECT_TRUE(CheckHomeScreenSettingEnabled(4));
    EXPECT_FALSE(CheckHomeScreenSettingEnabled(1));

    // The fixture has five settings, and the query returns them sorted by description.
    auto qry = LoadHomescreenSettings();
    std::vector<std::string> descriptions;
    for (; !qry->eof(); qry->next())
        descriptions.push_back(qry->field("description").asString());
    EXPECT_TRUE(std::is_sorted(descriptions.begin(), descriptions.end()));
    EXPECT_EQ(descriptions.size(), 5u);
}

TEST_F(GeneralDatabase, CountRecords)
{
    EXPECT_EQ(CountRecords("tbl_projects"), 0);
    fillProjects(3);
    EXPECT_EQ(CountRecords("tbl_projects"), 3);
}

TEST_F(GeneralDatabase, DeleteSyncEventDataEmptiesTheTableAndClearsItsTimes)
{
    fillProjects(100);
    setAllSyncTimes();
    auto expected = syncTimes();
    // Index 8 is id 9, because the fixture's ids run from 1 in order. Only that row should lose
    // its times.
    expected[8] = "9:-,-,-"; // syncevents row 9 is tbl_projects

    DeleteSyncEventData(9, "tbl_projects");
    EXPECT_EQ(CountRecords("tbl_projects"), 0);
    EXPECT_EQ(syncTimes(), expected);
}

// Each bad table name must throw before anything changes: a missing table, a second statement
// appended to the name, and a stray quote. The rows of the table and all the sync times must stay
// as they were.
TEST_F(GeneralDatabase, DeleteSyncEventDataChangesNothingWhenItFails)
{
    fillProjects(100);
    setAllSyncTimes();
    const auto times = syncTimes();
    const std::string tables[] = {"no_such_table", "tbl_projects; delete from syncevents", "tbl_projects\""};
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        EXPECT_THROW(DeleteSyncEventData(9, table), platform::Error);
        EXPECT_EQ(CountRecords("tbl_projects"), 100);
        EXPECT_EQ(syncTimes(), times);
    }
    {
        SCOPED_TRACE("failing update of the times");
        // The trigger makes the update of the times fail. The projects still being there shows the
        // delete was undone, and inTransaction shows no transaction was left open.
        f.exec("create trigger keep_times before update on syncevents begin "
               "select raise(abort, 'tijden vast'); end");
        EXPECT_THROW(DeleteSyncEventData(9, "tbl_projects"), platform::Error);
        EXPECT_EQ(CountRecords("tbl_projects"), 100);
        EXPECT_EQ(syncTimes(), times);
        EXPECT_FALSE(db().inTransaction());
    }
}

// The value comes from the row with id 1, not from the latest time: row 2 holds a later time, yet
// row 1's time is returned. No rows, or a null time, gives "".
TEST_F(GeneralDatabase, LastSyncIsTheInsertTimeOfTheFirstSyncEvent)
{
    EXPECT_EQ(GetLastSync(), ""); // never synchronised: null
    f.exec("update syncevents set eventtime_ins='05/17/2019 14:30:00' where id=1");
    f.exec("update syncevents set eventtime_ins='06/01/2020 08:00:00' where id=2");
    EXPECT_EQ(GetLastSync(), "05/17/2019 14:30:00");
    f.exec("delete from syncevents");
    EXPECT_EQ(GetLastSync(), "");
}

TEST_F(GeneralDatabase, LoadSyncEventsIsOrderedByDataset)
{
    auto qry = LoadSyncEvents();
    std::vector<std::string> datasets;
    for (; !qry->eof(); qry->next())
        datasets.push_back(qry->field("dataset").asString());
    // The fixture has 12 sync events, and they come back sorted by dataset.
    EXPECT_EQ(datasets.size(), 12u);
    EXPECT_TRUE(std::is_sorted(datasets.begin(), datasets.end()));
}
