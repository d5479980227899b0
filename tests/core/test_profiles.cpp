// Making, converting and deleting profiles against real files in a temporary Data folder.
#include "core/admin/BackupFiles.h"
#include "core/data/Profiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "support/Fixtures.h"
#include "support/FullDisk.h"
#include "support/KilledChild.h"
#include "support/ProgramFolder.h"
#include "support/ReadOnly.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

struct Profiles : ::testing::Test {
    ProfileFixture fx;
    TdmDatabaseConnection& con = *fx.connection;

    TConfigValues connectionValues() const
    {
        return ProfileConnectionValues("17", "office.local", "8096", "https", "1234");
    }
    std::vector<std::string> dataFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fx.services.dataDir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> profileNames() const
    {
        std::vector<std::string> names;
        for (const auto& p : con.Profiles())
            names.push_back(p->Name());
        return names;
    }
    // Adds a profile row with its own database file, without making it current.
    int addProfile(const std::string& name, int year, bool withFile = true)
    {
        const std::string db = ProfileDatabaseName(name, year);
        if (withFile)
            makeProfileDatabase(fx.dataPath(db));
        return con.AddProfile(db, name, year, "red");
    }
    // Leaves in the Data folder the chosen files of Noord2017.sqlite3 as a program left them that
    // stopped while the rows of sql (by default a row of relation kind 99) were committed to the log only.
    void
    leaveStoppedDatabase(std::initializer_list<const char*> suffixes,
                         const std::string& sql = "insert into tbl_relation_kinds (rtk_id, rtk_description) "
                                                  "values (99, 'Van het oude profiel')")
    {
        TempDir stopped;
        const std::string path = stopped.file("Noord2017.sqlite3");
        makeProfileDatabase(path);
        platform::Connection writer(path);
        platform::useWriteAheadLog(writer);
        writer.execute("PRAGMA wal_autocheckpoint = 0; " + sql);
        for (const char* suffix : suffixes)
            fs::copy_file(path + suffix, fx.dataPath(std::string("Noord2017.sqlite3") + suffix));
    }
    void expectNothingMade(const std::vector<std::string>& filesBefore)
    {
        EXPECT_EQ(dataFiles(), filesBefore);
        EXPECT_THAT(profileNames(), ::testing::ElementsAre("Test"));
        ASSERT_NE(con.Profile(), nullptr);
        EXPECT_EQ(con.Profile()->Name(), "Test");
        EXPECT_EQ(con.DbCon.database(), fx.dataPath("Test2021.sqlite3"));
    }
};

} // namespace

TEST(ProfileNames, DatabaseFileIsTheNameAsTypedFollowedByTheYear)
{
    EXPECT_EQ(ProfileDatabaseName("Noord", 2017), "Noord2017.sqlite3");
    EXPECT_EQ(ProfileDatabaseName("  ", 2018), "  2018.sqlite3");
    EXPECT_EQ(YearConversionName("Noord2018 West2018"), "Noord West");
    EXPECT_EQ(YearConversionName("Zuid"), "Zuid");
    EXPECT_EQ(YearConversionAccount(41), "42");
    EXPECT_EQ(YearConversionAccount(INT_MAX - 1), "2147483647");
    // The next account would be no account number, which the program's readers refuse.
    EXPECT_EQ(YearConversionAccount(INT_MAX), std::nullopt);
}

TEST_F(Profiles, NewProfileIsACopyOfTheTemplateMadeCurrentWithItsConnectionValuesInOrder)
{
    int changes = 0;
    con.ChangeProfile = [&] { ++changes; };
    ASSERT_TRUE(MakeProfile("Noord", 2017, "blue", connectionValues()));

    ASSERT_TRUE(fs::exists(fx.dataPath("Noord2017.sqlite3")));
    ASSERT_NE(con.Profile(), nullptr);
    EXPECT_EQ(con.Profile()->Name(), "Noord");
    EXPECT_EQ(con.Profile()->DatabaseName(), "Noord2017.sqlite3");
    EXPECT_EQ(con.Profile()->Year(), 2017);
    EXPECT_EQ(con.Profile()->Style(), "blue");
    EXPECT_EQ(changes, 1);
    EXPECT_THAT(profileNames(), ::testing::ElementsAre("Noord", "Test"));

    // The template's rows came along; the connection values were added after them, in this order.
    EXPECT_EQ(GetConfigOption("appName"), "Bezoekverslagen");
    auto qry = con.CreateQry("select conf_key, conf_value from Configurations where conf_key in "
                             "('mobiledeviceid','host','port','transport','accountid') order by rowid",
                             true);
    std::vector<std::pair<std::string, std::string>> stored;
    for (; !qry->eof(); qry->next())
        stored.emplace_back(qry->field("conf_key").asString(), qry->field("conf_value").asString());
    EXPECT_EQ(stored, connectionValues());

    // The profile's own database is separate from the one that was current.
    platform::Connection old(fx.dataPath("Test2021.sqlite3"));
    platform::Query oldHost(old, "select count(*) as n from Configurations where conf_key='host'");
    oldHost.open();
    EXPECT_EQ(oldHost.field("n").asInteger(), 0);
}

TEST_F(Profiles, NameOfBlanksIsAccepted)
{
    EXPECT_TRUE(MakeProfile("  ", 2021, "red", connectionValues()));
    EXPECT_TRUE(fs::exists(fx.dataPath("  2021.sqlite3")));
}

TEST_F(Profiles, NameThatIsNoFileNameOfTheDataFolderIsRefusedAndNothingIsMade)
{
    const auto before = dataFiles();
    const std::vector<std::string> refused = {
        "../Noord", "a/b", "a\\b", ".", "..", "tab\tname", "new\nline", "del\x7f", std::string("nul\0x", 5)};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        fx.services.prompts.messages.clear();
        EXPECT_FALSE(MakeProfile(name, 2017, "red", connectionValues()));
        EXPECT_THAT(fx.services.prompts.messages, ::testing::ElementsAre("Ongeldige profielnaam!"));
        expectNothingMade(before);
    }
    EXPECT_FALSE(fs::exists(fx.services.dataDir.path() + "/../Noord2017.sqlite3"));
}

TEST_F(Profiles, NameTooLongForTheDataFolderIsRefusedAndEveryAcceptedNameCanBeBackedUp)
{
    const auto before = dataFiles();
    std::string e150;
    for (int i = 0; i < 150; ++i)
        e150 += "\xC3\xA9"; // 150 times "é": 300 bytes
    for (const std::string& name : {std::string(299, 'a'), e150}) {
        SCOPED_TRACE(name.size());
        fx.services.prompts.messages.clear();
        EXPECT_FALSE(IsValidProfileName(name, 2017));
        EXPECT_FALSE(MakeProfile(name, 2017, "red", connectionValues()));
        EXPECT_THAT(fx.services.prompts.messages, ::testing::ElementsAre("Ongeldige profielnaam!"));
        expectNothingMade(before);
    }

    // The longest accepted name makes a profile whose database opens and can be backed up; a byte more
    // is refused.
    size_t longest = 0;
    while (IsValidProfileName(std::string(longest + 1, 'n'), 2017))
        ++longest;
    ASSERT_GE(longest, 150u);
    const std::string name(longest, 'n');
    ASSERT_TRUE(MakeProfile(name, 2017, "red", connectionValues()));
    EXPECT_EQ(GetConfigOption("host"), "office.local");
    const TBackupFile backup = CreateBackup(fx.services.dataDir.path(), con.Profile()->DatabaseName(),
                                            platform::DateTime::fromParts({2020, 3, 3, 14, 5, 9, 0}));
    EXPECT_TRUE(fs::exists(backup.path()));
    fx.services.prompts.messages.clear();
    EXPECT_FALSE(MakeProfile(name + "n", 2017, "red", connectionValues()));
    EXPECT_THAT(fx.services.prompts.messages, ::testing::ElementsAre("Ongeldige profielnaam!"));
}

TEST_F(Profiles, ADatabaseFileThatAProfileNamesIsRefusedAndKept)
{
    // The profile's database, or only its log when the database itself is gone.
    for (const bool withDatabase : {true, false}) {
        SCOPED_TRACE(withDatabase ? "database" : "log alone");
        const int id = addProfile("Noord", 2017, withDatabase);
        if (!withDatabase)
            writeGarbage(fx.dataPath("Noord2017.sqlite3-wal"));
        const auto before = folderState(fx.services.dataDir.path());
        fx.services.prompts.messages.clear();
        EXPECT_FALSE(MakeProfile("Noord", 2017, "red", connectionValues()));
        EXPECT_THAT(
            fx.services.prompts.messages,
            ::testing::ElementsAre("Noord2017.sqlite3 bestaat al! U kunt het profiel niet overschrijven, "
                                   "verwijder eerst het oude profiel."));
        EXPECT_EQ(folderState(fx.services.dataDir.path()), before);
        EXPECT_THAT(profileNames(), ::testing::ElementsAre("Noord", "Test"));
        EXPECT_EQ(con.Profile()->Name(), "Test");
        con.DeleteProfile(id);
        platform::removeDatabaseFiles(fx.dataPath("Noord2017.sqlite3"));
    }
}

// What lies where a new profile's database is to be made while no profile names it (a file put there by
// hand, a log or journal left without its database, a folder) never blocks the profile: it is kept aside
// under a name that says so and that no profile can have, byte for byte and replacing nothing, the user
// is told where, and the profile is made from the template.
TEST_F(Profiles, WhatNoProfileNamesIsKeptAsideAndTheProfileIsMade)
{
    struct Case {
        const char* what;
        std::vector<std::string> endings; // of the files that lie there
        bool folder = false;
    };
    const Case cases[] = {{"a file", {""}},
                          {"a log and its index without their database", {"-wal", "-shm"}},
                          {"a database with its journal", {"", "-journal"}},
                          {"a folder", {""}, true}};
    // A file at a name that the first would take stays as it is.
    std::ofstream(fx.dataPath("Noord12017.sqlite3.zonder-profiel-20210615103000-wal")) << "bewaard";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Noord" + std::to_string(++n);
        const std::string databaseName = ProfileDatabaseName(name, 2017);
        const std::string path = fx.dataPath(databaseName);
        if (c.folder) {
            fs::create_directory(path);
            std::ofstream(path + "/inhoud") << "in de map";
        } else {
            for (const std::string& ending : c.endings) {
                std::ofstream(path + ending) << "inhoud van " << name << ending;
            }
        }
        auto before = folderState(fx.services.dataDir.path());
        fx.services.prompts.messages.clear();

        ASSERT_TRUE(MakeProfile(name, 2017, "red", connectionValues()));
        // The first name of the first case is taken by the log that lies there: it takes the next one.
        const std::string kept = databaseName + ".zonder-profiel-20210615103000" + (n == 1 ? "-2" : "");
        EXPECT_THAT(fx.services.prompts.messages,
                    ::testing::ElementsAre("Het bestand " + databaseName +
                                           " in de map Data hoorde bij geen profiel; het is niet verwijderd, "
                                           "maar bewaard als:\n" +
                                           fx.dataPath(kept)));
        const auto after = folderState(fx.services.dataDir.path());
        for (const std::string& ending : c.endings) {
            const std::string suffix = c.folder ? "/" : "";
            ASSERT_TRUE(after.contains(kept + ending + suffix)) << ending;
            EXPECT_EQ(after.at(kept + ending + suffix), before.at(databaseName + ending + suffix)) << ending;
        }
        if (c.folder) {
            EXPECT_EQ(readFile(fx.dataPath(kept + "/inhoud")), "in de map");
        }
        EXPECT_EQ(con.Profile()->Name(), name);
        EXPECT_EQ(GetConfigOption("host"), "office.local");
        EXPECT_EQ(column(con.DbCon, "pragma integrity_check"), std::vector<std::string>{"ok"});
    }
    EXPECT_EQ(readFile(fx.dataPath("Noord12017.sqlite3.zonder-profiel-20210615103000-wal")), "bewaard");
}

TEST_F(Profiles, MissingTemplateIsAnErrorAndLeavesNoDatabase)
{
    fs::remove(fx.dataPath("default.sqlite3"));
    const auto before = dataFiles();
    EXPECT_THROW(MakeProfile("Noord", 2017, "red", connectionValues()), platform::DatabaseError);
    expectNothingMade(before);

    // Once the template is back, the same name can be made.
    makeProfileDatabase(fx.dataPath("default.sqlite3"));
    EXPECT_TRUE(MakeProfile("Noord", 2017, "red", connectionValues()));
}

TEST_F(Profiles, ADamagedTemplateLeavesNoDatabase)
{
    // The copy finishes, but what it copied does not read back as a database.
    {
        std::fstream tmpl(fx.dataPath("default.sqlite3"), std::ios::in | std::ios::out | std::ios::binary);
        tmpl.seekp(4096);
        const std::string garbage(4 * 4096, 'x');
        tmpl.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const auto before = dataFiles();
    EXPECT_THROW(MakeProfile("Noord", 2017, "red", connectionValues()), platform::DatabaseError);
    expectNothingMade(before);
}

TEST_F(Profiles, ANewProfileOnAFullDiskSaysSoInItsOwnWordsAndLeavesNoDatabase)
{
    const auto before = dataFiles();
    {
        // Room for half the template.
        const FullDisk full(fx.services.dataDir.path(),
                            static_cast<std::int64_t>(fs::file_size(fx.dataPath("default.sqlite3")) / 2));
        try {
            MakeProfile("Noord", 2017, "red", connectionValues());
            ADD_FAILURE() << "no error";
        } catch (const platform::DatabaseError& e) {
            EXPECT_EQ(e.message(),
                      "Profiel aanmaken: De schijf is vol; maak ruimte vrij en probeer het opnieuw "
                      "(database or disk is full)");
        }
    }
    expectNothingMade(before);

    // With room again the same name can be made.
    EXPECT_TRUE(MakeProfile("Noord", 2017, "red", connectionValues()));
}

TEST_F(Profiles, FailingProfileRowRemovesTheCopiedDatabase)
{
    con.ProfileCon.execute("alter table profiles rename to profiles_gone");
    EXPECT_ANY_THROW(MakeProfile("Noord", 2017, "red", connectionValues()));
    EXPECT_FALSE(fs::exists(fx.dataPath("Noord2017.sqlite3")));
    EXPECT_FALSE(fs::exists(fx.dataPath("Noord2017.sqlite3-journal")));
    EXPECT_EQ(con.Profile()->Name(), "Test");

    con.ProfileCon.execute("alter table profiles_gone rename to profiles");
    EXPECT_TRUE(MakeProfile("Noord", 2017, "red", connectionValues()));
}

// Deleting a profile.

TEST_F(Profiles, DeletingAskedForProfileRemovesItsFileAndRow)
{
    const int id = addProfile("Noord", 2017);
    fx.services.prompts.answers.push_back(platform::mrYes);
    fx.services.activity = {};

    EXPECT_TRUE(DeleteProfileAndDatabase(id));
    EXPECT_THAT(fx.services.prompts.questions,
                ::testing::ElementsAre("Weet u zeker dat u profiel Noord2017.sqlite3 wilt verwijderen"));
    EXPECT_THAT(fx.services.prompts.messages, ::testing::ElementsAre("Database succesvol verwijderd!"));
    EXPECT_THAT(fx.services.activity.messages, ::testing::ElementsAre("Database verwijderen"));
    EXPECT_GE(fx.services.activity.hidden, 1);
    EXPECT_FALSE(fs::exists(fx.dataPath("Noord2017.sqlite3")));
    EXPECT_THAT(profileNames(), ::testing::ElementsAre("Test"));
    EXPECT_EQ(con.Profile()->Name(), "Test");
}

TEST_F(Profiles, DeletingAProfileLeftByACrashTakesItsLogAlongAndANewOneStartsFromTheTemplate)
{
    leaveStoppedDatabase({"", "-wal", "-shm"});
    const int id = con.AddProfile("Noord2017.sqlite3", "Noord", 2017, "red");
    fx.services.prompts.answers.push_back(platform::mrYes);
    EXPECT_TRUE(DeleteProfileAndDatabase(id));
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        SCOPED_TRACE(suffix);
        EXPECT_FALSE(fs::exists(fx.dataPath(std::string("Noord2017.sqlite3") + suffix)));
    }

    ASSERT_TRUE(MakeProfile("Noord", 2017, "red", connectionValues()));
    EXPECT_EQ(scalar(con.DbCon, "select count(*) from tbl_relation_kinds where rtk_id = 99"), 0);
    EXPECT_EQ(column(con.DbCon, "pragma integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(Profiles, TheDeleteQuestionCountsTheReportsInTheLogOfAProfileLeftByACrash)
{
    // A finished report made on the device, committed to the log only; with or without the log's index.
    const std::initializer_list<const char*> leftFiles[] = {{"", "-wal", "-shm"}, {"", "-wal"}};
    for (const auto& files : leftFiles) {
        SCOPED_TRACE(files.size());
        leaveStoppedDatabase(files,
                             "insert into tbl_visitreport_sendque (vrs_id, vrs_relation, "
                             "vrs_document_kind, vrs_local_made, vrs_state) values (-1, 100, 7, 1, 2)");
        const int id = con.AddProfile("Noord2017.sqlite3", "Noord", 2017, "red");
        fx.services.prompts.questions.clear();
        fx.services.prompts.answers.push_back(platform::mrYes);
        EXPECT_TRUE(DeleteProfileAndDatabase(id));
        EXPECT_THAT(
            fx.services.prompts.questions,
            ::testing::ElementsAre("Dit profiel bevat 1 bezoekverslag waarvan het kantoor de ontvangst "
                                   "nog niet heeft bevestigd; het wordt met het profiel verwijderd.\n\n"
                                   "Weet u zeker dat u profiel Noord2017.sqlite3 wilt verwijderen"));
        // Counting left nothing behind that keeps the files.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(fx.dataPath(std::string("Noord2017.sqlite3") + suffix))) << suffix;
    }
}

// A profile whose database cannot be read is deleted without its files: the question says that the file
// cannot be read and why, that its unconfirmed reports cannot be counted, and where it will be kept; the
// file goes there with its journal, log and index, byte for byte and replacing nothing, the row goes, and
// the profile can be made again. No leaves everything as it was.
TEST_F(Profiles, DeletingAProfileThatCannotBeReadKeepsItsFilesAside)
{
    // An empty database file, as a crash during its first write leaves it, with the files beside it.
    const std::string path = fx.dataPath("Noord2017.sqlite3");
    const std::vector<std::string> endings = {"", "-journal", "-wal", "-shm"};
    std::ofstream(path, std::ios::binary);
    for (const char* ending : {"-journal", "-wal", "-shm"})
        std::ofstream(path + ending) << "inhoud" << ending;
    std::ofstream(fx.dataPath("Noord2017.sqlite3.onleesbaar-20210615103000-shm")) << "bewaard";
    const int id = con.AddProfile("Noord2017.sqlite3", "Noord", 2017, "red");
    const std::string kept = fx.dataPath("Noord2017.sqlite3.onleesbaar-20210615103000-2");
    const std::string question =
        "Het databasebestand van dit profiel kan niet worden gelezen:\n" + path +
        "\nHet bestand is leeg.\n\nDaarom is niet bekend hoeveel bezoekverslagen het bevat waarvan het "
        "kantoor de ontvangst nog niet heeft bevestigd. Het wordt niet verwijderd, maar bewaard als:\n" +
        kept + "\n\nWeet u zeker dat u profiel Noord2017.sqlite3 wilt verwijderen";
    const auto before = folderState(fx.services.dataDir.path());

    EXPECT_FALSE(DeleteProfileAndDatabase(id)); // No
    EXPECT_THAT(fx.services.prompts.questions, ::testing::ElementsAre(question));
    EXPECT_EQ(folderState(fx.services.dataDir.path()), before);
    EXPECT_THAT(profileNames(), ::testing::ElementsAre("Noord", "Test"));

    fx.services.prompts.answers.push_back(platform::mrYes);
    EXPECT_TRUE(DeleteProfileAndDatabase(id));
    EXPECT_EQ(fx.services.prompts.questions.back(), question);
    EXPECT_THAT(fx.services.prompts.messages,
                ::testing::ElementsAre(
                    "Profiel succesvol verwijderd!\nHet databasebestand is bewaard als:\n" + kept));
    EXPECT_THAT(profileNames(), ::testing::ElementsAre("Test"));
    const auto after = folderState(fx.services.dataDir.path());
    for (const std::string& ending : endings) {
        SCOPED_TRACE(ending);
        EXPECT_FALSE(after.contains("Noord2017.sqlite3" + ending));
        const std::string keptName = fs::path(kept).filename().string() + ending;
        ASSERT_TRUE(after.contains(keptName));
        EXPECT_EQ(after.at(keptName), before.at("Noord2017.sqlite3" + ending));
    }
    EXPECT_EQ(readFile(fx.dataPath("Noord2017.sqlite3.onleesbaar-20210615103000-shm")), "bewaard");

    fx.services.prompts.messages.clear();
    ASSERT_TRUE(MakeProfile("Noord", 2017, "red", connectionValues()));
    EXPECT_TRUE(fx.services.prompts.messages.empty());
    EXPECT_EQ(con.Profile()->Name(), "Noord");
    EXPECT_EQ(GetConfigOption("host"), "office.local");
}

TEST_F(Profiles, AnswerNoOrUnknownIdChangesNothing)
{
    const int id = addProfile("Noord", 2017);
    EXPECT_FALSE(DeleteProfileAndDatabase(id)); // no answer queued: No
    EXPECT_FALSE(DeleteProfileAndDatabase(id + 100));
    EXPECT_EQ(fx.services.prompts.questions.size(), 1u);
    EXPECT_TRUE(fx.services.prompts.messages.empty());
    EXPECT_TRUE(fs::exists(fx.dataPath("Noord2017.sqlite3")));
    EXPECT_THAT(profileNames(), ::testing::ElementsAre("Noord", "Test"));
}

TEST_F(Profiles, CurrentProfileCannotBeDeleted)
{
    EXPECT_FALSE(DeleteProfileAndDatabase(con.Profile()->Id()));
    EXPECT_THAT(fx.services.prompts.messages,
                ::testing::ElementsAre("U kunt niet het profiel verwijderen waarin u aan het werk bent"));
    EXPECT_TRUE(fx.services.prompts.questions.empty());
    EXPECT_TRUE(fs::exists(fx.dataPath("Test2021.sqlite3")));
}

// A profile whose database file is gone loses its row after the question; no file is made.
TEST(ProfileWithoutDatabaseFile, LosesItsRowAfterTheQuestion)
{
    struct Case {
        int answer;
        bool deleted;
    };
    for (const Case& c : {Case{platform::mrYes, true}, Case{platform::mrNo, false}}) {
        SCOPED_TRACE(c.answer);
        ProfileFixture fx;
        makeProfileDatabase(fx.dataPath("Zuid2017.sqlite3"));
        fx.connection->AddProfile("Zuid2017.sqlite3", "Zuid", 2017, "red");
        const int id = fx.connection->AddProfile("Noord2017.sqlite3", "Noord", 2017, "red");
        fx.services.prompts.answers.push_back(c.answer);
        EXPECT_EQ(DeleteProfileAndDatabase(id), c.deleted);
        EXPECT_THAT(fx.services.prompts.questions,
                    ::testing::ElementsAre("Weet u zeker dat u profiel Noord2017.sqlite3 wilt verwijderen"));
        if (c.deleted)
            EXPECT_THAT(fx.services.prompts.messages,
                        ::testing::ElementsAre("Profiel succesvol verwijderd!"));
        else
            EXPECT_TRUE(fx.services.prompts.messages.empty());
        std::vector<std::string> names;
        for (const auto& p : fx.connection->Profiles())
            names.push_back(p->Name());
        if (c.deleted)
            EXPECT_THAT(names, ::testing::ElementsAre("Test", "Zuid"));
        else
            EXPECT_THAT(names, ::testing::ElementsAre("Noord", "Test", "Zuid"));
        EXPECT_FALSE(fs::exists(fx.dataPath("Noord2017.sqlite3")));
        EXPECT_TRUE(fs::exists(fx.dataPath("Zuid2017.sqlite3")));
    }
}

TEST_F(Profiles, FileThatCannotBeDeletedKeepsTheRowAndNamesThePath)
{
    const int id = addProfile("Noord", 2017, true);
    // A file on which something is mounted cannot be removed, also not by root.
    const ReadOnlyMount mounted(fx.dataPath("Noord2017.sqlite3"));
    if (!mounted.made())
        GTEST_SKIP() << mounted.why();
    fx.services.prompts.answers.push_back(platform::mrYes);
    fx.services.activity = {};
    try {
        DeleteProfileAndDatabase(id);
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), "Fout tijdens verwijderen van bestand " + fx.dataPath("Noord2017.sqlite3"));
    }
    EXPECT_TRUE(fx.services.prompts.messages.empty());
    EXPECT_THAT(profileNames(), ::testing::ElementsAre("Noord", "Test"));
    EXPECT_EQ(fx.services.activity.hidden, 1);
}

TEST_F(Profiles, FileSharedWithAnotherProfileOrTheCurrentOneIsKept)
{
    struct Case {
        const char* what;
        std::string sharedFile;
    };
    for (const Case& c :
         {Case{"other row", "Noord2017.sqlite3"}, Case{"current profile", "Test2021.sqlite3"}}) {
        SCOPED_TRACE(c.what);
        if (!fs::exists(fx.dataPath(c.sharedFile)))
            makeProfileDatabase(fx.dataPath(c.sharedFile));
        // Its reports stay with the file, so the question does not count them.
        platform::runScript(fx.dataPath(c.sharedFile),
                            "insert or replace into tbl_visitreport_sendque (vrs_id, vrs_relation, "
                            "vrs_document_kind, vrs_local_made, vrs_state) values (-1, 100, 7, 1, 1)");
        const int keeper = con.AddProfile(c.sharedFile, "Houder", 2017, "red");
        const int doomed = con.AddProfile(c.sharedFile, "Kopie", 2017, "red");
        fx.services.prompts.answers.push_back(platform::mrYes);
        fx.services.prompts.messages.clear();
        fx.services.prompts.questions.clear();

        EXPECT_TRUE(DeleteProfileAndDatabase(doomed));
        EXPECT_THAT(
            fx.services.prompts.questions,
            ::testing::ElementsAre("Weet u zeker dat u profiel " + c.sharedFile + " wilt verwijderen"));
        EXPECT_TRUE(fs::exists(fx.dataPath(c.sharedFile)));
        EXPECT_EQ(con.GetProfileById(doomed), nullptr);
        EXPECT_NE(con.GetProfileById(keeper), nullptr);
        EXPECT_TRUE(fx.services.prompts.messages.empty());
        con.DeleteProfile(keeper);
    }
    // The current profile's database is still usable.
    StoreConfigOption("x", "probe");
    EXPECT_EQ(GetConfigOption("probe"), "x");
}

// A new profile whose making was killed between the copy of its database and its row (another
// connection held the profiles database, so the row waited): its database is named by no profile.
// Making that profile again succeeds, and says where the file that was left is kept.
TEST(NewProfileKilledHalfWay, DoesNotBlockItsNameAndWhatItLeftIsKeptAside)
{
    ConnectionFixture f;
    installDatabases(f.services.dataDir.path());
    f.connection->OpenProfileDB(); // brings the profiles database up to date before the children use it
    f.connection->ProfileCon.close();
    const std::string path = f.dataPath("Noord2017.sqlite3");
    const auto templateSize = fs::file_size(f.dataPath("default.sqlite3"));
    const TConfigValues values = ProfileConnectionValues("17", "office.local", "8096", "https", "1234");
    std::string left;
    {
        ChildAtWork holder([&] {
            auto* other = new platform::Connection(f.dataPath("profiles.sqlite3"));
            other->execute("BEGIN IMMEDIATE");
        });
        ASSERT_EQ(holder.outcome(), "done");
        ChildAtWork maker([&] {
            f.connection->OpenProfileDB();
            MakeProfile("Noord", 2017, "red", values);
        });
        // The copy is whole; its row waits for the profiles database.
        ASSERT_TRUE(waitUntil([&] {
            std::error_code ec;
            return fs::file_size(path, ec) == templateSize && !ec && !fs::exists(path + "-journal");
        }));
        EXPECT_EQ(maker.outcome(std::chrono::milliseconds(0)), "") << "the child went on";
        EXPECT_TRUE(maker.kill());
        left = readFile(path);
    }

    f.connection->OpenProfileDB();
    EXPECT_TRUE(f.connection->Profiles().empty());
    ASSERT_TRUE(MakeProfile("Noord", 2017, "red", values));
    const std::string kept = f.dataPath("Noord2017.sqlite3.zonder-profiel-20210615103000");
    EXPECT_THAT(
        f.services.prompts.messages,
        ::testing::ElementsAre("Het bestand Noord2017.sqlite3 in de map Data hoorde bij geen profiel; het "
                               "is niet verwijderd, maar bewaard als:\n" +
                               kept));
    EXPECT_EQ(readFile(kept), left);
    ASSERT_NE(f.connection->Profile(), nullptr);
    EXPECT_EQ(f.connection->Profile()->Name(), "Noord");
    EXPECT_EQ(GetConfigOption("host"), "office.local");
    std::vector<std::string> names;
    for (const auto& p : f.connection->Profiles())
        names.push_back(p->Name());
    EXPECT_THAT(names, ::testing::ElementsAre("Noord"));
}
