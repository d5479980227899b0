// The tool with which the build installs the databases beside the executable.
#include "core/platform/Database.h"
#include "support/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using testing_support::TempDir;

namespace {

// Runs the tool built at MAKEDB_EXE through the shell with its error output discarded, and returns
// system's status, where 0 means success.
int makedb(const std::string& args)
{
    return std::system((std::string(MAKEDB_EXE) + " " + args + " 2>/dev/null").c_str());
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The names in the profiles table, sorted, so a test can tell which rows survived.
std::vector<std::string> names(const std::string& dbPath)
{
    platform::Connection con(dbPath);
    platform::Query q(con, "select name from profiles order by name");
    q.open();
    std::vector<std::string> out;
    for (; !q.eof(); q.next())
        out.push_back(q.field("name").asString());
    return out;
}

// Each test works in a fresh folder, with a script that makes an empty profiles table.
struct InstalledDatabases : ::testing::Test {
    TempDir dir;
    std::string db = dir.file("profiles.sqlite3");
    std::string sql = dir.file("profiles.sql");
    void SetUp() override { writeText(sql, "create table profiles (id integer primary key, name text);"); }
};

} // namespace

// With --keep-existing, an existing database is left as it is even when the script changed, so the
// user's row survives.
TEST_F(InstalledDatabases, ARebuildKeepsTheUsersProfilesDatabase)
{
    ASSERT_EQ(makedb("--keep-existing " + db + " " + sql), 0);
    platform::Connection(db).execute("insert into profiles (id, name) values (1, 'Noord')");
    // The SQL changed since: the next build runs the tool again.
    writeText(sql, "create table profiles (id integer primary key, name text, style text);");
    ASSERT_EQ(makedb("--keep-existing " + db + " " + sql), 0);
    EXPECT_EQ(names(db), std::vector<std::string>{"Noord"});
}

// With --keep-existing and no file yet, the tool makes the database from the script.
TEST_F(InstalledDatabases, AMissingProfilesDatabaseIsMade)
{
    ASSERT_EQ(makedb("--keep-existing " + db + " " + sql), 0);
    EXPECT_TRUE(names(db).empty());
}

// Without the flag, the target is rebuilt from the script, so the script's row replaces whatever
// was there.
TEST_F(InstalledDatabases, TheTemplateIsRefreshed)
{
    ASSERT_EQ(makedb(db + " " + sql), 0);
    writeText(sql, "create table profiles (id integer primary key, name text); "
                   "insert into profiles values (1, 'Sjabloon');");
    ASSERT_EQ(makedb(db + " " + sql), 0);
    EXPECT_EQ(names(db), std::vector<std::string>{"Sjabloon"});
}

// A failing script gives a nonzero status and leaves the existing row in place. No file with
// ".new-" in its name may stay behind in the folder.
TEST_F(InstalledDatabases, AFailingScriptLeavesTheInstalledFileAlone)
{
    const std::string target = dir.file("default.sqlite3");
    ASSERT_EQ(makedb(target + " " + sql), 0);
    platform::Connection(target).execute("insert into profiles (id, name) values (1, 'Bestaand')");
    writeText(dir.file("broken.sql"), "create table x (id integer); this is no sql;");
    EXPECT_NE(makedb(target + " " + dir.file("broken.sql")), 0);
    EXPECT_EQ(names(target), std::vector<std::string>{"Bestaand"});
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".new-"), std::string::npos) << "left behind: " << entry.path();
}
