// What the office refuses, against a real office-server process whose data folder fails as the device
// asks: its disk fills (a small tmpfs of its own), it turns read-only (an ext4 image that ext4 aborts under
// the open files) or a page of the table that the commit writes is zeroed. A refused commit is said as
// refused, with the office's cause; the run sends the next report and downloads the master data, and the
// refused report arrives once with a later run. A backup that the office cannot store with its row leaves
// no file there.
#include "DemoData.h"
#include "OfficeStore.h"
#include "core/admin/BackupFiles.h"
#include "core/admin/BackupSender.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "core/platform/RestCommand.h"
#include "core/sync/un_KzSyncThread.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/FullFileSystem.h"
#include "support/OfficeServerProcess.h"
#include "support/ReadOnly.h"
#include "support/ScriptedTransport.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

const std::string kNotStored =
    "is niet naar het kantoor verzonden en blijft op dit apparaat: het kantoor heeft "
    "de verzending niet vastgelegd: ";

// The office: its process on a data folder of its own with the demonstration data, on one port for its life.
struct Office {
    TempDir dir;
    // The file systems of the folder; declared before the process, which goes first.
    std::unique_ptr<FullFileSystem> tmpfs;
    std::unique_ptr<Ext4Folder> ext4;
    std::unique_ptr<OfficeServerProcess> process;
    int port = 0;
    // A page of its database that a fault zeroed, and what it held.
    std::int64_t zeroedPage = 0;
    std::string zeroedBytes;

    Office()
    {
        office::OfficeStore store(dir.path());
        office::seedDemo(store);
    }
    void start()
    {
        process = std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, dir.path(), true, port);
        port = process->port();
    }
    std::vector<std::string> column(const std::string& sql) const
    {
        platform::Connection con(dir.file("office.sqlite3"));
        return testing_support::column(con, sql);
    }
};

// Passes every request to the office; a test sees each one before it goes, and may lose its reply.
class OfficeLine : public platform::HttpTransport {
public:
    platform::HttpReply send(const platform::HttpRequest& request) override
    {
        if (before)
            before(request);
        platform::HttpReply reply = m_real.send(request);
        if (loseReply && loseReply(request))
            throw platform::RestError("Connection reset by peer");
        return reply;
    }
    std::function<void(const platform::HttpRequest&)> before;
    std::function<bool(const platform::HttpRequest&)> loseReply;

private:
    platform::CurlTransport m_real;
};

// A fault of the office's data folder: made ready before the office starts (the reason when it cannot be
// made here), striking as the first report's commit leaves the device, mended before the next report.
struct Fault {
    const char* name;
    std::function<std::string(Office&)> prepare;
    std::function<void(Office&)> strike;
    std::function<void(Office&)> mend;
    std::string cause; // as the office says it
};

std::string onFullFileSystem(Office& office)
{
    office.tmpfs = std::make_unique<FullFileSystem>(office.dir.path());
    if (!office.tmpfs->made())
        return office.tmpfs->why();
    office.tmpfs->makeRoom();
    return {};
}

// The bytes of a page of the office's database file.
std::string pageOf(const std::string& path, std::int64_t page, std::int64_t pageSize)
{
    return readFile(path).substr(static_cast<size_t>((page - 1) * pageSize), static_cast<size_t>(pageSize));
}

void writePage(const std::string& path, std::int64_t page, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY);
    const bool written =
        fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>((page - 1) * bytes.size())) ==
                       static_cast<ssize_t>(bytes.size());
    if (fd >= 0)
        close(fd);
    if (!written)
        throw std::runtime_error("cannot write page " + std::to_string(page) + " of " + path);
}

const std::vector<Fault>& faults()
{
    static const std::vector<Fault> list = {
        {"a full disk", onFullFileSystem, [](Office& o) { o.tmpfs->fill(); },
         [](Office& o) { o.tmpfs->makeRoom(); }, "database or disk is full"},
        {"a read-only folder",
         [](Office& o) {
             o.ext4 = std::make_unique<Ext4Folder>(o.dir.path());
             return o.ext4->made() ? std::string() : o.ext4->why();
         },
         [](Office& o) { o.ext4->turnReadOnly(); },
         [](Office& o) {
             o.process.reset();
             o.ext4->mountAgain();
             o.start();
         },
         "disk I/O error"},
        {"a zeroed page of the table that the commit writes", [](Office&) { return std::string(); },
         [](Office& o) {
             // The table of committed transactions, which every commit writes.
             platform::Connection con(o.dir.file("office.sqlite3"));
             o.zeroedPage =
                 scalar(con, "select rootpage from sqlite_schema where name = 'committed_transactions'");
             const std::int64_t size = scalar(con, "pragma page_size");
             con.close();
             o.zeroedBytes = pageOf(o.dir.file("office.sqlite3"), o.zeroedPage, size);
             writePage(o.dir.file("office.sqlite3"), o.zeroedPage, std::string(o.zeroedBytes.size(), '\0'));
         },
         [](Office& o) {
             // The office's administrator puts the page back while the office is stopped.
             o.process.reset();
             writePage(o.dir.file("office.sqlite3"), o.zeroedPage, o.zeroedBytes);
             o.start();
         },
         "database disk image is malformed"},
    };
    return list;
}

struct OfficeRefusalE2E : ::testing::Test {
    std::unique_ptr<Office> office;
    ProfileFixture profile;
    std::shared_ptr<OfficeLine> line = std::make_shared<OfficeLine>();
    TKzSyncThread* thread = nullptr;

    void SetUp() override
    {
        thread = GetSyncThread(nullptr);
        thread->setTransport(line);
    }
    void TearDown() override { FreeSyncThread(); }

    // A new office whose folder the fault makes ready; the reason when it cannot be made here.
    std::string startOffice(const std::function<std::string(Office&)>& prepare)
    {
        office = std::make_unique<Office>();
        if (std::string why = prepare(*office); !why.empty())
            return why;
        office->start();
        profile.exec(
            "delete from Configurations where conf_key in ('host', 'port', 'transport', 'accountid', "
            "'mobiledeviceid');"
            "insert into Configurations (conf_key, conf_value) values ('host', '127.0.0.1'), "
            "('port', '" +
            std::to_string(office->port) +
            "'), ('transport', 'http'), ('accountid', '1'), ('mobiledeviceid', '1');");
        return {};
    }
    void addReadyReport(std::int64_t id)
    {
        const std::string i = std::to_string(id);
        profile.exec("insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, "
                     "vrs_local_made, vrs_state, vrs_conversation_report) values (" +
                     i + ", 1, 2001, 1, 2, 'Verslag " + i +
                     "');"
                     "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) "
                     "values (" +
                     i + ", " + i + ", 1, 'Dak');");
    }
    // One run as the sync button starts it; the messages it showed.
    std::vector<std::string> run()
    {
        profile.services.prompts.messages.clear();
        thread->Exec();
        return profile.services.prompts.messages;
    }
    std::vector<std::string> local(const std::string& sql) { return column(profile.connection->DbCon, sql); }
    // How often the office holds each report, by its conversation report.
    std::vector<std::string> atOffice()
    {
        return office->column(
            "select vrs_conversation_report || ' ' || count(*) from tbl_visitreport_sendque "
            "group by vrs_conversation_report order by 1");
    }
    // Strikes as the first commit leaves the device and mends before the second report starts.
    void faultAtFirstCommit(const Fault& fault)
    {
        int commits = 0, starts = 0;
        line->before = [this, &fault, commits, starts](const platform::HttpRequest& r) mutable {
            const std::string method = methodOf(r);
            if (method == "CommitTransaction" && ++commits == 1)
                fault.strike(*office);
            if (method == "StartTransaction" && ++starts == 2)
                fault.mend(*office);
        };
    }
};

} // namespace

TEST_F(OfficeRefusalE2E, ARefusedCommitIsSaidWithTheOfficesCauseAndTheRunGoesOn)
{
    std::string notTried; // the faults that cannot be made here, and why
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        if (const std::string why = startOffice(fault.prepare); !why.empty()) {
            notTried += std::string(fault.name) + ": " + why + "; ";
            continue;
        }
        addReadyReport(-1);
        addReadyReport(-2); // sent first
        faultAtFirstCommit(fault);
        EXPECT_EQ(run(), std::vector<std::string>{"Bezoekverslag (2) " + kNotStored + fault.cause})
            << "the run went on to its end";
        line->before = nullptr;
        // Not stored: on the device as one not sent, open again; the second report arrived.
        EXPECT_EQ(local("select vrs_id from tbl_visitreport_sendque"), std::vector<std::string>{"-2"});
        EXPECT_EQ(local("select conf_key from Configurations where conf_key like 'pendingcommit%'"),
                  std::vector<std::string>{});
        EXPECT_EQ(atOffice(), std::vector<std::string>{"Verslag -1 1"});
        EXPECT_GT(std::stoll(local("select count(*) from tbl_app_document_kinds").at(0)), 0)
            << "the master data came down";

        // With the office mended the next run sends it, once.
        EXPECT_EQ(run(), std::vector<std::string>{});
        EXPECT_EQ(local("select vrs_id from tbl_visitreport_sendque"), std::vector<std::string>{});
        EXPECT_EQ(atOffice(), (std::vector<std::string>{"Verslag -1 1", "Verslag -2 1"}));
        EXPECT_EQ(run(), std::vector<std::string>{});
        EXPECT_EQ(atOffice(), (std::vector<std::string>{"Verslag -1 1", "Verslag -2 1"}));
        office.reset();
    }
    if (!notTried.empty())
        GTEST_SKIP() << notTried;
}

// The office refused the commit, but neither its answers to the commit nor to the rollback reached the
// device: the run ends with the outcome unknown. The next run asks again and hears that the office did
// not store it; it goes on with the other report and the download, and the run after sends it once.
TEST_F(OfficeRefusalE2E, ARefusedCommitWhoseAnswersWereLostIsSettledAsNotStoredByTheNextRun)
{
    if (const std::string why = startOffice(onFullFileSystem); !why.empty())
        GTEST_SKIP() << why;
    addReadyReport(-2);
    line->before = [this](const platform::HttpRequest& r) {
        if (methodOf(r) == "CommitTransaction")
            office->tmpfs->fill();
    };
    line->loseReply = [](const platform::HttpRequest& r) {
        const std::string method = methodOf(r);
        return method == "CommitTransaction" || method == "RollBackTransaction";
    };
    const std::vector<std::string> lost = run();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_THAT(lost[0], ::testing::HasSubstr("Niet bekend of de server Bezoekverslag (2) heeft opgeslagen"));
    ASSERT_EQ(local("select count(*) from Configurations where conf_key like 'pendingcommit%'"),
              std::vector<std::string>{"1"});

    line->before = nullptr;
    line->loseReply = nullptr;
    office->tmpfs->makeRoom();
    addReadyReport(-1);
    EXPECT_EQ(run(),
              std::vector<std::string>{"Bezoekverslag (2) " + kNotStored + "database or disk is full"});
    EXPECT_EQ(local("select vrs_id from tbl_visitreport_sendque"), std::vector<std::string>{"-2"});
    EXPECT_EQ(local("select count(*) from Configurations where conf_key like 'pendingcommit%'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(atOffice(), std::vector<std::string>{"Verslag -1 1"});
    EXPECT_GT(std::stoll(local("select count(*) from tbl_app_document_kinds").at(0)), 0);

    EXPECT_EQ(run(), std::vector<std::string>{});
    EXPECT_EQ(atOffice(), (std::vector<std::string>{"Verslag -1 1", "Verslag -2 1"}));
}

// A backup whose file fits on the office's disk and whose row does not: refused, and nothing of it stays
// there; once there is room it is stored once, with its row.
TEST_F(OfficeRefusalE2E, ABackupTheOfficeCannotStoreWithItsRowLeavesNoFileThere)
{
    if (const std::string why = startOffice(onFullFileSystem); !why.empty())
        GTEST_SKIP() << why;
    profile.services.clock.current = platform::DateTime::fromParts({2020, 3, 3, 14, 5, 9, 0});
    // Sends a backup of the profile; with roomForTheFileOnly the office's disk has room for the file alone.
    const auto send = [&](bool roomForTheFileOnly) {
        const TBackupFile file =
            CreateBackup(profile.services.dataDir.path(), "Test2021.sqlite3", profile.services.clock.current);
        if (roomForTheFileOnly)
            office->tmpfs->fill(fs::file_size(file.path()));
        sendBackup(file, [&](const std::string& name, const std::string& base64) {
            TSynchroniserBackupSender(profile.connection->DbCon, line).SendFile(name, base64, 0, 0);
        });
    };
    const std::string name = "1_1_Backup_20200303140509_Test2021.sqlite3";
    const auto files = [&](const std::string& folder) {
        std::vector<std::string> names;
        if (fs::exists(office->dir.file(folder)))
            for (const auto& entry : fs::directory_iterator(office->dir.file(folder)))
                names.push_back(entry.path().filename().string());
        return names;
    };

    try {
        send(true);
        ADD_FAILURE() << "stored without room for its row";
    } catch (const platform::RestServerError& e) {
        EXPECT_EQ(std::string(e.what()), "database or disk is full");
    }
    EXPECT_EQ(files("backups/1"), std::vector<std::string>{});
    EXPECT_EQ(files("incoming"), std::vector<std::string>{});
    office->tmpfs->makeRoom();
    EXPECT_EQ(office->column("select count(*) from backups"), std::vector<std::string>{"0"});

    send(false);
    EXPECT_EQ(files("backups/1"), std::vector<std::string>{name});
    EXPECT_EQ(files("incoming"), std::vector<std::string>{});
    EXPECT_EQ(office->column("select file_name || ' ' || size from backups"),
              std::vector<std::string>{name + " " +
                                       std::to_string(fs::file_size(office->dir.file("backups/1/" + name)))});
}
