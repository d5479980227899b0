// The office-server proxy and its REST command: the requests each method sends and the reading of
// replies and failures, over a transport that records requests and plays back scripted replies.
#include "core/platform/RestCommand.h"
#include "core/sync/ds_ServerHadromClient.h"
#include "support/FakeHttpServer.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using nlohmann::json;
using platform::HttpReply;
using platform::HttpRequest;
using platform::RestError;

namespace {

// Records every request in order, then throws RestError with the failure text if one is set;
// otherwise replays queued replies first in, first out, and with none queued answers 200 with a
// null result, so calls whose result a test ignores still succeed.
class RecordingTransport : public platform::HttpTransport {
public:
    HttpReply send(const HttpRequest& request) override
    {
        // Recorded before the failure check, so a transport failure still leaves its request
        // visible.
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

// Members are initialised in declaration order, so the transport exists before the connection that
// uses it and the connection before the proxy built on it.
struct ServerProxy : ::testing::Test {
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    platform::RestConnection connection{transport};
    TdsServerHadromClient proxy{connection};

    // Sets the protocol, host and port that kBase spells out for every test of this fixture.
    void SetUp() override
    {
        connection.setProtocol("http");
        connection.setHost("10.0.0.5");
        connection.setPort(8096);
    }
    // reply queues one scripted answer; last requires at least one recorded request.
    void reply(int status, const std::string& body) { transport->replies.push_back({status, body}); }
    const HttpRequest& last() const { return transport->requests.back(); }
};

// URL prefix shared by every proxy method: the SetUp address, then the REST path and the class
// name; each test appends the method's path.
const std::string kBase = "http://10.0.0.5:8096/datasnap/rest/TdsServerHadrom/";

} // namespace

// Checks for each proxy method the verb, full URL, body and headers of the request it sends.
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
    // GET methods put every argument in the path, an empty text as an empty segment ("17//"); POST
    // methods quote the method name (%22 is an encoded double quote) and send the JSON argument as
    // the body, with nullptr sent as "null". Each path ends with '/'. StartTransaction is given a
    // text result because its result must be text.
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
        // Both headers, in this order, on every request whatever the verb.
        const std::vector<std::pair<std::string, std::string>> headers = {
            {"Accept", "application/json"}, {"Content-Type", "text/plain;charset=UTF-8"}};
        EXPECT_EQ(last().headers, headers);
    }
}

// A text argument travels as one percent-encoded path segment: space %20, slash %2F, quote %22,
// percent %25 and é as its UTF-8 bytes %C3%A9; the negative id stays -1.
TEST_F(ServerProxy, TextParametersAreEncodedAsPathSegments)
{
    proxy.CommitTransaction(-1, 0, "a b/c\"d%é");
    EXPECT_EQ(last().url, kBase + "CommitTransaction/-1/0/a%20b%2Fc%22d%25%C3%A9/");
}

// A second call of one method carries its own values and picks up the address changed in between;
// the protocol "HTTPS" appears lower-case in the URL.
TEST_F(ServerProxy, SecondCallReusesTheCommandWithNewValuesAndCurrentAddress)
{
    proxy.GetDataset(1, 1, "Projects", json::array());
    connection.setProtocol("HTTPS");
    connection.setHost("office.example");
    connection.setPort(443);
    proxy.GetDataset(2, 3, "Debtors", json::array({{{"changedsince", "12/30/1899 00:00:00"}}}));
    ASSERT_EQ(transport->requests.size(), 2u);
    // The first call's empty array went as "[]".
    EXPECT_EQ(transport->requests[0].url, kBase + "%22GetDataset%22/1/1/Projects/");
    EXPECT_EQ(transport->requests[0].body, "[]");
    EXPECT_EQ(transport->requests[1].url,
              "https://office.example:443/datasnap/rest/TdsServerHadrom/%22GetDataset%22/2/3/Debtors/");
    EXPECT_EQ(transport->requests[1].body, R"([{"changedsince":"12/30/1899 00:00:00"}])");
}

// Reads one reply of each result kind: text, a nested array, an integer, an object, a table reader
// and a null reader.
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

    // A table reader lists column descriptors (name first) under "table", then gives each column
    // name its own list of values, one entry per row; two values per list give rowCount 2.
    reply(200, R"({"result":[{"table":[["rel_id",6,0,0,0,4,4,0,true,false,0,false,false],
                                       ["cn_lastname",26,1,0,0,4000,4000,0,true,false,0,false,false]],
                              "rel_id":[1001,1002],"cn_lastname":["Berg",null]}]})");
    const TableReader reader = proxy.GetDataset(1, 1, "Employees", json::array());
    ASSERT_EQ(reader.columns.size(), 2u);
    EXPECT_EQ(reader.columns[1].name, "cn_lastname");
    EXPECT_EQ(reader.columns[1].dbxType, platform::dbx::Text);
    ASSERT_EQ(reader.rowCount(), 2u);
    EXPECT_EQ(reader.rows[0][0], 1001);
    // A JSON null cell stays null rather than becoming empty text or zero.
    EXPECT_TRUE(reader.rows[1][1].is_null());

    reply(200, R"({"result":[null]})");
    // A null result is read as a reader without columns, not as an error.
    EXPECT_TRUE(proxy.GetDataset(1, 1, "Employees", json::array()).columns.empty());
}

// An error reply gives the server's message as a RestServerError, even with status 200; any other
// unusable reply gives a plain RestError naming the HTTP status, with the reason phrase where the
// status has one (599 has none), or quoting a body that is no JSON or has no result.
TEST_F(ServerProxy, FailuresAreRaisedAsRestErrorWithTheMessage)
{
    struct Case {
        int status;
        std::string body;
        std::string message;
        bool serverSaid; // the protocol's error reply: the server handled the call and refused it
    };
    const std::vector<Case> cases = {
        {500, R"({"error":"Unknown transaction \"x\""})", "Unknown transaction \"x\"", true},
        {403, R"({"error":"Device 2 of account 1 is not registered"})",
         "Device 2 of account 1 is not registered", true},
        {200, R"({"error":"raised by the server"})", "raised by the server", true},
        // Another web server on the port: its page is not shown.
        {404, "<html>not here</html>", "HTTP error 404 Not Found", false},
        {502, "", "HTTP error 502 Bad Gateway", false},
        {599, "", "HTTP error 599", false},
        {200, "not json", "Unreadable reply from the server: not json", false},
        {200, R"({"result":[]})", "Reply without a result: {\"result\":[]}", false},
        {200, R"({"other":1})", "Reply without a result: {\"other\":1}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 40));
        reply(c.status, c.body);
        try {
            proxy.CommitTransaction(1, 2, "x");
            ADD_FAILURE() << "no exception";
        } catch (const RestError& e) {
            EXPECT_EQ(e.message(), c.message);
            // The dynamic_cast tells the server's refusal apart from the other RestErrors.
            EXPECT_EQ(dynamic_cast<const platform::RestServerError*>(&e) != nullptr, c.serverSaid);
        }
    }
}

// A transaction id must be non-empty text, so 42 and "" both throw.
TEST_F(ServerProxy, UnusableRepliesAndTransportFailuresRaiseRestError)
{
    reply(200, R"({"result":[42]})");
    EXPECT_THROW(proxy.StartTransaction(1, 1, ""), RestError); // a transaction id must be text
    reply(200, R"({"result":[""]})");
    EXPECT_THROW(proxy.StartTransaction(1, 1, ""), RestError);

    // Each reader is malformed: a column without values, value lists of unequal length (2 and 1),
    // values without "table", a descriptor with name and type swapped, and an array instead of an
    // object.
    for (const char* reader :
         {R"({"table":[["a",6]]})", R"({"table":[["a",6],["b",26]],"a":[1,2],"b":["x"]})", R"({"a":[1]})",
          R"({"table":[[6,"a"]],"a":[1]})", R"([1])"}) {
        SCOPED_TRACE(reader);
        reply(200, std::string(R"({"result":[)") + reader + "]}");
        EXPECT_THROW(proxy.GetDataset(1, 1, "S", json::array()), RestError);
    }

    // The transport's own failure text reaches the caller unchanged.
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

// An unsupported protocol throws before anything reaches the transport, so no request is recorded.
TEST_F(ServerProxy, UnsupportedProtocolIsRefusedBeforeSending)
{
    connection.setProtocol("ftp");
    EXPECT_THROW(proxy.StartTransaction(1, 1, ""), RestError);
    EXPECT_TRUE(transport->requests.empty());
}

// Plain in-parameters go into the path in their order (5, true); the JSON parameters, declared as
// TJSONObject or TObject, go together into the body under "_parameters", the unset one as null;
// execute's argument follows "?" as the query. No address is set, so the URL shows the
// connection's defaults.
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
    // Index 4 is past the four prepared parameters and throws.
    EXPECT_THROW(command->setParam(4, 1), RestError);
}

// Each reply is built to exhaust the reader; every one must end in RestError with a message about
// the offending part.
TEST_F(ServerProxy, HostileRepliesRaiseTheProxysError)
{
    // nested(3) gives "[[[]]]"; 100000 levels is far beyond the 64-level limit.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // A table reader with one column "c" of the given type and values, under a result.
    const auto table = [](int type, const std::string& values) {
        // table(6, "[1]") gives {"result":[{"table":[["c",6]],"c":[1]}]}.
        return R"({"result":[{"table":[["c",)" + std::to_string(type) + R"(]],"c":)" + values + "}]}";
    };
    // 2,000 columns that all name the one list of 10,000 values: 20 million cells if read.
    std::string repeated = R"({"result":[{"table":[["a",6])";
    for (int i = 1; i < 2000; ++i)
        repeated += R"(,["a",6])";
    repeated += R"(],"a":[1)";
    for (int i = 1; i < 10000; ++i)
        repeated += ",1";
    repeated += "]}]}";

    // Each lambda calls a method whose reply is read differently: as a table reader, as a count
    // and as key lists.
    const auto getDataset = [&] { proxy.GetDataset(1, 1, "S", json::array()); };
    const auto accepted = [&] { proxy.BezoekverslagAccepted(1, 1, json::array()); };
    const auto upload = [&] { proxy.DatasetArray(1, 1, json::array()); };
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::function<void()> call;
        std::string message;
    };
    // The duplicate-name cases must fail on the names alone, "a" and "A" counting as one; the
    // number cases reject 2^64 - 1, 2^63, wider values, 1e300 and fractions as 64-bit integers,
    // 300 as a byte, a type beyond 32 bits and a count beyond 32 bits.
    const std::vector<Case> cases = {
        {"deeply nested result", 200, R"({"result":[)" + nested(100000) + "]}", upload,
         "Unreadable reply from the server: the reply is nested deeper than 64 levels"},
        {"deeply nested error", 500, R"({"error":)" + nested(100000) + "}", upload,
         "Unreadable reply from the server: the reply is nested deeper than 64 levels"},
        {"deeply nested table cell", 200, table(26, "[" + nested(100000) + "]"), getDataset,
         "the reply is nested deeper than 64 levels"},
        {"column listed twice", 200, repeated, getDataset, "column \"a\" occurs twice"},
        {"column listed twice in another case", 200,
         R"({"result":[{"table":[["a",6],["A",6]],"a":[1],"A":[2]}]})", getDataset,
         "column \"A\" occurs twice"},
        {"integer cell of 2^64 - 1", 200, table(6, "[18446744073709551615]"), getDataset,
         "column \"c\" holds 18446744073709551615, which is no 64-bit integer"},
        {"integer cell of 2^63", 200, table(18, "[9223372036854775808]"), getDataset,
         "which is no 64-bit integer"},
        {"integer cell beyond 64 bits", 200, table(6, "[123456789012345678901234567890]"), getDataset,
         "which is no 64-bit integer"},
        {"integer cell of 1e300", 200, table(5, "[1e300]"), getDataset, "which is no 64-bit integer"},
        {"integer cell with a fraction", 200, table(6, "[1.5]"), getDataset, "which is no 64-bit integer"},
        {"blob byte out of range", 200, table(3, "[[65, 300]]"), getDataset,
         "holds 300, which is no byte value"},
        {"column type out of range", 200, R"({"result":[{"table":[["c",4294967302]],"c":[]}]})", getDataset,
         "has the type 4294967302"},
        {"count beyond 32 bits", 200, R"({"result":[4294967297]})", accepted,
         "The server's result 4294967297 is no 32-bit integer"},
        {"new key of 1e300", 200, R"({"result":[[["ins",1e300],["insorig",-1]]]})", upload,
         "holds the key 1e+300 under \"ins\", which is no 64-bit integer"},
        {"acknowledged key beyond 64 bits", 200, R"({"result":[[["ack",18446744073709551616]]]})", upload,
         "under \"ack\", which is no 64-bit integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply(c.status, c.body);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const RestError& e) {
            // Only the distinctive part of each message is matched, as a substring.
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
    }
}

// In an integer column a float that is a whole number, 5.0, is read as the integer 5 while a float
// column keeps 1e300; in key lists 101.0 under "ins" becomes the integer 101 and INT64_MAX under
// "ack" is read exactly.
TEST_F(ServerProxy, WholeNumbersSentAsFloatsAreReadAsIntegers)
{
    reply(200, R"({"result":[{"table":[["i",6],["f",7]],"i":[5.0,null],"f":[1e300,2]}]})");
    const TableReader reader = proxy.GetDataset(1, 1, "S", json::array());
    EXPECT_EQ(reader.value(0, 0), platform::Value(std::int64_t(5)));
    EXPECT_TRUE(reader.rows[1][0].is_null());
    EXPECT_EQ(reader.value(0, 1), platform::Value(1e300));

    reply(200,
          R"({"result":[[["ins",101.0],["insorig",-1],["ack",-1,9223372036854775807],["foreign",1e300]]]})");
    const json keys = proxy.DatasetArray(1, 1, json::array());
    EXPECT_TRUE(keys[0][1].is_number_integer());
    EXPECT_EQ(keys[0][1], 101);
    EXPECT_EQ(keys[2][2].get<std::int64_t>(), INT64_MAX);
    // Tags other than the key tags are passed on untouched.
    EXPECT_EQ(keys[3][1], 1e300) << "other tags are handed on as they came";
}

// ---- Over HTTP, against a server that misbehaves ----------------------------------------------------

namespace {

using testing_support::FakeHttpServer;

// Uses a real HTTP transport with short limits so that a misbehaving server ends a call within
// seconds: one second to connect, 1.5 seconds in all, and a stall below 100 bytes per second for
// one second.
struct ProxyOverHttp : ::testing::Test {
    static platform::CurlTransport::Limits shortLimits()
    {
        platform::CurlTransport::Limits limits;
        limits.connectTimeoutMs = 1000;
        limits.totalTimeoutMs = 1500;
        limits.lowSpeedBytes = 100;
        limits.lowSpeedSeconds = 1;
        return limits;
    }
    std::shared_ptr<platform::CurlTransport> transport =
        std::make_shared<platform::CurlTransport>(shortLimits());
    platform::RestConnection connection{transport};
    TdsServerHadromClient proxy{connection};

    // Only the port changes, to the one the fake server listens on; protocol and host keep the
    // connection's defaults.
    void connect(const FakeHttpServer& server) { connection.setPort(server.port()); }
};

} // namespace

// Three calls through one proxy arrive over a single connection, so the connection is reused
// between calls.
TEST_F(ProxyOverHttp, CallsOfOneProxyShareOneConnection)
{
    FakeHttpServer server([](const FakeHttpServer::Request& request) {
        const bool dataSet = request.target.find("GetDataset") != std::string::npos;
        // GetDataset gets a null result, read as an empty reader; the other calls get "t1".
        return FakeHttpServer::Reply{200, dataSet ? R"({"result":[null]})" : R"({"result":["t1"]})"};
    });
    connect(server);
    EXPECT_EQ(proxy.StartTransaction(1, 1, ""), "t1");
    EXPECT_EQ(proxy.CommitTransaction(1, 1, "t1"), "t1");
    EXPECT_EQ(proxy.GetDataset(1, 1, "S", json::array()).rowCount(), 0u);
    EXPECT_EQ(server.requests(), 3);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(ProxyOverHttp, TricklingAndEndlessRepliesAreCutOff)
{
    struct Case {
        std::string name;
        FakeHttpServer::Reply reply;
    };
    const std::string body = R"({"result":["t1"]})";
    const std::vector<Case> cases = {
        // One byte every 300 ms: far below the low-speed limit.
        {"trickle", {200, body, 0, 1, 300, false}},
        // Fast enough, but never done: the total time limit ends it.
        {"endless", {200, std::string(4096, ' '), 1u << 30, 4096, 20, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server([&](const FakeHttpServer::Request&) { return c.reply; });
        connect(server);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(proxy.StartTransaction(1, 1, ""), RestError);
        // Four seconds is well above the 1.5-second limit, so a pass means the limits ended the
        // call and not the server.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    }
}

// A 1 MiB (1,048,576-byte) reply limit with the total time raised to 10 seconds, so only the size
// limit can stop the endless case within the 5 seconds checked below.
TEST_F(ProxyOverHttp, RepliesPastTheSizeLimitFailWithAClearMessage)
{
    platform::CurlTransport::Limits limits = shortLimits();
    limits.maxReplyBytes = 1u << 20;
    limits.totalTimeoutMs = 10000;
    auto bounded = std::make_shared<platform::CurlTransport>(limits);
    platform::RestConnection boundedConnection{bounded};
    TdsServerHadromClient boundedProxy{boundedConnection};

    // The 17-character result plus padding.substr(20) makes 1,048,573 bytes and fits; with the
    // full padding it is 1,048,593 and does not.
    const std::string padding(limits.maxReplyBytes, ' ');
    struct Case {
        std::string name;
        FakeHttpServer::Reply reply;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"just inside", {200, R"({"result":["t1"]})" + padding.substr(20)}, true},
        {"announced and sent", {200, R"({"result":["t1"]})" + padding}, false},
        // Without an end: only the size limit stops it before the time limit would.
        {"endless", {200, std::string(65536, ' '), 1u << 30, 65536, 0, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server([&](const FakeHttpServer::Request&) { return c.reply; });
        // Only the bounded connection is pointed at this server; the fixture's proxy takes no
        // part.
        boundedConnection.setPort(server.port());
        const auto started = std::chrono::steady_clock::now();
        if (c.fits) {
            EXPECT_EQ(boundedProxy.StartTransaction(1, 1, ""), "t1");
            continue;
        }
        try {
            boundedProxy.StartTransaction(1, 1, "");
            ADD_FAILURE() << "no exception";
        } catch (const RestError& e) {
            EXPECT_EQ(e.message(), "The server's reply is larger than 1 MB");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

// Another web server's 404 page is reported by status and reason alone; its HTML does not reach
// the message.
TEST_F(ProxyOverHttp, AnotherWebServerOnThePortIsNamedByItsStatus)
{
    FakeHttpServer server([](const FakeHttpServer::Request&) {
        FakeHttpServer::Reply page{404, "<html><body><h1>Not Found</h1>The page is gone.</body></html>"};
        page.reason = "Not Found";
        return page;
    });
    connect(server);
    try {
        proxy.CommitTransaction(1, 1, "t1");
        ADD_FAILURE() << "no exception";
    } catch (const RestError& e) {
        EXPECT_EQ(e.message(), "HTTP error 404 Not Found");
    }
}
