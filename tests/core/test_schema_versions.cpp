// Schema versions of the profiles database (target 2) and of profile databases (target 0).
#include "core/data/dm_DatabaseConnection.h"
#include "core/platform/Errors.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

using namespace testing_support;

namespace {

// Column layout of the version table, so that a test can create the table with rows of its own
// before the connection module opens the file; insertVersions begins its script with it.
const char* kVersionTable = "CREATE TABLE tbl_databaseVersion (vs_id INTEGER PRIMARY KEY, vs_number INTEGER, "
                            "vs_name TEXT, vs_appVersion TEXT);";

// Joins each version row's number, name and app version with '|' and orders by number, so a whole
// table compares as one vector, such as "2|profiel style update|1.0".
const char* kVersionRows =
    "select vs_number || '|' || vs_name || '|' || vs_appVersion from tbl_databaseVersion "
    "order by vs_number";

// Numbers only, as text because column returns strings; the ordering makes a check such as {"0",
// "3"} independent of insertion order.
std::vector<std::string> versionNumbers(platform::Connection& con)
{
    return column(con, "select vs_number from tbl_databaseVersion order by vs_number");
}

// A version table with a row for each number, as another program version may have left it.
std::string insertVersions(std::initializer_list<int> numbers)
{
    // The script creates the table first, so an empty list still leaves an empty version table.
    std::string sql = kVersionTable;
    // Each number adds one INSERT with the name 'stap' and app version '9.9'; {0, 3} gives the
    // CREATE plus two INSERTs.
    for (int n : numbers)
        sql += "INSERT INTO tbl_databaseVersion (vs_number, vs_name, vs_appVersion) VALUES (" +
               std::to_string(n) + ", 'stap', '9.9');";
    return sql;
}

} // namespace

// The installed script leaves no version rows, so opening runs steps 1 and 2 and records 0 to 2;
// the second open must leave the file byte for byte as it was.
TEST(ProfilesSchema, FreshDatabaseReachesVersion2AndReopeningWritesNothing)
{
    ConnectionFixture f;
    f.writeProfilesDatabase(
        installedSql("profiles.sql") +
        "INSERT INTO profiles VALUES (1, 'Anna', 'a.sqlite3', NULL), (2, 'Bert', 'b.sqlite3', 2019);");
    // Opening is what runs the upgrade; the checks below read its effects.
    f.connection->OpenProfileDB();
    platform::Connection& con = f.connection->ProfileCon;

    EXPECT_EQ(column(con, kVersionRows),
              (std::vector<std::string>{"0|Version tabel update|1.0", "1|HX version update|1.0",
                                        "2|profiel style update|1.0"}));
    EXPECT_TRUE(con.tableExists("tbl_hx_version_compatibilty_check"));
    // Step 2 adds a style column and gives each existing row "red".
    EXPECT_EQ(column(con, "select style from profiles order by id"),
              (std::vector<std::string>{"red", "red"}));
    // The NULL year of row 1 becomes 2016 while row 2 keeps 2019, and the compatibility table
    // exists, both from step 1.
    EXPECT_EQ(column(con, "select year from profiles order by id"),
              (std::vector<std::string>{"2016", "2019"}));
    EXPECT_EQ(f.connection->Profiles().front()->Style(), "red");
    EXPECT_EQ(f.services.activity.messages,
              (std::vector<std::string>{"Profiel Database updaten naar versie 1",
                                        "Profiel Database updaten naar versie 2"}));
    // The hidden count equals the two step messages.
    EXPECT_EQ(f.services.activity.hidden, 2);

    // Resetting closes the first connection, so the file is read and opened again with no other
    // connection on it.
    f.connection.reset();
    const std::string before = readFile(f.dataPath("profiles.sqlite3"));
    TdmDatabaseConnection again;
    again.OpenProfileDB();
    EXPECT_EQ(versionNumbers(again.ProfileCon), (std::vector<std::string>{"0", "1", "2"}));
    again.ProfileCon.close();
    // Equal bytes show that a database already at version 2 gets no write on open, not even a
    // version row.
    EXPECT_EQ(readFile(f.dataPath("profiles.sqlite3")), before);
    // Still two messages: the second open runs no step.
    EXPECT_EQ(f.services.activity.messages.size(), 2u);
}

// A version 3 row above the target 2 is left in place and neither step 1 nor step 2 runs, yet the
// profiles still load.
TEST(ProfilesSchema, AVersionAboveTheTargetIsKeptAndNoStepRuns)
{
    ConnectionFixture f;
    f.writeProfilesDatabase(installedSql("profiles.sql") + insertVersions({0, 3}) +
                            "INSERT INTO profiles VALUES (1, 'Anna', 'a.sqlite3', NULL);");
    f.connection->OpenProfileDB();
    platform::Connection& con = f.connection->ProfileCon;
    EXPECT_EQ(versionNumbers(con), (std::vector<std::string>{"0", "3"}));
    EXPECT_FALSE(con.tableExists("tbl_hx_version_compatibilty_check"));
    // Exactly the four installed columns: step 2's style column is not added.
    EXPECT_EQ(con.columnNames("profiles"), (std::vector<std::string>{"id", "name", "databasename", "year"}));
    ASSERT_EQ(f.connection->Profiles().size(), 1u);
    // Without a style column the profile's style reads as empty text.
    EXPECT_EQ(f.connection->Profiles().front()->Style(), "");
}

TEST(ProfilesSchema, AFailingStepStopsTheUpgradeAndKeepsTheStepsBeforeIt)
{
    // Each case gives the setup script, the start of the expected error, text the error must
    // contain, the version numbers left in the file and whether step 1's table remains.
    struct Case {
        const char* label;
        std::string setup;
        const char* prefix;
        const char* cause;
        std::vector<std::string> versions;
        bool step1Kept;
    };
    // Case 1: style already exists, so step 2 fails after step 1 has been recorded (versions 0 and
    // 1). Case 2: a trigger refuses the row for version 1, so only 0 remains and step 1's table is
    // not left behind.
    const Case cases[] = {
        {"style column already present",
         "CREATE TABLE profiles (id INTEGER PRIMARY KEY, name TEXT, databasename TEXT, year INTEGER, style "
         "TEXT);"
         "INSERT INTO profiles VALUES (1, 'Anna', 'a.sqlite3', NULL, NULL);",
         "Error updaten versie 2! ",
         "duplicate column name: style",
         {"0", "1"},
         true},
        {"step row refused",
         installedSql("profiles.sql") + insertVersions({0}) +
             "CREATE TRIGGER refuse BEFORE INSERT ON tbl_databaseVersion WHEN NEW.vs_number = 1 "
             "BEGIN SELECT RAISE(ABORT, 'rij geweigerd'); END;",
         "Error updaten versie 1! Error inserten new databaseVersion ",
         "rij geweigerd",
         {"0"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConnectionFixture f;
        f.writeProfilesDatabase(c.setup);
        std::string message;
        try {
            f.connection->OpenProfileDB();
            // Reached only when OpenProfileDB returns without throwing.
            ADD_FAILURE() << "no error raised";
        } catch (const platform::Error& e) {
            message = e.what();
        }
        // rfind with position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
        EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        // A failed upgrade leaves the connection closed.
        EXPECT_FALSE(f.connection->ProfileCon.connected());
        // Every message shown is hidden again, failure or not.
        EXPECT_EQ(f.services.activity.hidden, static_cast<int>(f.services.activity.messages.size()));

        // Look at the file without the connection module, which would run the check again.
        platform::Connection plain(f.dataPath("profiles.sqlite3"));
        EXPECT_EQ(versionNumbers(plain), c.versions);
        EXPECT_EQ(plain.tableExists("tbl_hx_version_compatibilty_check"), c.step1Kept);
        // Step 1's year change (NULL to 2016) survives the failure of step 2.
        if (c.step1Kept) {
            EXPECT_EQ(column(plain, "select year from profiles"), (std::vector<std::string>{"2016"}));
        }
    }
}

// A profile database's target is 0: only the version table's row 0 is added, no step message
// appears and a second open writes nothing.
TEST(ProfileDatabaseSchema, GetsOnlyItsVersionTableAtVersion0AndReopeningWritesNothing)
{
    ProfileFixture f; // its database comes from the template, which has no version table
    EXPECT_EQ(column(f.connection->DbCon, kVersionRows),
              (std::vector<std::string>{"0|Version tabel update|1.0"}));
    // A message must not start with "Database updaten", the prefix of a step on a profile
    // database.
    for (const std::string& m : f.services.activity.messages)
        EXPECT_NE(m.rfind("Database updaten", 0), 0u) << "no step runs on a profile database, got " << m;

    // Closed so the file is read while no connection holds it.
    f.connection->DbCon.close();
    const std::string before = readFile(f.dataPath("Test2021.sqlite3"));
    // Selecting the current profile again opens its database again, and with it the version check.
    f.connection->SetProfile(f.connection->Profile());
    f.connection->DbCon.close();
    EXPECT_EQ(readFile(f.dataPath("Test2021.sqlite3")), before);
}

TEST(ProfileDatabaseSchema, StepRowsAboveVersion0AreRemoved)
{
    // Rows 0, 1 and 3 are seeded; after the switch only 0 remains, since everything above target 0
    // is removed.
    ProfileFixture f(false);
    const std::string path = f.dataPath("Oud2021.sqlite3");
    makeProfileDatabase(path);
    platform::runScript(path, insertVersions({0, 1, 3}));
    // AddProfile returns the new profile's id, used to look the profile up for the switch.
    const int id = f.connection->AddProfile("Oud2021.sqlite3", "Oud", 2021, "red");

    f.connection->SetProfile(f.connection->GetProfileById(id));
    EXPECT_EQ(versionNumbers(f.connection->DbCon), (std::vector<std::string>{"0"}));
}

// A view named like the version table makes creating the table fail, and SetProfile raises an
// error starting with "Error selecting profile" followed by the step-0 error.
TEST(ProfileDatabaseSchema, AVersionTableThatCannotBeMadeFailsTheProfileSwitch)
{
    ProfileFixture f(false);
    const std::string path = f.dataPath("Vreemd2021.sqlite3");
    makeProfileDatabase(path);
    // Something that is no table already carries the version table's name.
    platform::runScript(path, "CREATE VIEW tbl_databaseVersion AS SELECT 1 AS x;");
    const int id = f.connection->AddProfile("Vreemd2021.sqlite3", "Vreemd", 2021, "red");

    try {
        f.connection->SetProfile(f.connection->GetProfileById(id));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error selecting profile Error updaten versie 0! ", 0), 0u)
            << e.what();
    }
}
