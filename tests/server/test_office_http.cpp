// The office server's HTTP side on a loopback port, called through the program's proxy.
#include "OfficeServer.h"
#include "ServerFixture.h"
#include "core/sync/ds_ServerHadromClient.h"

#include <thread>

using nlohmann::json;
using namespace testing_support;

namespace {

struct OfficeHttp : OfficeFixture {
    static office::ServerLimits limits()
    {
        office::ServerLimits l;
        l.maxBodyBytes = 4096;
        return l;
    }
    office::OfficeServer server{service, limits()};
    std::thread serving;
    platform::RestConnection connection;
    TdsServerHadromClient proxy{connection};

    void SetUp() override
    {
        connection.setPort(server.bind("127.0.0.1", 0));
        serving = std::thread([this] { server.run(); });
    }
    void TearDown() override
    {
        server.stop();
        serving.join();
    }
};

} // namespace

TEST_F(OfficeHttp, ProxyCallsReachTheMethodsWithTheirParameters)
{
    const std::string tid = proxy.StartTransaction(1, 1, "");
    EXPECT_EQ(tid.size(), 32u);
    try {
        proxy.CommitTransaction(1, 1, "a/b c");
        ADD_FAILURE() << "no exception";
    } catch (const platform::RestError& e) {
        EXPECT_EQ(e.message(), "Unknown transaction \"a/b c\"");
    }
    EXPECT_EQ(proxy.GetDataset(1, 1, "RelationKinds", json::array()).rowCount(), 4u);
    proxy.RollBackTransaction(1, 1, tid);
}

TEST_F(OfficeHttp, OversizedBodyGetsAnErrorReply)
{
    const json file = {{"filename", "big.sqlite3"}, {"data", std::string(8192, 'A')}};
    try {
        proxy.PostFile(1, 1, 0, 0, file);
        ADD_FAILURE() << "no exception";
    } catch (const platform::RestError& e) {
        EXPECT_EQ(e.message(), "The request is too large");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/backups/1/big.sqlite3"));
    // The server goes on serving.
    EXPECT_EQ(proxy.StartTransaction(1, 1, "").size(), 32u);
}
