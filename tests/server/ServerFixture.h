/*
 * Test fixture: each test gets a fresh temporary folder, an office store on it seeded with
 * demonstration data, and a service whose clock reads the member now, so a test moves time by
 * assigning to now. Members are initialised in declaration order, and each one uses the earlier
 * ones: dir, then store, then now, then service. call routes a verb and path through
 * service.handle under the REST prefix and parses the reply. result and failure wrap call for
 * calls expected to succeed or fail. start, stage and commit build the paths the proxy uses, while
 * count and exec reach the store's database directly to prepare or check state.
 */
#pragma once
// An office service on a temporary data folder with the demonstration data, a settable clock and
// helpers that call methods the way the proxy sends them.
#include "DemoData.h"
#include "OfficeService.h"
#include "OfficeStore.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace testing_support {

// body is parsed from the reply text, so a reply that is not JSON throws in call rather than
// reaching a test.
struct Reply {
    int status = 0;
    nlohmann::json body;
};

class OfficeFixture : public ::testing::Test {
protected:
    // Transaction timeout in seconds; with now starting at 1000, a test can expire a transaction
    // by advancing now by more than 600.
    static constexpr std::int64_t kTimeout = 600;

    TempDir dir;
    office::OfficeStore store{dir.path()};
    std::int64_t now = 1000;
    office::OfficeService service{store, options()};

    // service is already constructed from the empty store when this body runs; the demonstration
    // data is added afterwards.
    OfficeFixture() { office::seedDemo(store); }

    office::ServiceOptions options()
    {
        office::ServiceOptions o;
        o.transactionTimeoutSeconds = kTimeout;
        o.changedSinceMarginSeconds = 0;
        o.maxBackupBytes = 1024;
        // The clock captures this, not a copy of now, so each call sees the current value of now.
        o.clock = [this] { return now; };
        return o;
    }

    Reply call(const std::string& verb, const std::string& path, const std::string& body = {})
    {
        // The same prefix the HTTP tests use, so paths here are written exactly as after the
        // prefix in a real request.
        const office::ServiceReply r = service.handle(verb, "/datasnap/rest/TdsServerHadrom/" + path, body);
        return {r.status, nlohmann::json::parse(r.body)};
    }
    // The result of a call that must succeed.
    nlohmann::json result(const std::string& verb, const std::string& path, const std::string& body = {})
    {
        const Reply r = call(verb, path, body);
        EXPECT_EQ(r.status, 200) << r.body.dump();
        // The value is the first element of the reply's "result" array; on any other status the
        // mismatch is recorded and a null JSON is returned so the test can go on.
        return r.status == 200 ? r.body["result"][0] : nlohmann::json();
    }
    // The error message of a call that must fail with the status.
    std::string failure(int status, const std::string& verb, const std::string& path,
                        const std::string& body = {})
    {
        const Reply r = call(verb, path, body);
        EXPECT_EQ(r.status, status) << r.body.dump();
        // Gives an empty string when the reply has no "error" member.
        return r.body.value("error", std::string());
    }

    std::string start(int account = 1, int device = 1)
    {
        // The empty segment before the final slash is the third parameter, sent empty just as the
        // proxy's StartTransaction(account, device, "") sends it.
        return result("GET",
                      "StartTransaction/" + std::to_string(account) + "/" + std::to_string(device) + "//");
    }
    nlohmann::json stage(const nlohmann::json& upload, int account = 1, int device = 1)
    {
        // %22 is a URL-encoded double quote, so the method name reaches the server quoted; the
        // upload goes as the body text.
        return result("POST",
                      "%22DatasetArray%22/" + std::to_string(account) + "/" + std::to_string(device) + "/",
                      upload.dump());
    }
    // Always commits as account 1, device 1, whichever account started the transaction.
    void commit(const std::string& tid) { result("GET", "CommitTransaction/1/1/" + tid + "/"); }

    long long count(const std::string& sql)
    {
        platform::Query q(store.connection(), sql);
        q.open();
        // Reads the first column of the first row; anything that is not the 64-bit integer
        // alternative, such as NULL, gives -1.
        return q.value(0, 0).index() == 1 ? std::get<std::int64_t>(q.value(0, 0)) : -1;
    }
    void exec(const std::string& sql) { store.connection().execute(sql); }
    // Account 2 with its device 1 and stored reports (report id, account) of both accounts.
    void addOtherAccount()
    {
        // Two statements in one execute: the account, then its device 1.
        exec("insert into accounts values (2, 'Ander'); insert into devices values (2, 1, 'x')");
    }
    void storeReports(const std::vector<std::pair<int, int>>& reports)
    {
        // Each report is stored for device 1 with the same fixed received_at time.
        for (const auto& [id, account] : reports)
            exec("insert into tbl_visitreport_sendque (account_id, device_id, received_at, vrs_id) values (" +
                 std::to_string(account) + ", 1, '2021-01-01 00:00:00', " + std::to_string(id) + ")");
    }
};

// Upload arrays as the device builds them.
nlohmann::json reportUpload(const std::string& tid, const nlohmann::json& rows, const nlohmann::json& states);
nlohmann::json appointmentUpload(const std::string& tid, const nlohmann::json& rows,
                                 const nlohmann::json& states);
nlohmann::json groupUpload(const std::string& tid, const nlohmann::json& rows);
nlohmann::json elementUpload(const std::string& tid, const nlohmann::json& rows);

} // namespace testing_support
