// The backup upload: SendFile to the office server and SendFileTaldix to the support server, each
// posting the file object with the right ids, and the failures that reach the caller.
#include "core/platform/Errors.h"
#include "core/sync/dm_SynchroniserD10.h"
#include "support/ScriptedTransport.h"
#include "support/SyncDatabase.h"

#include <gtest/gtest.h>

using nlohmann::json;
using testing_support::ScriptedTransport;

namespace {

// Every upload in this file sends this backup name, so the filename checks can name it exactly.
const std::string kName = "Backup_20200305140709_Profile2017.sqlite3";

// Every request the synchroniser makes goes through the shared ScriptedTransport, which records
// it. SetUp stores only the support server's settings: host, port, scheme, account and device.
struct BackupUpload : ::testing::Test {
    testing_support::SyncDatabase data;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    TdmSynchroniserD10 sync{transport};

    void SetUp() override
    {
        data.attach(sync);
        data.setConfig("hosttaldix", "support.example");
        data.setConfig("porttaldix", "443");
        data.setConfig("transporttaldix", "https");
        data.setConfig("accounttaldix", "55");
        data.setConfig("deviceidtaldix", "66");
    }
    // Both helpers read the first recorded request, so they are only valid after at least one
    // send.
    std::string url() const { return transport->requests.at(0).url; }
    json body() const { return json::parse(transport->requests.at(0).body); }
};

} // namespace

TEST_F(BackupUpload, OfficeServerGetsTheFileUnderItsIds)
{
    // The office ids come before the last two arguments in the path, here 0/0. The same ids prefix
    // the filename, and the body holds exactly two fields.
    sync.SendFile(kName, "QUJD\r\nREVG", 0, 0);
    ASSERT_EQ(transport->requests.size(), 1u);
    EXPECT_EQ(transport->requests[0].method, "POST");
    EXPECT_EQ(url(), "http://127.0.0.1:8096/datasnap/rest/TdsServerHadrom/%22PostFile%22/1234/17/0/0/");
    EXPECT_EQ(body(), json({{"filename", "1234_17_" + kName}, {"data", "QUJD\r\nREVG"}}));
    EXPECT_EQ(body().size(), 2u);

    // Passing 7 and 3 turns the path's last two segments into 7/3. The body's data field is an
    // empty string rather than a missing field.
    sync.SendFile("x.sqlite3", "", 7, 3);
    EXPECT_EQ(transport->requests[1].url,
              "http://127.0.0.1:8096/datasnap/rest/TdsServerHadrom/%22PostFile%22/1234/17/7/3/");
    EXPECT_EQ(json::parse(transport->requests[1].body)["data"], "") << "an empty stream is empty text";
}

TEST_F(BackupUpload, SupportServerGetsItsOwnIdsAndTheOfficeIdsInTheName)
{
    sync.SendFileTaldix(kName, "QUJD");
    // The scheme, host and port come from transporttaldix, hosttaldix and porttaldix. The ids in
    // the path, 55/66, come from accounttaldix and deviceidtaldix.
    EXPECT_EQ(url(), "https://support.example:443/datasnap/rest/TdsServerHadrom/%22PostFile%22/55/66/0/0/");
    // The filename keeps the office-id prefix even on the support server.
    EXPECT_EQ(body(), json({{"filename", "1234_17_" + kName}, {"data", "QUJD"}}));
}

TEST_F(BackupUpload, FailuresReachTheCallerAndUnusableValuesSendNothing)
{
    // value == nullptr means the setting is absent. Otherwise the setting is set to the pointed-to
    // text.
    struct Case {
        std::string name;
        std::string key;
        const std::string* value;
        bool taldix;
    };
    const std::string empty, text = "x";
    const std::vector<Case> cases = {
        {"no support account", "accounttaldix", nullptr, true},
        {"empty support account", "accounttaldix", &empty, true},
        {"support device no number", "deviceidtaldix", &text, true},
        {"support port no number", "porttaldix", &text, true},
        {"no office account", "accountid", nullptr, true},
        {"office device no number", "mobiledeviceid", &text, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh database and synchroniser, so one case's broken setting cannot
        // leak into the next. They share the transport, which is cleared so the emptiness check
        // only sees this case's requests.
        testing_support::SyncDatabase other;
        TdmSynchroniserD10 module(transport);
        other.attach(module);
        other.setConfig("porttaldix", "443");
        other.setConfig("accounttaldix", "55");
        other.setConfig("deviceidtaldix", "66");
        other.setConfig(c.key, c.value);
        transport->requests.clear();
        if (c.taldix)
            EXPECT_THROW(module.SendFileTaldix(kName, "QUJD"), platform::ConversionError);
        else
            EXPECT_THROW(module.SendFile(kName, "QUJD", 0, 0), platform::ConversionError);
        // Conversion of the settings fails before any request is built.
        EXPECT_TRUE(transport->requests.empty());
    }

    // The server answers with status 413, and the reply's message must reach RestError::message()
    // unchanged.
    transport->handler = [](const platform::HttpRequest&) {
        return testing_support::errorReply(413, "The file is larger than 1024 bytes");
    };
    try {
        sync.SendFile(kName, "QUJD", 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const platform::RestError& e) {
        EXPECT_EQ(e.message(), "The file is larger than 1024 bytes");
    }
}
