// Backups of the profile database: their names, the copy made with the online backup, the encoding in
// lines of 76 characters and the deletion after a send, also when the send fails.
#include "core/admin/BackupFiles.h"
#include "core/platform/Base64.h"
#include "core/platform/Errors.h"
#include "core/platform/RestCommand.h"
#include "support/Fixtures.h"
#include "support/FullDisk.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace testing_support;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Milliseconds are always zero, so backup names depend only on the parts given.
platform::DateTime at(int year, int month, int day, int hour, int minute, int second)
{
    return platform::DateTime::fromParts({year, month, day, hour, minute, second, 0});
}

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Sorting makes the ElementsAre checks independent of the order in which the directory is
    // listed.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> backupsIn(const std::string& dir)
{
    std::vector<std::string> names;
    // rfind(prefix, 0) only matches at position 0, so this is a prefix test. It also keeps
    // ".partial" leftovers that start with "Backup_".
    for (const std::string& n : filesIn(dir))
        if (n.rfind("Backup_", 0) == 0)
            names.push_back(n);
    return names;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The binary and trunc flags write the bytes exactly and replace any earlier file of that
    // name.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Backups : ::testing::Test {
    ProfileFixture f;
    const std::string dataDir = f.services.dataDir.path();
    // A fixed moment makes every expected backup name predictable.
    const platform::DateTime moment = at(2020, 3, 3, 14, 5, 9);
};

} // namespace

TEST(BackupNames, NameTheTimeAndTheDatabase)
{
    struct Case {
        platform::DateTime now;
        const char* database;
        int sequence;
        const char* name;
    };
    // The format is Backup_, then yyyyMMddhhmmss, then "_" and the database name. Sequence 1 adds
    // nothing; sequence n adds "-n" after the time without padding, so 11 gives "-11".
    const Case cases[] = {
        {at(2020, 3, 3, 14, 5, 9), "Zuid2017.sqlite3", 1, "Backup_20200303140509_Zuid2017.sqlite3"},
        {at(2020, 3, 5, 14, 7, 9), "Profile2017.sqlite3", 1, "Backup_20200305140709_Profile2017.sqlite3"},
        {at(2021, 12, 31, 0, 0, 0), "A.sqlite3", 1, "Backup_20211231000000_A.sqlite3"},
        {at(2021, 1, 2, 23, 59, 59), "A.sqlite3", 1, "Backup_20210102235959_A.sqlite3"},
        {at(2020, 3, 3, 14, 5, 9), "Zuid2017.sqlite3", 2, "Backup_20200303140509-2_Zuid2017.sqlite3"},
        {at(2020, 3, 3, 14, 5, 9), "Zuid2017.sqlite3", 11, "Backup_20200303140509-11_Zuid2017.sqlite3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backupFileName(c.now, c.database, c.sequence), c.name);
    }
}

TEST_F(Backups, ABackupIsACompleteCopyOfTheProfileDatabase)
{
    // Two rows go in before the backup so the copy can be checked for data and not just schema.
    f.exec(
        "insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project'), (11, 'Debiteur')");
    const TBackupFile file = CreateBackup(dataDir, "Test2021.sqlite3", moment);
    EXPECT_EQ(file.Directory, dataDir);
    EXPECT_EQ(file.FileName, "Backup_20200303140509_Test2021.sqlite3");
    EXPECT_EQ(file.path(), dataDir + "/Backup_20200303140509_Test2021.sqlite3");

    platform::Connection copy(file.path());
    // The copy is opened read-only, so the integrity check cannot change it.
    copy.setReadOnly(true);
    copy.open();
    EXPECT_EQ(column(copy, "pragma integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(column(copy, "select rtk_description from tbl_relation_kinds order by rtk_id"),
              (std::vector<std::string>{"Project", "Debiteur"}));
    // The copy has the same set of tables as the live database.
    EXPECT_EQ(copy.tableNames(), f.connection->DbCon.tableNames());
    // Nothing but the copy was left behind (the open profile database keeps its log beside it), and the
    // profile database still works.
    EXPECT_THAT(filesIn(dataDir), ElementsAre("Backup_20200303140509_Test2021.sqlite3", "Test2021.sqlite3",
                                              "Test2021.sqlite3-shm", "Test2021.sqlite3-wal",
                                              "default.sqlite3", "profiles.sqlite3"));
    // A further insert after the backup shows the live profile database is still usable.
    f.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (13, 'Medewerker')");
}

TEST_F(Backups, ASecondBackupInTheSameSecondKeepsTheFirst)
{
    f.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project')");
    // All three backups share one moment, so only the sequence suffix tells them apart.
    const TBackupFile first = CreateBackup(dataDir, "Test2021.sqlite3", moment);
    f.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (11, 'Debiteur')");
    const TBackupFile second = CreateBackup(dataDir, "Test2021.sqlite3", moment);
    const TBackupFile third = CreateBackup(dataDir, "Test2021.sqlite3", moment);
    EXPECT_EQ(first.FileName, "Backup_20200303140509_Test2021.sqlite3");
    EXPECT_EQ(second.FileName, "Backup_20200303140509-2_Test2021.sqlite3");
    EXPECT_EQ(third.FileName, "Backup_20200303140509-3_Test2021.sqlite3");
    platform::Connection one(first.path()), two(second.path());
    // The first file still holds one row and the second holds two. So each later backup wrote a
    // new file and did not overwrite the earlier one.
    EXPECT_EQ(scalar(one, "select count(*) from tbl_relation_kinds"), 1);
    EXPECT_EQ(scalar(two, "select count(*) from tbl_relation_kinds"), 2);
}

TEST_F(Backups, AFailedBackupLeavesNoFile)
{
    struct Case {
        const char* label;
        std::string database;
        bool fullDisk;
        const char* cause; // part of the message, when it matters
    };
    // A file that is not a database, under a database name, provides the "no database" case.
    writeGarbage(f.dataPath("Garbage2021.sqlite3"));
    const Case cases[] = {
        {"missing database", "Missing2021.sqlite3", false, ""},
        {"no database", "Garbage2021.sqlite3", false, ""},
        {"full disk", "Test2021.sqlite3", true,
         "Backup: De schijf is vol; maak ruimte vrij en probeer het opnieuw (database or disk is full)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The optional builds FullDisk only for the full-disk case and destroys it at the end of
        // that iteration.
        std::optional<FullDisk> full;
        if (c.fullDisk)
            full.emplace(dataDir, 4096);
        try {
            CreateBackup(dataDir, c.database, moment);
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_THAT(e.what(), StartsWith("Failed to backup! Exception:"));
            // An empty cause matches any message, so the first two cases only check the prefix.
            EXPECT_THAT(e.what(), HasSubstr(c.cause));
        }
        // No file starting with "Backup_" may remain, and that includes a temporary copy.
        EXPECT_THAT(backupsIn(dataDir), IsEmpty());
    }
    // After all three failures the directory is exactly as it was, apart from the garbage file the
    // test made.
    EXPECT_THAT(filesIn(dataDir),
                ElementsAre("Garbage2021.sqlite3", "Test2021.sqlite3", "Test2021.sqlite3-shm",
                            "Test2021.sqlite3-wal", "default.sqlite3", "profiles.sqlite3"));
}

TEST_F(Backups, ABackupWhileAnotherConnectionWritesIsWholeOrNone)
{
    struct Case {
        const char* label;
        int holdMs; // how long the writer keeps the database locked
        bool made;
    };
    // CreateBackup below gets 500 as its last argument. That is the wait the labels refer to: 150
    // ms ends within it and 2000 ms outlasts it.
    const Case cases[] = {{"the writer finishes within the wait", 150, true},
                          {"the writer holds on past the wait", 2000, false}};
    // A writer holds up the copy where the profile database keeps a rollback journal (a file system
    // without shared memory for the log's index).
    f.connection->DbCon.close();
    {
        // The inner scope closes this connection before the writers open the file.
        platform::Connection journal(f.dataPath("Test2021.sqlite3"));
        journal.execute("PRAGMA journal_mode = DELETE");
    }
    int sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        platform::Connection writer(f.dataPath("Test2021.sqlite3"));
        writer.open();
        // Each case writes its own key, so the count in the copy tests this case's commit only.
        const std::string key = "written" + std::to_string(++sequence);
        writer.execute("BEGIN EXCLUSIVE; insert into Configurations (conf_key, conf_value) values ('" + key +
                       "', 'x');");
        // The thread commits after holdMs and is joined before the checks, so the writer always
        // finishes, whatever the backup did.
        std::thread finish([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
            writer.execute("COMMIT");
        });
        std::optional<TBackupFile> made;
        std::string error;
        try {
            // The seconds field takes the case's sequence, so each case's backup gets its own
            // name.
            made = CreateBackup(dataDir, "Test2021.sqlite3", at(2020, 3, 3, 14, 5, sequence), 500);
        } catch (const platform::Error& e) {
            error = e.what();
        }
        finish.join();
        EXPECT_EQ(made.has_value(), c.made) << error;
        if (made) {
            platform::Connection copy(made->path());
            // The row committed after the wait is in the copy, so the copy was taken after the
            // commit and not before it.
            EXPECT_EQ(scalar(copy, "select count(*) from Configurations where conf_key = '" + key + "'"), 1);
            // The successful copy is removed so the next case's backupsIn check only sees its own
            // result.
            fs::remove(made->path());
        } else {
            EXPECT_THAT(error, StartsWith("Failed to backup! Exception:"));
            EXPECT_THAT(backupsIn(dataDir), IsEmpty()) << "no empty or partial copy is left";
        }
    }
}

TEST_F(Backups, ABackupOfALoggingDatabaseIsOneFileWithWhatWasCommitted)
{
    // Committed rows still in the log, and a writer in the middle of its transaction.
    f.exec("insert into tbl_relation_kinds (rtk_id, rtk_description) values (1, 'Project')");
    // BEGIN IMMEDIATE leaves an uncommitted row open for the whole backup.
    platform::Connection writer(f.dataPath("Test2021.sqlite3"));
    writer.execute(
        "BEGIN IMMEDIATE; insert into tbl_relation_kinds (rtk_id, rtk_description) values (11, 'Debiteur');");
    // The backup is made while that transaction is still open; the commit comes only afterwards.
    const TBackupFile file = CreateBackup(dataDir, "Test2021.sqlite3", moment, 500);
    writer.execute("COMMIT");

    // The copy goes on its own: moved away from the Data folder, it holds what was committed then.
    EXPECT_THAT(backupsIn(dataDir), ElementsAre(file.FileName)) << "no log or index beside the copy";
    TempDir elsewhere;
    // Renaming into another directory separates the copy from any -wal or -shm file of the same
    // name.
    fs::rename(file.path(), elsewhere.file("copy.sqlite3"));
    platform::Connection copy(elsewhere.file("copy.sqlite3"));
    EXPECT_EQ(column(copy, "pragma journal_mode"), std::vector<std::string>{"delete"});
    // Project was committed before the backup and is in the copy; Debiteur was still uncommitted
    // and is not.
    EXPECT_EQ(column(copy, "select rtk_description from tbl_relation_kinds order by rtk_id"),
              std::vector<std::string>{"Project"});
}

TEST_F(Backups, TheEncodingHasLinesOf76CharactersSeparatedByCrLf)
{
    struct Case {
        size_t bytes;
        std::vector<size_t> lines;
    };
    // 57 bytes give one full line of 76 characters.
    const Case cases[] = {{0, {}},       {1, {4}},        {57, {76}},
                          {58, {76, 4}}, {114, {76, 76}}, {200, {76, 76, 76, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string bytes;
        for (size_t i = 0; i < c.bytes; ++i)
            bytes += static_cast<char>(i * 7 + 3);
        const TBackupFile file{dataDir, "bytes.bin"};
        writeFile(file.path(), bytes);
        const std::string text = EncodeBackupToStream(file);
        std::vector<size_t> lines;
        // Each piece before a CRLF is a line, and the text after the last CRLF is the final line.
        // Empty text gives no lines.
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find("\r\n", start);
            lines.push_back((end == std::string::npos ? text.size() : end) - start);
            start = end == std::string::npos ? text.size() : end + 2;
        }
        EXPECT_EQ(lines, c.lines);
        // No other line breaks than the CR LF between the lines.
        const auto breaks = static_cast<size_t>(lines.empty() ? 0 : lines.size() - 1);
        // The counts of \n and \r both equal lines - 1. That rules out a trailing break and any
        // bare CR or LF.
        EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), breaks);
        EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\r')), breaks);
        // Decoding the whole text, CRLFs included, gives back the original bytes.
        EXPECT_EQ(platform::base64Decode(text), bytes);
    }
}

TEST_F(Backups, ASentBackupIsDeletedAlsoWhenTheSendFails)
{
    struct Case {
        const char* label;
        bool sendFails;
    };
    for (const Case& c : {Case{"sent", false}, Case{"send failed", true}}) {
        SCOPED_TRACE(c.label);
        const TBackupFile file = CreateBackup(dataDir, "Test2021.sqlite3", moment);
        std::string sentName, sentData;
        // The lambda records what sendBackup passes it. In the failing case it throws after
        // recording, so the checks below still see the sent name and data.
        auto send = [&](const std::string& name, const std::string& data) {
            sentName = name;
            sentData = data;
            if (c.sendFails)
                throw platform::RestError("Connection refused");
        };
        // The bytes are read before sending, because the file is gone afterwards.
        const std::string bytes = readFile(file.path());
        if (c.sendFails)
            EXPECT_THROW(sendBackup(file, send), platform::RestError);
        else
            sendBackup(file, send);
        EXPECT_EQ(sentName, "Backup_20200303140509_Test2021.sqlite3");
        EXPECT_EQ(platform::base64Decode(sentData), bytes);
        // The file is deleted whether or not the send succeeded, and the RestError still reaches
        // the caller.
        EXPECT_FALSE(fs::exists(file.path()));
        EXPECT_THAT(backupsIn(dataDir), IsEmpty());
    }
}

TEST_F(Backups, ABackupThatCannotBeReadIsNotSent)
{
    // The backup file is built by hand and never written, so reading it must fail before send is
    // called.
    const TBackupFile missing{dataDir, "Backup_20200303140509_Test2021.sqlite3"};
    bool sent = false;
    EXPECT_THROW(sendBackup(missing, [&](const std::string&, const std::string&) { sent = true; }),
                 platform::Error);
    EXPECT_FALSE(sent);
}

// A backup killed half-way leaves its temporary copy, a part of the profile's personal data. The next
// backup removes it, and any other that a killed run left (of another profile, at another time, with its
// journal); complete backups, and what only looks like a temporary copy, stay.
TEST(UnfinishedBackups, TheNextBackupRemovesWhatAKilledBackupLeft)
{
    TempDir data;
    makeProfileDatabase(data.file("Zuid2017.sqlite3"));
    const std::string partial = leaveKilledBackup(data.path(), "Zuid2017.sqlite3", at(2020, 3, 3, 14, 5, 9));
    ASSERT_TRUE(fs::is_regular_file(partial));
    // All of these are deleted by the next backup. They have the form Backup_<14
    // digits>[-n]_<database>.partial, one of them with "-journal" after it.
    const std::vector<std::string> leftByOthers = {"Backup_20200303140509-2_Noord2017.sqlite3.partial",
                                                   "Backup_20190101000000_Noord2017.sqlite3.partial",
                                                   "Backup_20190101000000_Noord2017.sqlite3.partial-journal"};
    // These are kept: a finished backup, a 4-digit time, an empty database name, a "-wal" suffix,
    // and names that do not start with "Backup_". Each holds its own name, so readFile can prove
    // it was not touched.
    const std::vector<std::string> others = {"Backup_20200303140508_Zuid2017.sqlite3",
                                             "Backup_2020_Zuid2017.sqlite3.partial",
                                             "Backup_20200303140509_.partial",
                                             "Backup_20200303140509_Zuid2017.sqlite3.partial-wal",
                                             "Notities.partial",
                                             "Zuid2017.sqlite3.partial"};
    for (const std::string& name : leftByOthers)
        writeFile(data.file(name), "half");
    for (const std::string& name : others)
        writeFile(data.file(name), name);
    // A directory whose name matches the pattern is also left alone.
    fs::create_directory(data.file("Backup_20200303140509_Map.sqlite3.partial"));

    // The next backup is a minute later, so its own name differs from the killed one.
    const TBackupFile next = CreateBackup(data.path(), "Zuid2017.sqlite3", at(2020, 3, 3, 14, 6, 0));
    EXPECT_FALSE(fs::exists(partial));
    for (const std::string& name : leftByOthers)
        EXPECT_FALSE(fs::exists(data.file(name))) << name;
    for (const std::string& name : others)
        EXPECT_EQ(readFile(data.file(name)), name);
    EXPECT_TRUE(fs::is_directory(data.file("Backup_20200303140509_Map.sqlite3.partial")));
    platform::Connection copy(next.path());
    // The new backup passes quick_check.
    EXPECT_EQ(column(copy, "pragma quick_check"), std::vector<std::string>{"ok"});
}
