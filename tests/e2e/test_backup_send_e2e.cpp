// Backups of the profile database sent by the program's sender to a real office-server process: the
// file arrives under the account and device ids and its own name with the same bytes, travels as Base64
// in lines of 76 characters, and the local copy is deleted afterwards, also when the server is down. Every
// profile name that the device accepts gives a backup that arrives, under a sanitised name beside the others.
#include "core/admin/BackupFiles.h"
#include "core/admin/BackupSender.h"
#include "core/data/Profiles.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "core/platform/RestCommand.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/OfficeServerProcess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Passes every request on to the server and keeps a copy of it.
class RecordingTransport : public platform::HttpTransport {
public:
    platform::HttpReply send(const platform::HttpRequest& request) override
    {
        requests.push_back(request);
        return m_real.send(request);
    }
    std::vector<platform::HttpRequest> requests;

private:
    platform::CurlTransport m_real;
};

struct BackupSendE2E : ::testing::Test {
    ProfileFixture fx;
    TempDir serverDir;
    std::unique_ptr<OfficeServerProcess> server =
        std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, serverDir.path(), true);
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();

    BackupSendE2E()
    {
        fx.services.clock.current = platform::DateTime::fromParts({2020, 3, 3, 14, 5, 9, 0});
        const std::string port = std::to_string(server->port());
        // The demonstration account serves as office and as support server.
        for (const auto& [key, value] : {std::pair{"host", "127.0.0.1"},
                                         {"port", port.c_str()},
                                         {"transport", "http"},
                                         {"accountid", "1"},
                                         {"mobiledeviceid", "1"},
                                         {"hosttaldix", "127.0.0.1"},
                                         {"porttaldix", port.c_str()},
                                         {"transporttaldix", "http"},
                                         {"accounttaldix", "1"},
                                         {"deviceidtaldix", "1"}})
            StoreConfigOption(value, key);
    }
    TBackupFile backup() const
    {
        return CreateBackup(fx.services.dataDir.path(), "Test2021.sqlite3", fx.services.clock.current);
    }
    // Sends the backup with the program's sender to the office or the support server.
    void send(const TBackupFile& file, bool office)
    {
        sendBackup(file, [&](const std::string& name, const std::string& base64) {
            TSynchroniserBackupSender sender(fx.connection->DbCon, transport);
            if (office)
                sender.SendFile(name, base64, 0, 0);
            else
                sender.SendFileTaldix(name, base64);
        });
    }
};

} // namespace

TEST_F(BackupSendE2E, ABackupArrivesUnderTheIdsAndItsNameAndIsDeletedLocally)
{
    for (bool office : {true, false}) {
        SCOPED_TRACE(office ? "office" : "support");
        transport->requests.clear();
        fs::remove_all(serverDir.file("backups"));
        const TBackupFile file = backup();
        const std::string bytes = readFile(file.path());
        send(file, office);

        const std::string arrived = serverDir.file("backups/1/1_1_Backup_20200303140509_Test2021.sqlite3");
        ASSERT_TRUE(fs::exists(arrived));
        EXPECT_EQ(readFile(arrived), bytes);
        EXPECT_FALSE(fs::exists(file.path()));

        ASSERT_EQ(transport->requests.size(), 1u);
        const nlohmann::json body = nlohmann::json::parse(transport->requests[0].body);
        EXPECT_EQ(body["filename"], "1_1_Backup_20200303140509_Test2021.sqlite3");
        const std::string data = body["data"].get<std::string>();
        ASSERT_GT(data.size(), 76u);
        // Every line but the last has 76 characters, and lines end with CR LF.
        size_t start = 0;
        for (size_t end; (end = data.find("\r\n", start)) != std::string::npos; start = end + 2)
            ASSERT_EQ(end - start, 76u) << "line at " << start;
        EXPECT_LE(data.size() - start, 76u);
        EXPECT_EQ(data.find('\n', 0), 77u);
    }
}

TEST_F(BackupSendE2E, ABackupForAServerThatIsDownIsDeletedLocally)
{
    server->stop();
    for (bool office : {true, false}) {
        SCOPED_TRACE(office ? "office" : "support");
        const TBackupFile file = backup();
        EXPECT_THROW(send(file, office), platform::RestError);
        EXPECT_FALSE(fs::exists(file.path()));
    }
}

TEST_F(BackupSendE2E, EveryProfileNameTheDeviceAcceptsGivesABackupThatArrivesBesideTheOthers)
{
    // The longest profile name that the device accepts in its Data folder.
    std::string longest;
    for (size_t n = 300; longest.empty() && n > 0; --n)
        if (IsValidProfileName(std::string(n, 'k'), 2021))
            longest = std::string(n, 'k');
    ASSERT_FALSE(longest.empty());
    // The largest account and device number make the longest name the office is sent.
    const std::string largest = "2147483647";
    platform::runScript(serverDir.file("office.sqlite3"), "insert into accounts values (" + largest +
                                                              ", 'Groot'); insert into devices values (" +
                                                              largest + ", " + largest + ", 'groot');");
    struct Case {
        std::string profile;
        std::string ids;     // account and device
        std::string arrived; // empty: the shortened name, found as the one new file
    };
    const std::string prefix = "1_1_Backup_20200303140509_";
    const Case cases[] = {
        {"Klant:Noord", "1", prefix + "Klant_Noord2021.sqlite3"},
        // Another profile whose name sanitises to the same does not replace the first one's backup.
        {"Klant_Noord", "1", prefix + "Klant_Noord2021 (2).sqlite3"},
        {"C:Oost \"*?|\"", "1", prefix + "C_Oost \"*?|\"2021.sqlite3"},
        {longest, largest, ""},
    };
    std::map<std::string, std::string> arrived; // stored name, bytes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        StoreConfigOption(c.ids, "accountid");
        StoreConfigOption(c.ids, "mobiledeviceid");
        const std::string folder = serverDir.file("backups/" + c.ids);
        ASSERT_TRUE(IsValidProfileName(c.profile, 2021));
        const std::string database = ProfileDatabaseName(c.profile, 2021);
        makeProfileDatabase(fx.dataPath(database));
        platform::runScript(fx.dataPath(database),
                            "create table marker (name text); insert into marker values ('" + c.profile +
                                "');");
        const TBackupFile file =
            CreateBackup(fx.services.dataDir.path(), database, fx.services.clock.current);
        const std::string bytes = readFile(file.path());
        send(file, true);
        EXPECT_FALSE(fs::exists(file.path()));

        std::string name = c.arrived;
        if (name.empty()) {
            // Longer than a file name may be: it loses the end of the profile name, not its extension.
            ASSERT_GT(("2147483647_2147483647_" + file.FileName).size(), 255u);
            ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
            name = fs::directory_iterator(folder)->path().filename().string();
            EXPECT_EQ(name.rfind(largest + "_" + largest + "_Backup_20200303140509_kkkk", 0), 0u) << name;
            EXPECT_EQ(name.size(), 255u);
            EXPECT_EQ(name.substr(name.size() - 8), ".sqlite3");
        }
        ASSERT_TRUE(fs::exists(folder + "/" + name)) << name;
        EXPECT_EQ(readFile(folder + "/" + name), bytes);
        arrived[folder + "/" + name] = bytes;
    }
    // Each backup is there whole, none replaced another.
    for (const auto& [path, bytes] : arrived)
        EXPECT_EQ(readFile(path), bytes) << path;
    EXPECT_EQ(std::distance(fs::directory_iterator(serverDir.file("backups/1")), fs::directory_iterator()),
              3);
}
