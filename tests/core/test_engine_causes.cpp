// Failures of the database engine as the user reads them: the cause in the program's words, with what
// to do, and the engine's own text after it for support. Each failure is made as it happens: a full disk,
// another connection that writes, a file that is no database or that a crash damaged, a database opened
// read-only, a Data folder on a full file system whose log index cannot grow.
#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "core/platform/EngineFailure.h"
#include "core/platform/Errors.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/FullFileSystem.h"
#include "support/GlobalScope.h"

#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace testing_support;
using ::testing::EndsWith;

namespace {

const std::string kFull = "De schijf is vol; maak ruimte vrij en probeer het opnieuw";
const std::string kInUse =
    "De database is in gebruik door een ander programma of een andere verbinding; probeer het opnieuw";

// The text of the DatabaseError that the work raises.
std::string failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const platform::DatabaseError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error raised";
    return {};
}

// A database with one table of one row.
void makeDatabase(const std::string& path)
{
    platform::runScript(path, "create table t (id integer primary key, name text);"
                              "insert into t values (1, 'een');");
}

// The words of the program away while it lives, as in the office server.
class NoWords {
public:
    NoWords() : m_before(platform::setEngineCauseWords(nullptr)) {}
    ~NoWords() { platform::setEngineCauseWords(m_before); }
    NoWords(const NoWords&) = delete;
    NoWords& operator=(const NoWords&) = delete;

private:
    platform::EngineCauseWords m_before;
};

} // namespace

TEST(EngineFailures, ACauseTheUserCanActOnIsSaidInDutchBeforeTheEnginesText)
{
    const TempDir dir;
    const std::string path = dir.file("p.sqlite3");
    makeDatabase(path);
    writeGarbage(dir.file("garbage.sqlite3"));
    // A disk that damaged the file: a page of the table is overwritten.
    makeDatabase(dir.file("damaged.sqlite3"));
    {
        platform::Connection grow(dir.file("damaged.sqlite3"));
        grow.execute("insert into t (name) select printf('%.500c', 'x') from t, t t2, t t3");
        grow.execute("insert into t (name) select name from t");
    }
    {
        std::fstream damaged(dir.file("damaged.sqlite3"), std::ios::in | std::ios::out | std::ios::binary);
        damaged.seekp(4096 + 16);
        const std::string half(4096, '\x7f');
        damaged.write(half.data(), static_cast<std::streamsize>(half.size()));
    }
    struct Case {
        const char* name;
        std::function<void()> work;
        std::string ending; // of the message
    };
    platform::Connection con(path);
    std::optional<FullDisk> disk;
    std::optional<WriteLock> lock;
    const Case cases[] = {
        {"the disk is full",
         [&] {
             disk.emplace(dir.path(), 0);
             platform::Connection full(path);
             full.execute("insert into t (name) select printf('%.5000c', 'x')");
         },
         kFull + " (database or disk is full)"},
        {"another connection writes",
         [&] {
             lock.emplace(con);
             con.execute("insert into t (name) values ('twee')");
         },
         kInUse + " (database is locked)"},
        {"a file that is no database",
         [&] { platform::Connection(dir.file("garbage.sqlite3")).execute("select * from sqlite_master"); },
         "Het bestand is geen database (file is not a database)"},
        {"a damaged database",
         [&] {
             platform::Connection damaged(dir.file("damaged.sqlite3"));
             platform::Query q(damaged, "select sum(length(name)) from t");
             q.open();
         },
         "Het databasebestand is beschadigd (database disk image is malformed)"},
        {"a database opened read-only",
         [&] {
             platform::Connection reader(path);
             reader.setReadOnly(true);
             reader.execute("delete from t");
         },
         "De database kan niet worden beschreven (attempt to write a readonly database)"},
        {"a folder that is gone", [&] { platform::Connection(dir.file("weg/p.sqlite3")).open(); },
         "Het databasebestand kan niet worden geopend (unable to open database file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(failureOf(c.work), EndsWith(c.ending));
        disk.reset();
        lock.reset();
    }
}

TEST(EngineFailures, TheCauseIsInTheUsersLanguageAndOnlyWhereTheUserCanActOnIt)
{
    const TempDir dir;
    const std::string path = dir.file("p.sqlite3");
    makeDatabase(path);
    platform::Connection con(path);
    const auto fullDisk = [&] {
        const FullDisk disk(dir.path(), 0);
        platform::Connection full(path);
        full.execute("insert into t (name) select printf('%.5000c', 'x')");
    };
    TdmLanguage dutch("nl"), french("fr");
    struct Case {
        const char* name;
        TdmLanguage* language;
        bool words;
        std::function<void()> work;
        std::string message;
    };
    const Case cases[] = {
        {"in French", &french, true, fullDisk,
         "Le disque est plein; libérez de l'espace et réessayez (database or disk is full)"},
        {"without the program's words, as in the office server", &dutch, false, fullDisk,
         "database or disk is full"},
        {"a key that is taken", &dutch, true, [&] { con.execute("insert into t values (1, 'x')"); },
         "UNIQUE constraint failed: t.id"},
        {"a statement the engine does not know", &dutch, true,
         [&] {
             platform::Query q(con, "selec 1");
             q.open();
         },
         "near \"selec\": syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LanguageScope language(c.language);
        std::optional<NoWords> noWords;
        if (!c.words)
            noWords.emplace();
        EXPECT_EQ(failureOf(c.work), c.message);
    }
}

// A profile database, which writes ahead, read on a full file system: the index of its log cannot be
// made, which the engine reports as an I/O error; the system's error number says why.
TEST(EngineFailures, AFullFileSystemThatTheEngineMeetsAsAnIOErrorIsSaidToBeFull)
{
    const TempDir dir;
    const std::string path = dir.file("p.sqlite3");
    makeDatabase(path);
    {
        platform::Connection wal(path);
        platform::useWriteAheadLog(wal);
    }
    const FullFileSystem full(dir.path());
    if (!full.made())
        GTEST_SKIP() << full.why();
    platform::Connection con(path);
    const std::string message = failureOf([&] {
        platform::Query q(con, "select count(*) from t");
        q.open();
    });
    EXPECT_EQ(message, kFull + " (disk I/O error)");
}
