// The connection module: the profile list, making a profile current, and the profiles database.
#include "core/data/DataFiles.h"
#include "core/data/Profiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/KilledChild.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

std::vector<std::string> profileNames(const TdmDatabaseConnection& con)
{
    std::vector<std::string> out;
    for (const auto& p : con.Profiles())
        out.push_back(p->Name());
    return out;
}

void insertProfile(TdmDatabaseConnection& con, int id, const std::string& name,
                   const std::string& year = "2016")
{
    con.ProfileCon.execute("insert into profiles (id, name, databasename, year) values (" +
                           std::to_string(id) + ", '" + name + "', '" + name + ".sqlite3', " + year + ")");
}

// Runs f, which must raise platform::Error; returns its message.
template <typename F> std::string errorOf(F f)
{
    try {
        f();
    } catch (const platform::Error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error raised";
    return {};
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.rfind(prefix, 0) == 0;
}

} // namespace

TEST(ProfileList, AddProfileTakesTheLargestIdPlusOne)
{
    struct Case {
        std::vector<int> existing;
        int expected;
    };
    for (const Case& c : {Case{{}, 1}, Case{{1, 7}, 8}}) {
        SCOPED_TRACE(c.expected);
        ProfileFixture f(false);
        for (int id : c.existing)
            insertProfile(*f.connection, id, "p" + std::to_string(id));
        EXPECT_EQ(f.connection->AddProfile("Nieuw2021.sqlite3", "Nieuw", 2021, "blue"), c.expected);
        // The list was reloaded and holds the new row.
        const TProfile* p = f.connection->GetProfileById(c.expected);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Name(), "Nieuw");
        EXPECT_EQ(p->DatabaseName(), "Nieuw2021.sqlite3");
        EXPECT_EQ(p->Year(), 2021);
        EXPECT_EQ(p->Style(), "blue");
        EXPECT_EQ(f.connection->Profiles().size(), c.existing.size() + 1);
    }
}

TEST(ProfileList, IsInTheDatabasesCaseSensitiveOrderOfNames)
{
    ProfileFixture f(false);
    insertProfile(*f.connection, 1, "apeldoorn");
    insertProfile(*f.connection, 2, "Zeeland");
    insertProfile(*f.connection, 3, "Beek");
    f.connection->LoadProfiles();
    EXPECT_EQ(profileNames(*f.connection), (std::vector<std::string>{"Beek", "Zeeland", "apeldoorn"}));
}

TEST(ProfileList, LookupsCompareExactlyAndTheLastMatchWins)
{
    // A profiles table from an installation whose ids are not unique.
    ConnectionFixture f;
    f.writeProfilesDatabase(
        "create table profiles (id integer, name text, databasename text, year integer);"
        "insert into profiles values (2, 'Anna', 'a.sqlite3', 2016), (2, 'Bert', 'b.sqlite3', 2017),"
        " (3, 'Bert', 'c.sqlite3', 2017);");
    f.connection->OpenProfileDB();
    auto& con = *f.connection;
    ASSERT_EQ(profileNames(con), (std::vector<std::string>{"Anna", "Bert", "Bert"}));

    ASSERT_NE(con.GetProfileById(2), nullptr);
    EXPECT_EQ(con.GetProfileById(2)->DatabaseName(), "b.sqlite3");
    EXPECT_EQ(con.GetProfileById(9), nullptr);

    ASSERT_NE(con.GetProfileByName("Bert"), nullptr);
    EXPECT_EQ(con.GetProfileByName("Bert")->Id(), 3);
    EXPECT_EQ(con.GetProfileByName("bert"), nullptr);

    ASSERT_NE(con.GetProfileByDatabase("a.sqlite3"), nullptr);
    EXPECT_EQ(con.GetProfileByDatabase("a.sqlite3")->Name(), "Anna");
    EXPECT_EQ(con.GetProfileByDatabase("A.sqlite3"), nullptr);
}

TEST(ProfileList, NullFieldsLoadAsZeroAndEmptyText)
{
    ProfileFixture f(false);
    f.connection->ProfileCon.execute(
        "insert into profiles (id, name, databasename, year, style) values (4, NULL, NULL, NULL, NULL)");
    f.connection->LoadProfiles();
    ASSERT_EQ(f.connection->Profiles().size(), 1u);
    const TProfile& p = *f.connection->Profiles().front();
    EXPECT_EQ(p.Id(), 4);
    EXPECT_EQ(p.Name(), "");
    EXPECT_EQ(p.DatabaseName(), "");
    EXPECT_EQ(p.Year(), 0);
    EXPECT_EQ(p.Style(), "");
}

TEST(ProfileList, LoadFailuresGoToTheErrorSinkAndNeverRaise)
{
    {
        SCOPED_TRACE("a row that cannot be read keeps the rows before it");
        ProfileFixture f(false);
        ProfileListErrors errors;
        insertProfile(*f.connection, 1, "Anna");
        insertProfile(*f.connection, 2, "Bert", "'abc'");
        insertProfile(*f.connection, 3, "Cor");
        EXPECT_NO_THROW(f.connection->LoadProfiles());
        EXPECT_EQ(profileNames(*f.connection), (std::vector<std::string>{"Anna"}));
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_NE(errors.messages[0].find("'abc'"), std::string::npos) << errors.messages[0];
        // Nothing stored was touched.
        EXPECT_EQ(scalar(f.connection->ProfileCon, "select count(*) from profiles"), 3);
    }
    {
        SCOPED_TRACE("a failing query leaves the list empty");
        ProfileFixture f(false);
        f.connection->AddProfile("A2021.sqlite3", "A", 2021, "red");
        ProfileListErrors errors;
        f.connection->ProfileCon.execute("drop table profiles");
        EXPECT_NO_THROW(f.connection->LoadProfiles());
        EXPECT_TRUE(f.connection->Profiles().empty());
        ASSERT_EQ(errors.messages.size(), 1u);
        EXPECT_NE(errors.messages[0].find("no such table: profiles"), std::string::npos)
            << errors.messages[0];
    }
    {
        SCOPED_TRACE("without a sink the failure is silent");
        ProfileFixture f(false);
        f.connection->ProfileCon.execute("drop table profiles");
        EXPECT_NO_THROW(f.connection->LoadProfiles());
        EXPECT_TRUE(f.connection->Profiles().empty());
    }
}

TEST(ProfileList, AddAndDeleteReloadTheListAlsoWhenTheyFail)
{
    ProfileFixture f(false);
    auto& con = *f.connection;
    const int id = con.AddProfile("A2021.sqlite3", "A", 2021, "red");

    insertProfile(con, 10, "Direct");
    con.ProfileCon.execute("create trigger no_insert before insert on profiles begin "
                           "select raise(abort, 'insert geweigerd'); end");
    EXPECT_NE(errorOf([&] { con.AddProfile("B2021.sqlite3", "B", 2021, "red"); }).find("insert geweigerd"),
              std::string::npos);
    EXPECT_EQ(profileNames(con), (std::vector<std::string>{"A", "Direct"}));

    con.ProfileCon.execute("drop trigger no_insert");
    insertProfile(con, 11, "Later");
    con.ProfileCon.execute("create trigger no_delete before delete on profiles begin "
                           "select raise(abort, 'delete geweigerd'); end");
    EXPECT_NE(errorOf([&] { con.DeleteProfile(id); }).find("delete geweigerd"), std::string::npos);
    EXPECT_EQ(profileNames(con), (std::vector<std::string>{"A", "Direct", "Later"}));

    // Deleting a row leaves the profile's database file alone.
    con.ProfileCon.execute("drop trigger no_delete");
    makeProfileDatabase(f.dataPath("A2021.sqlite3"));
    con.DeleteProfile(id);
    EXPECT_EQ(profileNames(con), (std::vector<std::string>{"Direct", "Later"}));
    EXPECT_TRUE(std::filesystem::exists(f.dataPath("A2021.sqlite3")));
}

TEST(ProfileList, UpdateProfileStyleShowsOnTheCurrentProfileAfterTheReload)
{
    ProfileFixture f;
    auto& con = *f.connection;
    TProfile* current = con.Profile();
    ASSERT_NE(current, nullptr);

    con.UpdateProfileStyle("blue");
    EXPECT_EQ(con.Profile(), current);
    EXPECT_EQ(con.Profile()->Style(), "blue");
    EXPECT_EQ(con.GetProfileById(current->Id())->Style(), "blue");
    EXPECT_EQ(column(con.ProfileCon, "select style from profiles"), (std::vector<std::string>{"blue"}));

    // A refused update changes nothing, not even the current profile's object.
    con.ProfileCon.execute("create trigger no_update before update on profiles begin "
                           "select raise(abort, 'update geweigerd'); end");
    EXPECT_NE(errorOf([&] { con.UpdateProfileStyle("green"); }).find("update geweigerd"), std::string::npos);
    EXPECT_EQ(con.Profile()->Style(), "blue");
}

// A profile whose database file is missing (moved away, or its whole Data folder), or exists but is no
// profile's database or a damaged one (as a crash, a full disk or a mistake leaves it), is said in Dutch,
// naming the file and why. Nothing is made or changed: no byte of the file, nothing beside it. The
// current profile stays open. A log beside such a file (with no index) changes nothing of that: SQLite
// judges the file with its log, and the index that it makes for the reading goes again.
TEST(CurrentProfile, ADatabaseFileThatIsMissingOrCannotBeUsedIsSaidAndNothingChanges)
{
    struct Case {
        std::string name;
        void (*make)(const std::string& path); // null: missing
        std::string reason;
        bool wholeFolder = false;
        bool logBeside = false;
    };
    std::vector<Case> cases = {{"missing file", nullptr, ""}, {"missing Data folder", nullptr, "", true}};
    for (const UnusableProfileFile& kind : unusableProfileFiles()) {
        cases.push_back({kind.name, kind.make, kind.reason});
        cases.push_back(
            {std::string(kind.name) + ", with a log beside", kind.make, kind.reason, false, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFixture f;
        auto& con = *f.connection;
        TProfile* current = con.Profile();
        int calls = 0;
        con.ChangeProfile = [&] { ++calls; };
        const int id = con.AddProfile("Kapot2021.sqlite3", "Kapot", 2021, "red");
        std::string path = f.dataPath("Kapot2021.sqlite3");
        if (c.wholeFolder) {
            f.services.paths.data = f.dataPath("weg");
            path = f.dataPath("weg/Kapot2021.sqlite3");
        }
        if (c.make)
            c.make(path);
        if (c.logBeside)
            writeGarbage(path + "-wal");
        const auto before = folderState(f.services.dataDir.path());

        const std::string message = errorOf([&] { con.SetProfile(con.GetProfileById(id)); });
        const std::string said = c.make ? "Het databasebestand van dit profiel kan niet worden gebruikt:\n" +
                                              path + "\n" + c.reason
                                        : "Het databasebestand van dit profiel is niet gevonden:\n" + path;
        EXPECT_EQ(message, said + "\n\nHet profiel is niet geopend; er is niets gewijzigd.");
        EXPECT_EQ(folderState(f.services.dataDir.path()), before);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(con.Profile(), current);
        EXPECT_TRUE(con.DbCon.connected());
        EXPECT_EQ(GetConfigOption("appName"), "Bezoekverslagen");
    }
}

namespace {

// A profile database as a power cut during a write tears it: the program that wrote it was killed
// (kill -9) with its last writes in the write-ahead log or a hot rollback journal, which hold the first
// page as it was, and then the first 512 bytes of the file were overwritten.
struct TornProfile {
    const char* name;
    // What the killed program did on its connection, on a profile with a finished report and 200
    // debtors of 2 KB each.
    const char* killedWriter;
    const char* beside; // the file it left beside the database
};
const TornProfile kTornProfiles[] = {
    {"write-ahead log",
     "PRAGMA journal_mode = WAL;"
     "insert into tbl_visitreport_sendque (vrs_id, vrs_relation, vrs_document_kind, vrs_local_made, "
     "vrs_state) values (-2, 200, 7, 1, 2);"
     "delete from tbl_debtors where rel_id > 1000;",
     "-wal"},
    {"hot rollback journal", "PRAGMA cache_size = 2; BEGIN; delete from tbl_debtors where rel_id > 1000;",
     "-journal"},
};

// The page numbers of the frames of a write-ahead log.
std::vector<std::uint32_t> loggedPages(const std::string& log)
{
    const auto number = [&](size_t at) {
        return static_cast<std::uint32_t>(
            static_cast<unsigned char>(log[at]) << 24 | static_cast<unsigned char>(log[at + 1]) << 16 |
            static_cast<unsigned char>(log[at + 2]) << 8 | static_cast<unsigned char>(log[at + 3]));
    };
    std::vector<std::uint32_t> pages;
    const size_t frame = 24 + number(8);
    for (size_t at = 32; at + frame <= log.size(); at += frame)
        pages.push_back(number(at));
    return pages;
}

} // namespace

// Such a profile is read whole by SQLite (its log, or the roll-back of its journal, gives the first page
// back): the question before a delete counts its reports, and it opens with them, sound.
TEST(CurrentProfile, AProfileWhoseFirstPageWasTornOpensWithItsReportsFromItsLogOrJournal)
{
    for (const TornProfile& torn : kTornProfiles) {
        SCOPED_TRACE(torn.name);
        ProfileFixture f;
        auto& con = *f.connection;
        const std::string path = f.dataPath("Noord2021.sqlite3");
        makeProfileWithAReport(path);
        platform::runScript(path,
                            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
                            "insert into tbl_debtors (rel_id, cn_lastname) "
                            "select 1000 + i, printf('%.2000c', 'x') from n;");
        const int id = con.AddProfile("Noord2021.sqlite3", "Noord", 2021, "blue");
        ASSERT_EQ(killedAfter([&] {
                      auto* writer = new platform::Connection(path);
                      writer->setSecureDelete(true);
                      writer->execute(torn.killedWriter);
                  }),
                  "");
        ASSERT_GT(std::filesystem::file_size(path + torn.beside), 0u);
        if (std::string(torn.beside) == "-wal") {
            const std::vector<std::uint32_t> pages = loggedPages(readFile(path + "-wal"));
            ASSERT_NE(std::find(pages.begin(), pages.end(), 1u), pages.end()) << "page 1 is not in the log";
        }
        overwrite(path, 0, std::string(512, '\xA5'));
        const std::int64_t reports = std::string(torn.beside) == "-wal" ? 2 : 1;

        f.services.prompts.answers.push_back(platform::mrNo);
        EXPECT_FALSE(DeleteProfileAndDatabase(id));
        ASSERT_EQ(f.services.prompts.questions.size(), 1u);
        EXPECT_EQ(f.services.prompts.questions[0].rfind(
                      "Dit profiel bevat " + std::to_string(reports) + " bezoekverslag", 0),
                  0u)
            << f.services.prompts.questions[0];

        con.SetProfile(con.GetProfileById(id));
        EXPECT_EQ(con.Profile()->Name(), "Noord");
        EXPECT_EQ(scalar(con.DbCon, "select count(*) from tbl_visitreport_sendque"), reports);
        EXPECT_EQ(scalar(con.DbCon, "select count(*) from tbl_debtors where rel_id > 1000"),
                  std::string(torn.beside) == "-wal" ? 0 : 200);
        EXPECT_EQ(column(con.DbCon, "PRAGMA quick_check"), std::vector<std::string>{"ok"});
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

// A file that SQLite cannot read even with the log beside it (the log does not hold its first page) is
// refused, and the index that SQLite made for reading the log is not left beside it.
TEST(CurrentProfile, AFileWhoseLogDoesNotHoldItsTornFirstPageIsRefusedAndGetsNoIndex)
{
    ProfileFixture f;
    auto& con = *f.connection;
    const std::string path = f.dataPath("Noord2021.sqlite3");
    makeProfileDatabase(path);
    const int id = con.AddProfile("Noord2021.sqlite3", "Noord", 2021, "blue");
    ASSERT_EQ(killedAfter([&] {
                  auto* writer = new platform::Connection(path);
                  writer->execute("PRAGMA journal_mode = WAL;");
                  writer->execute("insert into Configurations (conf_key, conf_value) values ('x', 'y');");
              }),
              "");
    const std::vector<std::uint32_t> pages = loggedPages(readFile(path + "-wal"));
    ASSERT_FALSE(pages.empty());
    ASSERT_EQ(std::find(pages.begin(), pages.end(), 1u), pages.end()) << "page 1 is in the log";
    overwrite(path, 0, std::string(512, '\xA5'));
    std::filesystem::remove(path + "-shm");
    const auto before = folderState(f.services.dataDir.path());

    const std::string message = errorOf([&] { con.SetProfile(con.GetProfileById(id)); });
    EXPECT_EQ(message, "Het databasebestand van dit profiel kan niet worden gebruikt:\n" + path +
                           "\nHet bestand is geen database.\n\nHet profiel is niet geopend; er is niets "
                           "gewijzigd.");
    EXPECT_EQ(folderState(f.services.dataDir.path()), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
    EXPECT_EQ(con.Profile()->Name(), "Test");
}

// A file that goes between that check and the open is not made either: the open fails.
TEST(CurrentProfile, DatabaseFileRemovedWhileTheSwitchRunsIsNotCreated)
{
    ProfileFixture f;
    auto& con = *f.connection;
    makeProfileDatabase(f.dataPath("Nieuw2021.sqlite3"));
    const int id = con.AddProfile("Nieuw2021.sqlite3", "Nieuw", 2021, "red");
    // The screens that close before the switch run after the check.
    con.AddProfileLeaving([&] { platform::removeDatabaseFiles(f.dataPath("Nieuw2021.sqlite3")); });

    const std::string message = errorOf([&] { con.SetProfile(con.GetProfileById(id)); });
    EXPECT_TRUE(startsWith(message, "Error selecting profile ")) << message;
    EXPECT_NE(message.find("unable to open database file"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(f.dataPath("Nieuw2021.sqlite3")));
    // The profile that was current stays current and open.
    ASSERT_NE(con.Profile(), nullptr);
    EXPECT_EQ(con.Profile()->Name(), "Test");
    EXPECT_TRUE(con.DbCon.connected());
    EXPECT_EQ(con.DbCon.database(), f.dataPath("Test2021.sqlite3"));
    EXPECT_EQ(GetConfigOption("appName"), "Bezoekverslagen");
}

// A switch on a full disk: the chosen profile's database opens, but cannot take its log. The profile that
// was current has not been closed for it: it stays current and open, with what its log holds, and the
// message says why in Dutch. Once there is room again the current profile takes what is stored.
TEST(CurrentProfile, ASwitchThatCannotOpenTheChosenProfileOnAFullDiskLeavesTheCurrentOneOpen)
{
    ProfileFixture f;
    auto& con = *f.connection;
    StoreConfigOption("in het log", "laatste");
    ASSERT_GT(std::filesystem::file_size(f.dataPath("Test2021.sqlite3-wal")), 0u);
    makeProfileDatabase(f.dataPath("Noord2017.sqlite3"));
    const std::string chosenBytes = readFile(f.dataPath("Noord2017.sqlite3"));
    const int id = con.AddProfile("Noord2017.sqlite3", "Noord", 2017, "red");
    int changes = 0;
    con.ChangeProfile = [&] { ++changes; };

    std::string message;
    {
        const FullDisk full(f.services.dataDir.path(), 0);
        message = errorOf([&] { con.SetProfile(con.GetProfileById(id)); });
    }
    EXPECT_TRUE(startsWith(message, "Error selecting profile ")) << message;
    EXPECT_NE(message.find("De schijf is vol; maak ruimte vrij en probeer het opnieuw"), std::string::npos)
        << message;
    EXPECT_EQ(changes, 0);
    ASSERT_NE(con.Profile(), nullptr);
    EXPECT_EQ(con.Profile()->Name(), "Test");
    EXPECT_TRUE(con.DbCon.connected());
    EXPECT_EQ(GetConfigOption("laatste"), "in het log");
    StoreConfigOption("na de volle schijf", "laatste");
    EXPECT_EQ(GetConfigOption("laatste"), "na de volle schijf");
    EXPECT_EQ(readFile(f.dataPath("Noord2017.sqlite3")), chosenBytes);

    // With room the switch goes through, and the profile that was current is closed.
    con.SetProfile(con.GetProfileById(id));
    EXPECT_EQ(con.Profile()->Name(), "Noord");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(std::filesystem::exists(f.dataPath("Test2021.sqlite3-wal")));
    platform::Connection previous(f.dataPath("Test2021.sqlite3"));
    EXPECT_EQ(scalar(previous, "select count(*) from Configurations where conf_value = 'na de volle schijf'"),
              1);
}

TEST(CurrentProfile, NoProfileRaisesAndKeepsTheCurrentOne)
{
    ProfileFixture f;
    auto& con = *f.connection;
    TProfile* current = con.Profile();
    int calls = 0;
    con.ChangeProfile = [&] { ++calls; };

    const std::string message = errorOf([&] { con.SetProfile(con.GetProfileById(99)); });
    EXPECT_TRUE(startsWith(message, "Error selecting profile ")) << message;
    EXPECT_EQ(con.Profile(), current);
    EXPECT_EQ(calls, 0);
    // The current profile's database is still usable.
    EXPECT_EQ(GetConfigOption("appName"), "Bezoekverslagen");
}

// A database without a profile's tables whose writer was killed in a transaction keeps a journal that
// only a writer can roll back. The check lets SQLite roll the journal back, as any open of the file
// must, and then says what the file is before the program writes anything of its own; the current
// profile stays open.
TEST(CurrentProfile, AFileWhoseKilledWriterLeftAJournalIsRefusedBeforeTheProgramWritesIntoIt)
{
    ProfileFixture f;
    auto& con = *f.connection;
    const std::string path = f.dataPath("Kapot2021.sqlite3");
    platform::runScript(path,
                        "create table notities (tekst text);"
                        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
                        "insert into notities select printf('%.500c', 'a') from n;");
    const std::string committed = readFile(path);
    const std::string raised = killedAfter([&] {
        // Still in its transaction when the child is killed.
        auto* writer = new platform::Connection(path);
        writer->execute("PRAGMA cache_size = 2; BEGIN; update notities set tekst = 'b';");
    });
    ASSERT_EQ(raised, "");
    ASSERT_GT(std::filesystem::file_size(path + "-journal"), 0u) << "no journal left";
    ASSERT_NE(readFile(path), committed) << "the transaction wrote into the file";
    const int id = con.AddProfile("Kapot2021.sqlite3", "Kapot", 2021, "red");
    TProfile* current = con.Profile();

    const std::string message = errorOf([&] { con.SetProfile(con.GetProfileById(id)); });
    EXPECT_EQ(message, "Het databasebestand van dit profiel kan niet worden gebruikt:\n" + path +
                           "\nHet is geen database van een profiel: de tabel Configurations ontbreekt."
                           "\n\nHet profiel is niet geopend; er is niets gewijzigd.");
    EXPECT_EQ(readFile(path), committed) << "as its last commit left it";
    for (const char* beside : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(path + beside)) << beside;
    EXPECT_EQ(con.Profile(), current);
    ASSERT_NE(con.Profile(), nullptr);
    EXPECT_EQ(con.Profile()->Name(), "Test");
    EXPECT_TRUE(con.DbCon.connected());
    EXPECT_EQ(GetConfigOption("appName"), "Bezoekverslagen");
}

// An open whose check before it could not read the file checks every page itself before anything is
// written. When it finds one damaged it leaves the file and the log beside it as they are: the last
// connection to a database that writes ahead would otherwise copy the log into the file as it closes.
TEST(CurrentProfile, AnOpenThatFindsItsProfileDamagedLeavesTheFileAndItsLogAsTheyAre)
{
    ProfileFixture f;
    const std::string path = f.dataPath("Kapot2021.sqlite3");
    makeProfileDatabase(path);
    const std::int64_t page = rootPage(path, "idx_projects_number");
    ASSERT_EQ(killedAfter([&] {
                  auto* writer = new platform::Connection(path);
                  writer->execute("PRAGMA journal_mode = WAL;"
                                  "insert into Configurations (conf_key, conf_value) values ('x', 'y');");
              }),
              "");
    // Not through a connection, which would fold the log into the file as it closes.
    overwrite(path, (page - 1) * 4096, std::string(4096, '\0'));
    // The log's index is the engine's shared memory, which every reader of the log writes.
    const auto files = [&] {
        auto state = folderState(f.services.dataDir.path());
        EXPECT_EQ(state.erase("Kapot2021.sqlite3-shm"), 1u);
        return state;
    };
    const auto before = files();

    platform::Connection opened(path);
    opened.setMustExist(true);
    opened.setAfterConnect([](platform::Connection& con) { CheckOpenedProfileDatabase(con, false); });
    const std::string message = errorOf([&] { opened.open(); });
    EXPECT_EQ(message, "Het databasebestand van dit profiel kan niet worden gebruikt:\n" + path +
                           "\nHet bestand is beschadigd.\n\nHet profiel is niet geopend; er is niets "
                           "gewijzigd.");
    EXPECT_FALSE(opened.connected());
    EXPECT_EQ(files(), before);
}

// A profiles database that is missing or cannot be used (as a crash during the first start, a full disk,
// a failing disk or a mistake leaves it) is said before anything is written, naming the file, why and
// what to do, and stays as it was; the profiles' own databases are not touched. The open says so too.
TEST(ProfilesDatabase, AProfilesDatabaseThatIsMissingOrCannotBeUsedIsSaidAndLeftAsItIs)
{
    for (const UnusableProfilesFile& kind : unusableProfilesFiles()) {
        SCOPED_TRACE(kind.name);
        ConnectionFixture f;
        makeProfileDatabase(f.dataPath("Test2021.sqlite3"));
        const std::string path = f.dataPath("profiles.sqlite3");
        if (kind.make)
            kind.make(path);
        const auto before = folderState(f.services.dataDir.path());

        EXPECT_EQ(DataFolderProblem(f.services.dataDir.path()), unusableProfilesFileMessage(kind, path));
        EXPECT_EQ(folderState(f.services.dataDir.path()), before);

        EXPECT_THROW(f.connection->OpenProfileDB(), platform::Error);
        EXPECT_FALSE(f.connection->ProfileCon.connected());
        EXPECT_TRUE(f.connection->Profiles().empty());
        EXPECT_EQ(folderState(f.services.dataDir.path()), before);
    }
}

TEST(ProfilesDatabase, AddEditHxVersionInsertsThenUpdatesPerYear)
{
    ProfileFixture f(false);
    auto& con = *f.connection;
    const std::string sql =
        "select hvc_year || ' ' || hvc_version || '.' || hvc_subversion || '.' || hvc_build "
        "from tbl_hx_version_compatibilty_check order by hvc_year";
    con.AddEditHxVersion(2016, 32, 6, 87);
    EXPECT_EQ(column(con.ProfileCon, sql), (std::vector<std::string>{"2016 32.6.87"}));
    con.AddEditHxVersion(2016, 33, 1, 2);
    EXPECT_EQ(column(con.ProfileCon, sql), (std::vector<std::string>{"2016 33.1.2"}));
    con.AddEditHxVersion(2017, 1, 1, 1);
    EXPECT_EQ(column(con.ProfileCon, sql), (std::vector<std::string>{"2016 33.1.2", "2017 1.1.1"}));
}

TEST(ConnectionModule, DeleteAllDatabasesRemovesTheProfilesWhoseFileExists)
{
    ProfileFixture f; // "Test" with its database file, current
    auto& con = *f.connection;
    con.AddProfile("Geen2021.sqlite3", "Geen", 2021, "red"); // no file

    con.DeleteAllDatabases();
    EXPECT_EQ(con.Profile(), nullptr);
    EXPECT_FALSE(con.DbCon.connected());
    EXPECT_FALSE(std::filesystem::exists(f.dataPath("Test2021.sqlite3")));
    EXPECT_EQ(profileNames(con), (std::vector<std::string>{"Geen"}));
}

// ---- Reminders ----

namespace {

struct Reminders : ::testing::Test {
    ProfileFixture fx;
    TdmDatabaseConnection& con = *fx.connection;
    FakeNotifications& centre = fx.services.notifications;
    bool mainShown = true;
    int shownMain = 0;

    Reminders()
    {
        makeProfileDatabase(fx.dataPath("Noord2017.sqlite3"));
        con.AddProfile("Noord2017.sqlite3", "Noord", 2017, "blue");
        con.MainFormShown = [this] { return mainShown; };
        con.ShowMainForm = [this] { ++shownMain; };
    }
};

} // namespace

TEST_F(Reminders, AReminderOfTheCurrentProfileIsDueInHalfAnHourAndReplacesItsEarlierOne)
{
    fx.services.clock.current = platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0});
    con.SetNotification("rapport versturen");
    con.SetNotification("synchroniseren");
    ASSERT_EQ(centre.scheduled.size(), 1u);
    const auto& [name, reminder] = *centre.scheduled.begin();
    EXPECT_EQ(name, "Test2021.sqlite3");
    EXPECT_EQ(reminder.text, "Test: synchroniseren");
    EXPECT_EQ(reminder.due.toDbText(), "2021-06-15 11:00:00");
    EXPECT_EQ(centre.log, (std::vector<std::string>{"cancel Test2021.sqlite3", "schedule Test2021.sqlite3",
                                                    "cancel Test2021.sqlite3", "schedule Test2021.sqlite3"}));
    con.ResetNotification();
    EXPECT_TRUE(centre.scheduled.empty());

    // Without a current profile there is nothing to remind of.
    ProfileFixture none(false);
    centre.log.clear();
    none.connection->SetNotification("x");
    none.connection->ResetNotification();
    EXPECT_TRUE(none.services.notifications.log.empty());
}

TEST_F(Reminders, AnOpenedReminderMakesItsProfileCurrentOnlyWhenTheMainScreenIsUp)
{
    struct Case {
        const char* what;
        bool mainShown;
        const char* name;
        const char* current;
        int shown;
    };
    const Case cases[] = {
        {.what = "main screen not up yet",
         .mainShown = false,
         .name = "Noord2017.sqlite3",
         .current = "Test",
         .shown = 0},
        {.what = "the current profile's own reminder",
         .mainShown = true,
         .name = "Test2021.sqlite3",
         .current = "Test",
         .shown = 0},
        {.what = "a database no profile has",
         .mainShown = true,
         .name = "Zuid2017.sqlite3",
         .current = "Test",
         .shown = 0},
        {.what = "another profile's reminder",
         .mainShown = true,
         .name = "Noord2017.sqlite3",
         .current = "Noord",
         .shown = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        con.SetProfile(con.GetProfileByDatabase("Test2021.sqlite3"));
        shownMain = 0;
        mainShown = c.mainShown;
        centre.deliver(c.name);
        EXPECT_EQ(con.Profile()->Name(), c.current);
        EXPECT_EQ(shownMain, c.shown);
    }
    EXPECT_TRUE(fx.services.prompts.messages.empty());
}

TEST_F(Reminders, AProfileThatCannotBeOpenedIsReportedAndTheMainScreenStaysWhereItIs)
{
    std::filesystem::remove(fx.dataPath("Noord2017.sqlite3"));
    std::filesystem::create_directories(fx.dataPath("Noord2017.sqlite3"));
    centre.deliver("Noord2017.sqlite3");
    ASSERT_EQ(fx.services.prompts.messages.size(), 1u);
    EXPECT_TRUE(startsWith(fx.services.prompts.messages[0],
                           "Het databasebestand van dit profiel kan niet worden gebruikt:\n"));
    EXPECT_EQ(con.Profile()->Name(), "Test");
    EXPECT_EQ(shownMain, 0);
}

TEST(ReminderReceiver, AConnectionModuleThatIsGoneReceivesNothing)
{
    FakeServices services;
    installDatabases(services.dataDir.path());
    {
        TdmDatabaseConnection con;
        EXPECT_TRUE(services.notifications.receiver);
    }
    EXPECT_FALSE(services.notifications.receiver);
    services.notifications.deliver("Test2021.sqlite3"); // nothing left to call
}

// ---- Wait cursor ----

TEST(WaitCursor, EveryStatementHoldsTheWaitCursorWhileItRuns)
{
    ProfileFixture fx;
    FakeWaitCursor& cursor = fx.services.waitCursor;
    struct Case {
        const char* what;
        std::function<void()> work;
    };
    const Case cases[] = {
        {"a query", [&] { fx.connection->CreateQry("select * from Configurations", true); }},
        {"a write", [&] { fx.exec("update Configurations set conf_value = conf_value"); }},
        {"a backup",
         [&] { platform::backupDatabase(fx.dataPath("Test2021.sqlite3"), fx.dataPath("copy.sqlite3")); }},
        {"a failing statement",
         [&] {
             EXPECT_THROW(fx.connection->CreateQry("select * from no_such_table", true), platform::Error);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cursor.begins = 0;
        cursor.ends = 0;
        c.work();
        EXPECT_GE(cursor.begins.load(), 1);
        EXPECT_EQ(cursor.ends.load(), cursor.begins.load());
        EXPECT_EQ(cursor.depth.load(), 0);
    }
}
