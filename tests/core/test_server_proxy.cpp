// The office-server proxy and its REST command: the requests each method sends and the reading of
// replies and failures, over a transport that records requests and plays back scripted replies.
#include "core/platform/RestCommand.h"
#include "core/sync/ds_ServerHadromClient.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>

using nlohmann::json;
using platform::HttpReply;
using platform::HttpRequest;
using platform::RestError;

namespace {

class RecordingTransport : public platform::HttpTransport {
public:
    HttpReply send(const HttpRequest& request) override
    {
        requests.push_back(request);
        if (failure)
            throw RestError(*failure);
        if (replies.empty())
            return {200, R"({"result":[null]})"};
        HttpReply reply = replies.front();
        replies.pop_front();
        return reply;
    }
    std::vector<HttpRequest> requests;
    std::deque<HttpReply> replies;
    std::optional<std::string> failure;
};

struct ServerProxy : ::testing::Test {
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    platform::RestConnection connection{transport};
    TdsServerHadromClient proxy{connection};

    void SetUp() override
    {
        connection.setProtocol("http");
        connection.setHost("10.0.0.5");
        connection.setPort(8096);
    }
    void reply(int status, const std::string& body) { transport->replies.push_back({status, body}); }
    const HttpRequest& last() const { return transport->requests.back(); }
};

const std::string kBase = "http://10.0.0.5:8096/datasnap/rest/TdsServerHadrom/";

} // namespace

TEST_F(ServerProxy, EachMethodSendsItsVerbPathAndBody)
{
    const json ids = json::array({5, 6});
    const json upload = json::array({"tbl_visitreport_appointments", "vas_id"});
    const json file = {{"filename", "1234_17_b.sqlite3"}, {"data", "QUJD"}};
    struct Case {
        std::string name;
        std::function<void()> call;
        std::string method, path, body;
    };
    const std::vector<Case> cases = {
        {"StartTransaction",
         [&] { reply(200, R"({"result":["t1"]})"), proxy.StartTransaction(1234, 17, ""); }, "GET",
         "StartTransaction/1234/17//", ""},
        {"CommitTransaction", [&] { proxy.CommitTransaction(1234, 17, "abc"); }, "GET",
         "CommitTransaction/1234/17/abc/", ""},
        {"RollBackTransaction", [&] { proxy.RollBackTransaction(1, 2, "abc"); }, "GET",
         "RollBackTransaction/1/2/abc/", ""},
        {"GetDataset",
         [&] {
             proxy.GetDataset(1234, 17, "Projects", json::array({{{"changedsince", "x"}}}));
         },
         "POST", "%22GetDataset%22/1234/17/Projects/", R"([{"changedsince":"x"}])"},
        {"DatasetArray", [&] { proxy.DatasetArray(1234, 17, upload); }, "POST", "%22DatasetArray%22/1234/17/",
         upload.dump()},
        {"BezoekverslagAccepted", [&] { proxy.BezoekverslagAccepted(1, 2, ids); }, "POST",
         "%22BezoekverslagAccepted%22/1/2/", "[5,6]"},
        {"WorkorderAccepted", [&] { proxy.WorkorderAccepted(1, 2, ids); }, "POST",
         "%22WorkorderAccepted%22/1/2/", "[5,6]"},
        {"TimeregItemsAccepted (null)", [&] { proxy.TimeregItemsAccepted(1, 2, nullptr); }, "POST",
         "%22TimeregItemsAccepted%22/1/2/", "null"},
        {"PostFile", [&] { proxy.PostFile(1234, 17, 0, 0, file); }, "POST", "%22PostFile%22/1234/17/0/0/",
         file.dump()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        EXPECT_EQ(last().method, c.method);
        EXPECT_EQ(last().url, kBase + c.path);
        EXPECT_EQ(last().body, c.body);
        const std::vector<std::pair<std::string, std::string>> headers = {
            {"Accept", "application/json"}, {"Content-Type", "text/plain;charset=UTF-8"}};
        EXPECT_EQ(last().headers, headers);
    }
}

TEST_F(ServerProxy, TextParametersAreEncodedAsPathSegments)
{
    proxy.CommitTransaction(-1, 0, "a b/c\"d%é");
    EXPECT_EQ(last().url, kBase + "CommitTransaction/-1/0/a%20b%2Fc%22d%25%C3%A9/");
}

TEST_F(ServerProxy, SecondCallReusesTheCommandWithNewValuesAndCurrentAddress)
{
    proxy.GetDataset(1, 1, "Projects", json::array());
    connection.setProtocol("HTTPS");
    connection.setHost("office.example");
    connection.setPort(443);
    proxy.GetDataset(2, 3, "Debtors", json::array({{{"changedsince", "12/30/1899 00:00:00"}}}));
    ASSERT_EQ(transport->requests.size(), 2u);
    EXPECT_EQ(transport->requests[0].url, kBase + "%22GetDataset%22/1/1/Projects/");
    EXPECT_EQ(transport->requests[0].body, "[]");
    EXPECT_EQ(transport->requests[1].url,
              "https://office.example:443/datasnap/rest/TdsServerHadrom/%22GetDataset%22/2/3/Debtors/");
    EXPECT_EQ(transport->requests[1].body, R"([{"changedsince":"12/30/1899 00:00:00"}])");
}

TEST_F(ServerProxy, ReadsResultsOfEachKind)
{
    reply(200, R"({"result":["7f3a"]})");
    EXPECT_EQ(proxy.StartTransaction(1, 1, ""), "7f3a");

    reply(200, R"({"result":[[["ins",101,102],["insorig",-1,-2],["ack",-1,-2]]]})");
    EXPECT_EQ(proxy.DatasetArray(1, 1, json::array()),
              json::parse(R"([["ins",101,102],["insorig",-1,-2],["ack",-1,-2]])"));

    reply(200, R"({"result":[2]})");
    EXPECT_EQ(proxy.BezoekverslagAccepted(1, 1, json::array({1, 2})), 2);

    reply(200, R"({"result":[{"filename":"x","size":3}]})");
    EXPECT_EQ(proxy.PostFile(1, 1, 0, 0, json::object())["size"], 3);

    reply(200, R"({"result":[{"table":[["rel_id",6,0,0,0,4,4,0,true,false,0,false,false],
                                       ["cn_lastname",26,1,0,0,4000,4000,0,true,false,0,false,false]],
                              "rel_id":[1001,1002],"cn_lastname":["Berg",null]}]})");
    const TableReader reader = proxy.GetDataset(1, 1, "Employees", json::array());
    ASSERT_EQ(reader.columns.size(), 2u);
    EXPECT_EQ(reader.columns[1].name, "cn_lastname");
    EXPECT_EQ(reader.columns[1].dbxType, platform::dbx::Text);
    ASSERT_EQ(reader.rowCount(), 2u);
    EXPECT_EQ(reader.rows[0][0], 1001);
    EXPECT_TRUE(reader.rows[1][1].is_null());

    reply(200, R"({"result":[null]})");
    EXPECT_TRUE(proxy.GetDataset(1, 1, "Employees", json::array()).columns.empty());
}

TEST_F(ServerProxy, FailuresAreRaisedAsRestErrorWithTheMessage)
{
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {500, R"({"error":"Unknown transaction \"x\""})", "Unknown transaction \"x\""},
        {403, R"({"error":"Device 2 of account 1 is not registered"})",
         "Device 2 of account 1 is not registered"},
        {200, R"({"error":"raised by the server"})", "raised by the server"},
        {404, "<html>not here</html>", "HTTP error 404: <html>not here</html>"},
        {502, "", "HTTP error 502"},
        {200, "not json", "Unreadable reply from the server: not json"},
        {200, R"({"result":[]})", "Reply without a result: {\"result\":[]}"},
        {200, R"({"other":1})", "Reply without a result: {\"other\":1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        reply(c.status, c.body);
        try {
            proxy.CommitTransaction(1, 2, "x");
            ADD_FAILURE() << "no exception";
        } catch (const RestError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(ServerProxy, UnusableRepliesAndTransportFailuresRaiseRestError)
{
    reply(200, R"({"result":[42]})");
    EXPECT_THROW(proxy.StartTransaction(1, 1, ""), RestError); // a transaction id must be text
    reply(200, R"({"result":[""]})");
    EXPECT_THROW(proxy.StartTransaction(1, 1, ""), RestError);

    for (const char* reader :
         {R"({"table":[["a",6]]})", R"({"table":[["a",6],["b",26]],"a":[1,2],"b":["x"]})", R"({"a":[1]})",
          R"({"table":[[6,"a"]],"a":[1]})", R"([1])"}) {
        SCOPED_TRACE(reader);
        reply(200, std::string(R"({"result":[)") + reader + "]}");
        EXPECT_THROW(proxy.GetDataset(1, 1, "S", json::array()), RestError);
    }

    transport->failure = "Couldn't connect to server";
    try {
        proxy.StartTransaction(1, 1, "");
        ADD_FAILURE() << "no exception";
    } catch (const RestError& e) {
        EXPECT_EQ(e.message(), "Couldn't connect to server");
    }
    // The command stays usable after a failure.
    transport->failure.reset();
    reply(200, R"({"result":["t2"]})");
    EXPECT_EQ(proxy.StartTransaction(1, 1, ""), "t2");
}

TEST_F(ServerProxy, UnsupportedProtocolIsRefusedBeforeSending)
{
    connection.setProtocol("ftp");
    EXPECT_THROW(proxy.StartTransaction(1, 1, ""), RestError);
    EXPECT_TRUE(transport->requests.empty());
}

TEST(RestCommand, SeveralJsonParametersTravelAsParameterListAndFilterAsQuery)
{
    auto transport = std::make_shared<RecordingTransport>();
    platform::RestConnection connection(transport);
    auto command = connection.createCommand();
    command->setRequestType(platform::RestRequestType::Post);
    command->setText("TdsServerHadrom.\"GetQuery\"");
    command->prepare({{"AccountId", platform::ParamIn, platform::dbx::Int32, "Integer"},
                      {"parameters", platform::ParamIn, platform::dbx::JsonValue, "TJSONObject"},
                      {"LogOut", platform::ParamIn, platform::dbx::Boolean, "Boolean"},
                      {"Sender", platform::ParamIn, platform::dbx::JsonValue, "TObject"}});
    command->setParam(0, 5);
    command->setParam(1, json{{"a", 1}});
    command->setParam(2, true);
    command->execute("x=1");
    const HttpRequest& req = transport->requests.back();
    EXPECT_EQ(req.url, "http://127.0.0.1:8096/datasnap/rest/TdsServerHadrom/%22GetQuery%22/5/true/?x=1");
    EXPECT_EQ(req.body, R"({"_parameters":[{"a":1},null]})");
    EXPECT_TRUE(command->result().is_null()); // a command without result record reads none
    EXPECT_THROW(command->setParam(4, 1), RestError);
}
