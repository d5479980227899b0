// The office server's HTTP side on a loopback port: called through the program's proxy, and through
// raw connections that send what a broken or hostile client would.
#include "OfficeServer.h"
#include "ServerFixture.h"
#include "core/sync/ds_ServerHadromClient.h"
#include "support/RawConnection.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <httplib.h>
#include <strings.h>
#include <thread>

using nlohmann::json;
using namespace testing_support;

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Prefix of every method path in raw requests; the fixture's call prepends the same text.
const std::string kPath = "/datasnap/rest/TdsServerHadrom/";

// The resident memory of this process, which runs the server, in kB.
long residentKb()
{
    // Linux-specific: the VmRSS line holds the resident size; stol skips the spaces after "VmRSS:"
    // and stops at " kB".
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    // -1 when the line is missing, for example where /proc is absent.
    return -1;
}

// Adds a real server over the fixture's service, running on the thread serving; proxy holds
// connection by reference, so resetting the port in serve redirects the proxy too.
struct OfficeHttp : OfficeFixture {
    std::unique_ptr<office::OfficeServer> server;
    std::thread serving;
    int port = 0;
    platform::RestConnection connection;
    TdsServerHadromClient proxy{connection};

    static office::ServerLimits limits()
    {
        office::ServerLimits l;
        // Only the body limit is lowered: 4000 bytes fit and 8192 do not, as the tests below rely
        // on.
        l.maxBodyBytes = 4096;
        return l;
    }
    // halt first, so a test can restart the server with other limits; binding to port 0 lets the
    // system choose a free port, and bind returns it before run starts, so requests cannot arrive
    // before the port is known.
    void serve(const office::ServerLimits& l, bool benchRoutes = false)
    {
        halt();
        server = std::make_unique<office::OfficeServer>(service, l, benchRoutes);
        port = server->bind("127.0.0.1", 0);
        connection.setPort(port);
        serving = std::thread([this] { server->run(); });
    }
    // Does nothing without a server. stop comes before join, since the thread only ends when run
    // returns; reset comes after join, so the thread never sees a destroyed server.
    void halt()
    {
        if (!server)
            return;
        server->stop();
        serving.join();
        server.reset();
    }
    void SetUp() override { serve(limits()); }
    void TearDown() override { halt(); }
};

} // namespace

TEST_F(OfficeHttp, ProxyCallsReachTheMethodsWithTheirParameters)
{
    const std::string tid = proxy.StartTransaction(1, 1, "");
    EXPECT_EQ(tid.size(), 32u);
    try {
        // A tid holding a slash and a space must reach the server as one parameter; the error
        // quotes it unchanged, so the proxy's encoding and the server's decoding agree.
        proxy.CommitTransaction(1, 1, "a/b c");
        ADD_FAILURE() << "no exception";
    } catch (const platform::RestError& e) {
        EXPECT_EQ(e.message(), "Unknown transaction \"a/b c\"");
    }
    // The demonstration data holds four relation kinds.
    EXPECT_EQ(proxy.GetDataset(1, 1, "RelationKinds", json::array()).rowCount(), 4u);
    proxy.RollBackTransaction(1, 1, tid);
}

TEST_F(OfficeHttp, OversizedBodyGetsAnErrorReply)
{
    // 8192 bytes of data alone are over the 4096-byte limit.
    const json file = {{"filename", "big.sqlite3"}, {"data", std::string(8192, 'A')}};
    try {
        proxy.PostFile(1, 1, 0, 0, file);
        ADD_FAILURE() << "no exception";
    } catch (const platform::RestError& e) {
        EXPECT_EQ(e.message(), "The request is too large");
    }
    // The refused file was not written to the account's backup folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/backups/1/big.sqlite3"));
    // The server goes on serving.
    EXPECT_EQ(proxy.StartTransaction(1, 1, "").size(), 32u);
}

TEST_F(OfficeHttp, TheSinkReadsABodyWithinTheLimitAndAnswersZero)
{
    // The benchmark routes exist only when the second argument is true.
    serve(limits(), true);
    httplib::Client client("127.0.0.1", port);
    auto small = client.Post(office::OfficeServer::kSinkPath, std::string(4000, 'x'), "text/plain");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);
    EXPECT_EQ(small->body, R"({"result":[0]})");
    auto large = client.Post(office::OfficeServer::kSinkPath, std::string(8192, 'x'), "text/plain");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
}

TEST_F(OfficeHttp, TheFloorParsesEachBodyAndWritesWhatItKeptAtEachCommit)
{
    serve(limits(), true);
    httplib::Client client("127.0.0.1", port);
    const auto post = [&](const char* path, const std::string& body) {
        const auto reply = client.Post(path, body, "text/plain");
        EXPECT_TRUE(reply);
        // A missing reply yields (0, "") so comparisons fail instead of dereferencing nothing.
        return reply ? std::make_pair(reply->status, reply->body) : std::make_pair(0, std::string());
    };
    // Opens the floor database anew on each call and joins every stored row's bytes with '|'.
    const auto stored = [&] {
        platform::Connection floor(dir.path() + "/floor.sqlite3");
        platform::Query q(floor, "select group_concat(bytes, '|') from uploads");
        q.open();
        return q.value(0, 0);
    };
    const std::pair<int, std::string> zero{200, R"({"result":[0]})"};
    const char* take = office::OfficeServer::kFloorPath;
    const char* commit = office::OfficeServer::kFloorCommitPath;

    EXPECT_EQ(post(take, R"(["a", [1, 2.5]])"), zero);
    EXPECT_EQ(post(take, ""), zero) << "a request without a body";
    EXPECT_EQ(post(take, "[1,").first, 400);
    EXPECT_EQ(post(take, R"({"b": null})"), zero);
    EXPECT_EQ(post(commit, ""), zero);
    // The expectation holds no '|', so both kept bodies sit in one row, concatenated; the
    // malformed "[1," was not kept and the empty body added nothing.
    EXPECT_EQ(stored(), platform::Value(std::string(R"(["a", [1, 2.5]]{"b": null})")));
    {
        platform::Connection floor(dir.path() + "/floor.sqlite3");
        platform::Query mode(floor, "PRAGMA journal_mode");
        mode.open();
        EXPECT_EQ(mode.value(0, 0), platform::Value(std::string("wal")));
    }
    // Only the last commit stays.
    EXPECT_EQ(post(take, "[3]"), zero);
    // The commit replaces the earlier row: only "[3]" is left.
    EXPECT_EQ(post(commit, ""), zero);
    EXPECT_EQ(stored(), platform::Value(std::string("[3]")));
    // What a report brings is limited as one body is.
    const std::string part = "[\"" + std::string(3000, 'x') + "\"]";
    EXPECT_EQ(post(take, part), zero);
    // The 413 also drops the part already taken: after the next commit only "[4]" is stored.
    EXPECT_EQ(post(take, part).first, 413);
    EXPECT_EQ(post(take, "[4]"), zero);
    EXPECT_EQ(post(commit, ""), zero);
    EXPECT_EQ(stored(), platform::Value(std::string("[4]")));
}

TEST_F(OfficeHttp, WithoutTheBenchmarkOptionItsRoutesAreUnknownPaths)
{
    // A server in the field: the benchmark's routes are refused like a path that was never there, before
    // their bodies are read, and nothing is kept.
    const std::vector<std::string> paths = {office::OfficeServer::kSinkPath, office::OfficeServer::kFloorPath,
                                            office::OfficeServer::kFloorCommitPath, "/datasnap/other"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        RawConnection raw(port);
        // A 1000-byte body is announced but never sent; the 404 must still come within a second,
        // and the connection must close because the body stays unread.
        raw.send(requestHead("POST", path, "Content-Length: 1000\r\n"));
        const RawConnection::Reply reply = raw.reply(1000);
        EXPECT_EQ(reply.status, 404) << reply.head;
        EXPECT_EQ(reply.body, R"({"error":"Unknown path \")" + path + R"(\""})");
        EXPECT_TRUE(raw.closedWithin(1000));

        // The same paths refused even when a full body is sent.
        httplib::Client client("127.0.0.1", port);
        const auto sent = client.Post(path, "[1]", "text/plain");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->status, 404);
    }
    // No floor database was ever created.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/floor.sqlite3"));
}

// Every refusal comes before the body is read. A body left unread ends the connection, and so does a
// request that asks for it: either way the reply says "Connection: close" once.
TEST_F(OfficeHttp, BodiesAreRefusedUnreadWhenTheyCouldHurt)
{
    struct Case {
        std::string name;
        std::string method, target, headers;
        std::string body; // what is sent of the body
        int status;
        // True when the server must close the connection even though the client did not ask it to.
        bool closed; // a body left unread ends the connection
    };
    const std::string postFile = kPath + "%22PostFile%22/1/1/0/0/";
    const std::vector<Case> cases = {
        // A small compressed body could unpack to any size: it is refused by its header.
        {"compressed body", "POST", postFile, "Content-Encoding: gzip\r\nContent-Length: 12\r\n",
         std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03xx", 12), 415, true},
        {"chunked body", "POST", postFile, "Transfer-Encoding: chunked\r\n", "5\r\n", 411, true},
        {"body without length", "POST", postFile, "", "", 411, false},
        {"body over the limit", "POST", postFile, "Content-Length: 5000\r\n", "", 413, true},
        // Refused at once: the server waits for none of the megabyte it was promised.
        {"unregistered device", "POST", kPath + "%22PostFile%22/1/9/0/0/", "Content-Length: 1000\r\n", "",
         403, true},
        {"unregistered device without a body", "GET", kPath + "StartTransaction/1/9//", "", "", 403, false},
        {"unknown method", "POST", kPath + "%22Nope%22/1/1/", "Content-Length: 1000\r\n", "", 404, true},
        {"invalid length", "POST", postFile, "Content-Length: 12x\r\n", "", 400, true},
    };
    // Takes each line after a CRLF up to the next one; the status line comes before the first CRLF
    // and is skipped, and "Connection:" is matched without regard to case.
    const auto connectionHeaders = [](const std::string& head) {
        std::vector<std::string> lines;
        for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
            const std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
            if (line.size() >= 11 && strncasecmp(line.c_str(), "Connection:", 11) == 0)
                lines.push_back(line);
        }
        return lines;
    };
    for (const Case& c : cases) {
        // Each case runs twice: once as given and once with the client asking for the connection
        // to close.
        for (const std::string asked : {"", "Connection: close\r\n"}) {
            SCOPED_TRACE(c.name + (asked.empty() ? "" : ", asking " + asked.substr(0, asked.size() - 2)));
            const bool closed = c.closed || !asked.empty();
            RawConnection raw(port);
            raw.send(requestHead(c.method, c.target, c.headers + asked) + c.body);
            const RawConnection::Reply reply = raw.reply(1000);
            EXPECT_EQ(reply.status, c.status) << reply.head;
            EXPECT_TRUE(reply.body.find("\"error\"") != std::string::npos) << reply.body;
            EXPECT_EQ(connectionHeaders(reply.head),
                      closed ? std::vector<std::string>{"Connection: close"} : std::vector<std::string>{})
                << reply.head;
            // A close is awaited for up to a second; otherwise 100 ms of silence shows the
            // connection stays open.
            EXPECT_EQ(raw.closedWithin(closed ? 1000 : 100), closed);
        }
    }
    // None of the refused PostFile requests stored a backup.
    EXPECT_EQ(count("select count(*) from backups"), 0);
    EXPECT_EQ(proxy.StartTransaction(1, 1, "").size(), 32u);
}

TEST_F(OfficeHttp, VerbsThatAPathDoesNotTakeGet405)
{
    // Each entry gives the verb sent, the path, and the one verb the Allow header must name.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"POST", "StartTransaction/1/1//", "GET"},     {"PUT", "StartTransaction/1/1//", "GET"},
        {"DELETE", "CommitTransaction/1/1/x/", "GET"}, {"PATCH", "RollBackTransaction/1/1/x/", "GET"},
        {"OPTIONS", "StartTransaction/1/1//", "GET"},  {"GET", "%22DatasetArray%22/1/1/", "POST"},
        {"PUT", "%22PostFile%22/1/1/0/0/", "POST"},
    };
    for (const auto& [verb, path, allowed] : cases) {
        SCOPED_TRACE(verb + " " + path);
        RawConnection raw(port);
        // An empty announced body keeps the refusal about the verb alone.
        raw.send(requestHead(verb, kPath + path, "Content-Length: 0\r\n"));
        const RawConnection::Reply reply = raw.reply();
        EXPECT_EQ(reply.status, 405) << reply.head;
        EXPECT_NE(reply.head.find("Allow: " + allowed + "\r\n"), std::string::npos) << reply.head;
        EXPECT_NE(reply.body.find("is not called with " + verb), std::string::npos) << reply.body;
    }
}

TEST_F(OfficeHttp, EachRequestOfAConnectionIsAdmittedOnItsOwn)
{
    // One worker serves every request: what it knew of one request must not let the next one pass.
    office::ServerLimits one = limits();
    one.workers = 1;
    serve(one);
    RawConnection raw(port);
    // Admitted and refused requests alternate on one connection; the three open transactions are
    // the admitted ones, one per round, and the refused ones open none.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        raw.send(requestHead("GET", kPath + "StartTransaction/1/1//"));
        EXPECT_EQ(raw.reply().status, 200);
        raw.send(requestHead("GET", kPath + "StartTransaction/1/9//"));
        const RawConnection::Reply refused = raw.reply();
        EXPECT_EQ(refused.status, 403);
        EXPECT_NE(refused.body.find("Device 9 of account 1 is not registered"), std::string::npos)
            << refused.body;
    }
    EXPECT_EQ(service.openTransactions(), 3u);
}

TEST_F(OfficeHttp, RequestsOnOneConnectionAreAnsweredInTurn)
{
    RawConnection raw(port);
    const std::string start = requestHead("GET", kPath + "StartTransaction/1/1//");
    // Two requests in one piece: the second one is read after the first is answered.
    raw.send(start + start);
    const RawConnection::Reply first = raw.reply(), second = raw.reply();
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(second.status, 200);
    EXPECT_NE(first.body, second.body);
    raw.send(start);
    EXPECT_EQ(raw.reply().status, 200);
    EXPECT_EQ(service.openTransactions(), 3u);
}

TEST_F(OfficeHttp, SlowAndIdleConnectionsDoNotHoldUpOthers)
{
    // 32 connections send nothing; 8 send a request line and then a header every 150 ms, so their
    // heads never end.
    std::vector<std::unique_ptr<RawConnection>> idle, dripping;
    for (int i = 0; i < 32; ++i)
        idle.push_back(std::make_unique<RawConnection>(port));
    for (int i = 0; i < 8; ++i) {
        dripping.push_back(std::make_unique<RawConnection>(port));
        dripping.back()->send("GET " + kPath + "StartTransaction/1/1// HTTP/1.1\r\n");
    }
    std::atomic<bool> done{false};
    std::thread drip([&] {
        while (!done) {
            for (auto& d : dripping)
                d->send("X-Drip: 1\r\n");
            std::this_thread::sleep_for(milliseconds(150));
        }
    });
    const auto started = steady_clock::now();
    EXPECT_EQ(proxy.StartTransaction(1, 1, "").size(), 32u);
    EXPECT_EQ(proxy.GetDataset(1, 1, "RelationKinds", json::array()).rowCount(), 4u);
    // The proxy's two calls must finish within a second despite the 40 stalled connections.
    EXPECT_LT(steady_clock::now() - started, milliseconds(1000));
    // The drip thread is stopped and joined before the connections it writes to are destroyed.
    done = true;
    drip.join();
}

TEST_F(OfficeHttp, UnfinishedHeadsIdleConnectionsAndSlowBodiesAreCutOff)
{
    office::ServerLimits l = limits();
    l.headerTimeoutMs = 300;
    l.idleTimeoutMs = 300;
    l.readTimeoutMs = 300;
    // Bodies must arrive at 1000 bytes per second at least; dripBody below sends about 10.
    l.minBodyBytesPerSecond = 1000;
    serve(l);

    // silent sends nothing; keptAlive finishes one request and then idles; dripHead never
    // completes its head; dripBody trickles one byte every 100 ms.
    RawConnection silent(port), keptAlive(port), dripHead(port), dripBody(port);
    keptAlive.send(requestHead("GET", kPath + "StartTransaction/1/1//"));
    ASSERT_EQ(keptAlive.reply().status, 200);
    dripHead.send("GET " + kPath + "StartTransaction/1/1// HTTP/1.1\r\n");
    dripBody.send(requestHead("POST", kPath + "%22DatasetArray%22/1/1/", "Content-Length: 1000\r\n") + "[");
    // One byte or line every 100 ms for at most 2 s.
    const auto started = steady_clock::now();
    // At most 20 rounds of 100 ms, that is 2 s, ending early once both dripping connections are
    // closed.
    for (int i = 0; i < 20 && !(dripHead.closedWithin(0) && dripBody.closedWithin(0)); ++i) {
        dripHead.send("X-Drip: 1\r\n");
        dripBody.send(" ");
        std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_LT(steady_clock::now() - started, milliseconds(2000));
    EXPECT_TRUE(dripHead.closedWithin(0));
    EXPECT_TRUE(dripBody.closedWithin(0));
    // The idle connections are closed within a further 500 ms by the 300 ms timeouts.
    EXPECT_TRUE(silent.closedWithin(500));
    EXPECT_TRUE(keptAlive.closedWithin(500));
    EXPECT_EQ(proxy.StartTransaction(1, 1, "").size(), 32u);
}

TEST_F(OfficeHttp, SecondServerOnATakenPortIsRefused)
{
    // A second server on the same service, constructed with its default limits.
    office::OfficeServer second(service);
    try {
        second.bind("127.0.0.1", port);
        ADD_FAILURE() << "no exception";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(),
                  "Unable to listen on 127.0.0.1:" + std::to_string(port) + ": the port is in use");
    }
    EXPECT_EQ(proxy.StartTransaction(1, 1, "").size(), 32u);
}

TEST_F(OfficeHttp, ConcurrentClientsEachHaveEveryUploadCommittedWhole)
{
    // 8 clients with 3 reports each: 24 reports and 24 appointments in all, each client on its own
    // connection.
    constexpr int kClients = 8, kReports = 3;
    std::vector<std::thread> clients;
    std::atomic<int> failures{0};
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            platform::RestConnection own;
            own.setPort(port);
            TdsServerHadromClient client(own);
            for (int r = 0; r < kReports; ++r) {
                try {
                    const std::string tid = client.StartTransaction(1, 1, "");
                    const std::string text = std::to_string(c) + "/" + std::to_string(r);
                    client.DatasetArray(
                        1, 1, reportUpload(tid, json::array({json::array({-1, 1, 1001, 2, 1, text})}), {1}));
                    client.DatasetArray(
                        1, 1, appointmentUpload(tid, json::array({json::array({-1, -1, text})}), {1}));
                    client.CommitTransaction(1, 1, tid);
                } catch (const platform::RestError& e) {
                    ++failures;
                    ADD_FAILURE() << e.message();
                }
            }
        });
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), kClients * kReports);
    // The join on both id and text counts only appointments stored with their own report, so 24
    // shows no upload was split or mixed up with another.
    EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments a join tbl_visitreport_sendque r"
                    " on r.vrs_id = a.vas_document_id and r.vrs_conversation_report = a.vas_description"),
              kClients * kReports);
}

TEST_F(OfficeHttp, UploadThatCannotBeStagedIsRefusedBeforeItsBodyIsRead)
{
    serve(office::ServerLimits{}); // the server's own limits: bodies up to 128 MB are read
    // The device holds 20 MB staged: with its allowance of 64 MB an upload of 50 MB cannot be staged.
    const std::string tid = proxy.StartTransaction(1, 1, "");
    const std::string dataSetArray = kPath + "%22DatasetArray%22/1/1/";
    httplib::Client client("127.0.0.1", port);
    // Staging 20 MB takes a while in an unoptimised, instrumented build.
    client.set_read_timeout(120, 0);
    // 20 MiB held in the open transaction tid.
    const auto held = client.Post(
        dataSetArray,
        reportUpload(tid, json::array({json::array({-1, 1, 1001, 2, 1, std::string(20u << 20, 'h')})}), {1})
            .dump(),
        "text/plain");
    ASSERT_TRUE(held);
    ASSERT_EQ(held->status, 200) << held->body;

    // An upload of 50 MB whose text is sent in pieces of 1 MB: the client sends the head and the
    // first few bytes, and the rest only when no reply comes.
    constexpr size_t kAnnounced = 50u << 20;
    const std::string upload =
        reportUpload(tid, json::array({json::array({-2, 1, 1001, 2, 1, ""})}), {1}).dump();
    // Position just after the opening quote of the empty text; head carries the request head and
    // the upload up to that quote.
    const size_t textAt = upload.find("\"\"") + 1;
    const std::string head =
        requestHead("POST", dataSetArray, "Content-Length: " + std::to_string(kAnnounced) + "\r\n") +
        upload.substr(0, textAt);
    // tail is the closing quote and the rest of the upload.
    const std::string piece(1u << 20, 'x'), tail = upload.substr(textAt);
    const auto sendRest = [&](RawConnection& raw) {
        // Padding fills the text so that textAt plus the padding plus the tail equals the
        // announced 52428800 bytes; sending stops once the connection refuses data.
        size_t left = kAnnounced - textAt - tail.size();
        for (; left > 0; left -= std::min(left, piece.size()))
            if (!raw.send(piece.substr(0, std::min(left, piece.size()))))
                return;
        raw.send(tail);
    };

    const long before = residentKb();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("refusal " + std::to_string(i + 1));
        RawConnection raw(port);
        raw.send(head);
        RawConnection::Reply reply = raw.reply(1000);
        // A status of 0 means no reply came within the second, so the server was waiting for the
        // body.
        const bool refusedAtOnce = reply.status != 0;
        if (!refusedAtOnce) {
            sendRest(raw);
            reply = raw.reply(30000);
        }
        EXPECT_TRUE(refusedAtOnce) << "the server waited for the body";
        EXPECT_EQ(reply.status, 413) << reply.head;
        // 20 MiB held plus 50 MiB announced is 70 MiB, more than the 67108864 bytes allowed per
        // device.
        EXPECT_EQ(json::parse(reply.body.empty() ? "{}" : reply.body).value("error", ""),
                  "Device 1 of account 1 would hold more than " + std::to_string(64u << 20) +
                      " bytes in open transactions");
        EXPECT_TRUE(raw.closedWithin(1000)) << "the unread body ends the connection";
    }
    // Ten refusals must add less than 20 MiB of resident memory, far below one unread 50 MiB body.
    EXPECT_LT(residentKb() - before, 20 * 1024) << "kB more after ten refusals";

    // An upload that fits is staged beside the held one, and the transaction commits both.
    proxy.DatasetArray(1, 1, reportUpload(tid, json::array({json::array({-3, 1, 1001, 2, 1, "past"})}), {1}));
    proxy.CommitTransaction(1, 1, tid);
    // Two rows: the held report and "past"; nothing from the refused uploads.
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 2);
}
