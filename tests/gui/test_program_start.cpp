// Starts of the program itself, run as separate processes (offscreen) on a Data folder of their own: a
// Data folder that an earlier version left behind, a Data folder or a profile database that cannot be
// written, made so by a read-only bind mount or by file modes for a program that runs as an unprivileged
// user, and a profiles database or a profile database that cannot be used.
#include "core/admin/BackupFiles.h"
#include "gui/ProgramProcess.h"
#include "support/Fixtures.h"
#include "support/ReadOnly.h"

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace testing_support;
using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace fs = std::filesystem;

// The profiles database as the installed SQL makes it (no version table, no "style" column) and a
// profile of 50,000 reports: the first start upgrades the profiles database behind the activity dialog
// and then builds a list that takes longer than that dialog's delay, while the splash goes.
TEST(ProgramStart, TheFirstStartAfterAnUpgradeWithManyReportsRunsAndEndsInOrder)
{
    ProgramCopy folder;
    platform::runScript(folder.data("Test2021.sqlite3"), R"(
insert into tbl_relation_kinds (rtk_id, rtk_description) values (11, 'Debiteur');
insert into tbl_app_document_kinds (adk_id, adk_description, adk_start_date) values (7, 'Onderhoud', '2020-01-01');
insert into tbl_debtors (rel_id, rel_kind_id, cn_more_id, cn_lastname) values (200, 11, 'D-200', 'Jansen BV');
with recursive n(i) as (select 1 union all select i + 1 from n where i < 50000)
insert into tbl_visitreport_sendque (vrs_id, vrs_relation, vrs_document_kind, vrs_state, vrs_plan_date, vrs_week)
select i, 200, 7, 1, '2021-06-14 09:15:00', 202124 from n;
)");
    {
        platform::Connection profiles(folder.data("profiles.sqlite3"));
        ASSERT_FALSE(profiles.tableExists("tbl_databaseVersion"));
    }

    Program program(folder);
    ASSERT_TRUE(program.upOnTheProfile());
    // The request waits for the list, then the program ends in order.
    EXPECT_EQ(program.terminate(), 0);

    platform::Connection profiles(folder.data("profiles.sqlite3"));
    EXPECT_EQ(scalar(profiles, "select max(vs_number) from tbl_databaseVersion"), 2);
    EXPECT_EQ(column(profiles, "select style from profiles"), std::vector<std::string>{"red"});
    platform::Connection reports(folder.data("Test2021.sqlite3"));
    EXPECT_EQ(scalar(reports, "select count(*) from tbl_visitreport_sendque"), 50000);
}

namespace {

// The profiles database as this version keeps it, so that a start has nothing to upgrade.
void bringProfilesUpToDate(const ProgramCopy& folder)
{
    platform::runScript(
        folder.data("profiles.sqlite3"),
        "create table tbl_databaseVersion (vs_id integer primary key, vs_number integer, "
        "vs_name text, vs_appVersion text);"
        "insert into tbl_databaseVersion (vs_number, vs_name) values (2, 'profiel style update');"
        "create table tbl_hx_version_compatibilty_check (hvc_id integer primary key);"
        "alter table profiles add style text; update profiles set style = 'red';");
}

// The Data folder, or the profile database alone, made read-only by makeReadOnly(folder, path), which
// returns what undoes it (or null). What cannot be written is said, in Dutch and by its path, and nothing
// changes: with the Data folder the program ends after the message without taking the folder; with a
// profile database alone it stays up without opening that profile.
void expectWhatCannotBeWrittenIsSaid(
    const std::function<std::shared_ptr<void>(const ProgramCopy&, const std::string&)>& makeReadOnly,
    bool unprivileged)
{
    for (const bool wholeFolder : {true, false}) {
        SCOPED_TRACE(wholeFolder ? "the Data folder" : "the profile database");
        ProgramCopy folder;
        bringProfilesUpToDate(folder);
        const std::string profileDb = folder.data("Test2021.sqlite3");
        const std::shared_ptr<void> undo = makeReadOnly(folder, wholeFolder ? folder.dataDir : profileDb);
        const auto before = folder.databases();

        Program program(folder, ProgramOptions{.debugLog = true, .unprivileged = unprivileged});
        const std::string message =
            wholeFolder ? "De map Data kan niet worden beschreven:\n" + folder.dataDir +
                              "\n\nHet programma stopt zonder iets te wijzigen."
                        : "Dit bestand in de map Data kan niet worden beschreven:\n" + profileDb +
                              "\n\nHet profiel is niet geopend; er is niets gewijzigd.";
        EXPECT_THAT(program.errorOutputWith(message), HasSubstr(message));
        EXPECT_TRUE(program.running());
        if (wholeFolder) {
            // The message is up: the program has none of the folder's files open and holds no lock.
            EXPECT_THAT(program.openDataFiles(), IsEmpty());
            EXPECT_FALSE(fs::exists(folder.lockFile()));
            EXPECT_EQ(program.terminate(), 1);
        } else {
            EXPECT_TRUE(waitUntil([&] { return folder.lockHolder() == program.pid(); }));
            EXPECT_THAT(program.openDataFiles(), Not(Contains("Test2021.sqlite3")));
            EXPECT_EQ(program.terminate(), 0);
        }
        EXPECT_EQ(folder.databases(), before);
    }
}

} // namespace

TEST(ProgramStart, WhatAReadOnlyMountKeepsFromWritingIsSaidAndNothingChanges)
{
    {
        const TempDir probe;
        const ReadOnlyMount mount(probe.path());
        if (!mount.made())
            GTEST_SKIP() << mount.why();
    }
    expectWhatCannotBeWrittenIsSaid(
        [](const ProgramCopy&, const std::string& path) {
            auto mount = std::make_shared<ReadOnlyMount>(path);
            EXPECT_TRUE(mount->made()) << mount->why();
            return mount;
        },
        false);
}

TEST(ProgramStart, WhatFileModesKeepAnUnprivilegedUserFromWritingIsSaidAndNothingChanges)
{
    if (const std::string why = whyPrivilegesCannotBeDropped(); !why.empty())
        GTEST_SKIP() << why;
    expectWhatCannotBeWrittenIsSaid(
        [](const ProgramCopy& folder, const std::string& path) {
            // The user reaches the program and may write all of the folder but the path.
            fs::permissions(folder.dir.path(), fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
            for (const auto& entry : fs::directory_iterator(folder.dataDir))
                giveToUnprivileged(entry.path().string(), 0644);
            giveToUnprivileged(folder.dataDir, 0755);
            giveToUnprivileged(path, path == folder.dataDir ? 0555 : 0444);
            return std::shared_ptr<void>();
        },
        true);
}

// A profiles database that is missing or cannot be used (0 bytes after a crash during the first start or
// on a full disk, random bytes or a page of zeros from a failing disk, cut short, a folder, a database
// without the table profiles): the start says so in Dutch before anything is written, naming the file
// and what to do, and the program ends with exit status 1 and releases the folder once the message is
// closed, never staying on its splash. The file and the profiles' databases stay as they were, and the
// next start says the same.
TEST(ProgramStart, AProfilesDatabaseThatCannotBeUsedIsSaidAndTheProgramEndsWithoutChangingAnything)
{
    for (const UnusableProfilesFile& kind : unusableProfilesFiles()) {
        SCOPED_TRACE(kind.name);
        ProgramCopy folder;
        const std::string path = folder.data("profiles.sqlite3");
        fs::remove(path);
        if (kind.make)
            kind.make(path);
        const auto before = folderState(folder.dataDir);
        const std::string message = unusableProfilesFileMessage(kind, path);

        for (const char* start : {"the first start", "the next start"}) {
            SCOPED_TRACE(start);
            Program program(folder,
                            ProgramOptions{.locale = QStringLiteral("nl_NL.UTF-8"), .debugLog = true});
            EXPECT_THAT(program.errorOutputWith(message), HasSubstr(message));
            // The message is up: no database of the folder is open.
            EXPECT_TRUE(program.running());
            EXPECT_THAT(program.openDataFiles(), Each(qtplatform::DataFolderLock::kFileName));
            EXPECT_EQ(program.terminate(), 1);
            EXPECT_FALSE(fs::exists(folder.lockFile()));
            EXPECT_EQ(folderState(folder.dataDir), before);
        }
    }
}

// The program started on a Data folder whose one profile's database file exists but is no profile's
// database or a damaged one, as a crash, a full disk or a mistake leaves it: it says so, naming the file
// and why, keeps no file of it open and changes nothing in the folder (no log or index beside the file);
// it holds the folder and ends in order when asked. The programs of the kinds run side by side.
TEST(ProgramStart, AProfileDatabaseThatCannotBeUsedIsSaidAndNothingChanges)
{
    struct Start {
        explicit Start(const UnusableProfileFile& k) : kind(k) {}
        const UnusableProfileFile& kind;
        ProgramCopy folder;
        std::string profileDb = folder.data("Test2021.sqlite3");
        std::map<std::string, std::string> before;
        std::unique_ptr<Program> program;

        std::map<std::string, std::string> withoutLock() const
        {
            auto state = folderState(folder.dataDir);
            state.erase(qtplatform::DataFolderLock::kFileName);
            return state;
        }
    };
    std::vector<std::unique_ptr<Start>> starts;
    for (const UnusableProfileFile& kind : unusableProfileFiles()) {
        auto start = std::make_unique<Start>(kind);
        bringProfilesUpToDate(start->folder);
        std::filesystem::remove(start->profileDb);
        kind.make(start->profileDb);
        start->before = start->withoutLock();
        start->program = std::make_unique<Program>(
            start->folder, ProgramOptions{.locale = QStringLiteral("nl_NL.UTF-8"), .debugLog = true});
        starts.push_back(std::move(start));
    }
    for (const auto& start : starts) {
        SCOPED_TRACE(start->kind.name);
        Program& program = *start->program;
        const std::string message = "Het databasebestand van dit profiel kan niet worden gebruikt:\n" +
                                    start->profileDb + "\n" + start->kind.reason +
                                    "\n\nHet profiel is niet geopend; er is niets gewijzigd.";
        EXPECT_THAT(program.errorOutputWith(message), HasSubstr(message));
        EXPECT_TRUE(waitUntil([&] { return start->folder.lockHolder() == program.pid(); }));
        EXPECT_THAT(program.openDataFiles(), Not(Contains(::testing::StartsWith("Test2021.sqlite3"))));
    }
    for (const auto& start : starts) {
        SCOPED_TRACE(start->kind.name);
        EXPECT_EQ(start->program->terminate(), 0);
        EXPECT_EQ(start->withoutLock(), start->before);
    }
}

// A local backup killed half-way leaves its temporary copy, a part of the profile's personal data, in
// the Data folder: the next start removes it before it opens the profile, and keeps a complete backup.
TEST(ProgramStart, TheTemporaryCopyOfAKilledBackupIsRemovedAtTheStart)
{
    ProgramCopy folder;
    bringProfilesUpToDate(folder);
    const TBackupFile complete = CreateBackup(folder.dataDir, "Test2021.sqlite3",
                                              platform::DateTime::fromParts({2021, 6, 15, 10, 30, 0, 0}));
    const std::string backupBytes = readFile(complete.path());
    const std::string partial = leaveKilledBackup(folder.dataDir, "Test2021.sqlite3",
                                                  platform::DateTime::fromParts({2021, 6, 15, 10, 31, 0, 0}));
    ASSERT_TRUE(fs::exists(partial));

    Program program(folder);
    ASSERT_TRUE(program.upOnTheProfile());
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(readFile(complete.path()), backupBytes);
    EXPECT_EQ(program.terminate(), 0);
}
