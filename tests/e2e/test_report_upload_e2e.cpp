// The upload of finished reports against a real office-server process: what leaves the device, what
// the server keeps, and what happens when the server fails at any call of a report's pass.
#include "DemoData.h"
#include "OfficeStore.h"
#include "core/admin/QueryGenerator.h"
#include "core/data/CommitRecords.h"
#include "core/platform/Errors.h"
#include "core/sync/dm_Synchdata.h"
#include "core/sync/dm_SynchroniserBV.h"
#include "core/sync/ds_ServerHadromClient.h"
#include "core/sync/un_KzSyncThread.h"
#include "support/Files.h"
#include "support/Fixtures.h"
#include "support/KilledChild.h"
#include "support/OfficeServerProcess.h"
#include "support/Remnants.h"
#include "support/ScriptedTransport.h"
#include "support/SyncDatabase.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using nlohmann::json;
using testing_support::killedAfter;
using testing_support::OfficeServerProcess;
using testing_support::TempDir;

namespace {

// The calls of one report pass.
enum class Call { Start, Report, Appointments, Groups, Answers, Commit };

// Gives the name of a call for the trace of a failing case, so a failure reads as, for example,
// "error 500 at groups".
const char* callName(Call c)
{
    switch (c) {
    case Call::Start:
        return "start";
    case Call::Report:
        return "report";
    case Call::Appointments:
        return "appointments";
    case Call::Groups:
        return "groups";
    case Call::Answers:
        return "answers";
    case Call::Commit:
        return "commit";
    }
    // Reached only for a value outside the six enumerators, since the switch names each of them.
    return "";
}

// The ways FaultTransport can spoil the call named by its field at. The transport checks only that
// a request is that call, so the commit-only faults reach a commit because the tests set at to
// Call::Commit for them.
enum class Fault {
    None,
    Stopped,    // this call and every later one find no server
    Error500,   // an error reply
    Malformed,  // a reply that is no JSON
    PartialAck, // the server's reply, less one acknowledged key
    LostReply,  // the server handles the call, the reply does not arrive
    // Faults of the commit only:
    EveryReplyLost,  // the server handles every commit, no reply arrives
    Held,            // the commit reaches the server only after the client has given up on it
    LostThenRefused, // the first commit is handled without a reply, then no connection is accepted
    ReplyThenLocked, // the reply arrives, but another connection then locks the device's database
};

// Gives the label of a fault for SCOPED_TRACE; the any-call test pairs it with callName.
const char* faultName(Fault f)
{
    switch (f) {
    case Fault::None:
        return "none";
    case Fault::Stopped:
        return "server stopped";
    case Fault::Error500:
        return "error 500";
    case Fault::Malformed:
        return "malformed JSON";
    case Fault::PartialAck:
        return "partial acknowledgement";
    case Fault::LostReply:
        return "lost reply";
    case Fault::EveryReplyLost:
        return "every reply lost";
    case Fault::Held:
        return "held past the client's time limit";
    case Fault::LostThenRefused:
        return "first reply lost, then refused";
    case Fault::ReplyThenLocked:
        return "local database locked after the reply";
    }
    return "";
}

// Passes requests to the server and fails the chosen call of a pass (every time it comes).
class FaultTransport : public platform::HttpTransport {
public:
    // Each request is logged and shown to beforeSend before any fault applies, so a refused or
    // spoiled call still counts in methods(). A request that matches none of the six calls, such
    // as a rollback, is only refused once the transport is stopped.
    platform::HttpReply send(const platform::HttpRequest& request) override
    {
        log.push_back(request);
        if (beforeSend)
            beforeSend(request);
        // A nullopt never equals at, so a request outside the six calls passes both tests below
        // unless the transport is already stopped.
        const std::optional<Call> c = callOf(request);
        // Once a Stopped fault has hit, m_stopped makes every later request throw, whatever its
        // call, until clear(). This keeps "this call and every later one" true across the rest of
        // the pass and across later uploads.
        if (m_stopped || (fault == Fault::Stopped && c == at)) {
            m_stopped = true;
            throw platform::RestError("Couldn't connect to server");
        }
        // With no fault, or at any other call, the request goes to the real server unchanged.
        if (fault == Fault::None || c != at)
            return m_real.send(request);
        switch (fault) {
        case Fault::Error500:
            // The server never sees this call; the client gets status 500 with a JSON error body.
            return {500, R"({"error":"internal error"})"};
        case Fault::Malformed:
            // The status is 200 but the body breaks off inside an array, so the reply cannot be
            // parsed, and the server never saw the call.
            return {200, R"({"result":[[["ins",1],)"};
        // The fault is reset before the request goes out, so only the first commit loses its reply
        // and the client's next commit goes through. The lost-reply test counts these two commits.
        case Fault::LostReply: // once
            fault = Fault::None;
            m_real.send(request);
            throw platform::RestError("Connection reset by peer");
        case Fault::EveryReplyLost:
            // The server handles the request each time, and each time the client sees a reset
            // connection.
            m_real.send(request);
            throw platform::RestError("Connection reset by peer");
        case Fault::Held:
            // The request is copied into the lambda because the reference dies when send returns.
            // After 300 ms a fresh CurlTransport delivers it, and any exception is swallowed so
            // the thread ends quietly. The client gets the timeout error at once, so the commit
            // lands after the client has moved on.
            m_held.emplace_back([request] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                platform::CurlTransport late;
                try {
                    late.send(request);
                } catch (const std::exception&) {
                }
            });
            throw platform::RestError("Operation timed out after 30000 milliseconds");
        case Fault::LostThenRefused:
            // The first commit reaches the server; m_stopped then refuses every later request,
            // including those of the next run, until clear().
            m_real.send(request);
            m_stopped = true;
            throw platform::RestError("Connection reset by peer");
        case Fault::ReplyThenLocked: {
            // onReply runs after the server has answered and before the reply returns. The lock it
            // takes is therefore in place when the client goes on to write to its own database.
            platform::HttpReply reply = m_real.send(request);
            if (onReply)
                onReply();
            return reply;
        }
        case Fault::PartialAck:
            // The real reply, minus its first acknowledged key, so the reply acknowledges one key
            // fewer than were sent.
            return testing_support::withoutFirstAcknowledgement(m_real.send(request));
        // None, and Stopped at this call, are both handled above, so neither comes here; this
        // branch passes the request through.
        default:
            return m_real.send(request);
        }
    }
    // Joins the held threads first, since a std::thread still joinable when it is destroyed calls
    // std::terminate.
    ~FaultTransport() override { settle(); }
    // Waits for the held requests to reach the server.
    void settle()
    {
        // After the joins, every held request has reached the server or failed, so what the server
        // holds is final.
        for (std::thread& t : m_held)
            t.join();
        m_held.clear();
    }
    // Settles first so a held commit cannot land during the next case, then lifts the fault and
    // the sticky stop. at and log are kept, which is why the tests clear log themselves.
    void clear()
    {
        settle();
        fault = Fault::None;
        m_stopped = false;
    }
    // The method names of the logged requests.
    std::vector<std::string> methods() const
    {
        std::vector<std::string> out;
        for (const auto& r : log)
            out.push_back(testing_support::methodOf(r));
        return out;
    }

    // The fault applied at the call named by at; it is read on each send, so a test may change it
    // between uploads.
    Fault fault = Fault::None;
    // Which call of a pass the fault hits; ignored while fault is None.
    Call at = Call::Start;
    // Every request that send received, in order, refused ones included; the tests read it for
    // method counts and request bodies.
    std::vector<platform::HttpRequest> log;
    std::function<void()> onReply;                                // for ReplyThenLocked
    std::function<void(const platform::HttpRequest&)> beforeSend; // sees each request before it goes out

private:
    // The method name decides the call. For DatasetArray the body is a JSON array whose first
    // element names the table. Any table other than the three named here counts as Answers, which
    // in these tests is tbl_visitreport_elements.
    static std::optional<Call> callOf(const platform::HttpRequest& r)
    {
        const std::string m = testing_support::methodOf(r);
        if (m == "StartTransaction")
            return Call::Start;
        if (m == "CommitTransaction")
            return Call::Commit;
        if (m != "DatasetArray")
            return std::nullopt;
        const std::string table = json::parse(r.body).at(0).get<std::string>();
        if (table == "tbl_visitreport_sendque")
            return Call::Report;
        if (table == "tbl_visitreport_appointments")
            return Call::Appointments;
        if (table == "tbl_document_groups")
            return Call::Groups;
        return Call::Answers;
    }

    // The transport that actually reaches the server process.
    platform::CurlTransport m_real;
    // A sticky refusal, set by Stopped or LostThenRefused and cleared only by clear().
    bool m_stopped = false;
    // Threads of held commits, joined by settle().
    std::vector<std::thread> m_held;
};

// A signature-sized text, different for each seed.
std::string signature(char seed, size_t bytes = 2000)
{
    return testing_support::signaturePayload(static_cast<unsigned char>(seed), bytes);
}

// The signatures ('A', 'B') of which a run of bytes lies in the database's file or in those that SQLite
// keeps beside it (log, index, journal), as "<file> <signature>". A signature is the start of a longer
// one of the same seed, so the longest that the tests write stands for all.
std::vector<std::string> signaturesInFiles(const std::string& databasePath)
{
    // Searches with the 39000-byte form of each seed, which by the note above also finds runs of
    // the 2000-byte signatures. An entry such as "Test2021.sqlite3-wal A" says the log holds part
    // of the customer signature.
    std::vector<std::string> found;
    for (const char c : {'A', 'B'})
        for (const std::string& file : testing_support::filesHoldingPartOf(databasePath, signature(c, 39000)))
            found.push_back(file + " " + c);
    // Sorted so the list compares equal whatever order the files are found in.
    std::sort(found.begin(), found.end());
    return found;
}

// A report with two appointments, two groups and three answers, written through the connection.
void insertReport(platform::Connection& con, std::int64_t id, int state, int localMade = 1,
                  size_t signatureBytes = 2000)
{
    const std::string i = std::to_string(id);
    const std::string d = std::to_string(id * 10);
    con.execute(
        "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_local_made, "
        "vrs_plan_date, vrs_week, vrs_conversation_report, vrs_contact, vrs_state, vrs_datetime_ready, "
        "vrs_signcustomer, vrs_signcontroller, vrs_remotedevice_id) values (" +
        i + ", 1, 2001, " + std::to_string(localMade) + ", '2021-06-14 09:15:00', 202124, 'Verslag " + i +
        "', 'Jan', " + std::to_string(state) + ", '2021-06-15 10:00:00', '" + signature('A', signatureBytes) +
        "', '" + signature('B', signatureBytes) + "', 17)");
    con.execute(
        "insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person, "
        "vas_date) values (" +
        d + "-1, " + i + ", 'Terugbellen', 'Piet', '2021-06-20 00:00:00'), (" + d + "-2, " + i +
        ", 'Offerte', 'Kees', '2021-06-21 00:00:00')");
    con.execute(
        "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name, dgs_state, "
        "dgs_remark) values (" +
        d + "-1, " + i + ", 1, 'Dak', 1, ''), (" + d + "-2, " + i + ", 2, 'Gevel', 0, 'let op')");
    // The first two answers point at group d-1 and the third at d-2, so the server-side join on
    // ves_group_id covers both groups.
    con.execute(
        "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id, "
        "ves_answer_id, ves_answer_value, ves_answer_text, ves_editstate) values (" +
        d + "-1, " + i + ", " + d + "-1, 1, 1, 1.5, 'ja', 1), (" + d + "-2, " + i + ", " + d +
        "-1, 2, 0, 0, 'tekst', 1), (" + d + "-3, " + i + ", " + d + "-2, 3, 0, 12.25, '', 1)");
}

// Each test gets a fresh server directory seeded with demo data, a server process on it, and a
// device database aimed at that process's port. The transport sits between the device and the
// server.
struct ReportUploadE2E : ::testing::Test {
    TempDir serverDir;
    std::unique_ptr<OfficeServerProcess> server;
    std::unique_ptr<testing_support::SyncDatabase> data;
    // One transport serves every upload of a test, so its log and fault carry over until they are
    // cleared.
    std::shared_ptr<FaultTransport> transport = std::make_shared<FaultTransport>();

    void SetUp() override
    {
        {
            office::OfficeStore store(serverDir.path());
            office::seedDemo(store);
        }
        server = std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, serverDir.path(), true);
        data = std::make_unique<testing_support::SyncDatabase>(server->port(), 1, 1);
        data->remoteSets({});
    }

    // Adds the report through the device's connection, with the default 2000-byte signatures.
    void addReport(std::int64_t id, int state, int localMade = 1)
    {
        insertReport(data->db, id, state, localMade);
    }

    // Every row of the four report tables, as text.
    std::vector<std::string> localRows()
    {
        std::vector<std::string> rows;
        for (const char* sql :
             {"select vrs_id || '|' || vrs_state || '|' || vrs_conversation_report from "
              "tbl_visitreport_sendque "
              "order by vrs_id",
              "select vas_id || '|' || vas_document_id || '|' || vas_description from "
              "tbl_visitreport_appointments "
              "order by vas_id",
              "select dgs_id || '|' || dgs_document_id || '|' || dgs_name from tbl_document_groups order by "
              "dgs_id",
              "select ves_id || '|' || ves_group_id || '|' || ves_answer_text from tbl_visitreport_elements "
              "order by ves_id"})
            for (std::string& r : data->column(sql))
                rows.push_back(std::move(r));
        return rows;
    }
    // Opens a new connection to the server's database file for each query, so it reads what the
    // server process has committed.
    std::vector<std::string> serverColumn(const std::string& sql)
    {
        platform::Connection con(serverDir.file("office.sqlite3"));
        return testing_support::column(con, sql);
    }
    // Empties the server's report tables.
    void clearServerReports()
    {
        platform::Connection con(serverDir.file("office.sqlite3"));
        con.open();
        con.execute("delete from tbl_visitreport_elements; delete from tbl_document_groups; "
                    "delete from tbl_visitreport_appointments; delete from tbl_visitreport_sendque;");
    }
    // The commit records on the device.
    std::int64_t recorded()
    {
        return data->count("select count(*) from Configurations where conf_key like 'pendingcommit%'");
    }
    // Sums the four report tables; one full report gives 8.
    std::int64_t serverRows()
    {
        std::int64_t n = 0;
        for (const char* table : {"tbl_visitreport_sendque", "tbl_visitreport_appointments",
                                  "tbl_document_groups", "tbl_visitreport_elements"})
            n += std::stoll(serverColumn(std::string("select count(*) from ") + table).at(0));
        return n;
    }

    // The report left the device with its record and is at the office once, with its details, without
    // being sent again by the last upload.
    void expectSettledOnce()
    {
        EXPECT_EQ(localRows(), std::vector<std::string>{});
        EXPECT_EQ(recorded(), 0);
        EXPECT_EQ(serverRows(), 1 + 2 + 2 + 3) << "at the office once, with its details";
        const auto methods = transport->methods();
        EXPECT_EQ(std::count(methods.begin(), methods.end(), "DatasetArray"), 0) << "not sent again";
    }

    // One upload; returns the error that left it, if any, and the error list of the last pass.
    struct Result {
        // The text of an exception that left the upload; empty when none did.
        std::string raised;
        // Read even when an exception was raised.
        std::vector<std::string> errors;
    };
    // Builds a new TdmSynchData and TdmSynchroniserBV on each call, so nothing survives between
    // uploads except the device database and the transport.
    Result upload()
    {
        TdmSynchData synchData;
        synchData.SetConnection(&data->db);
        synchData.Load();
        TdmSynchroniserBV sync(transport);
        data->attach(sync);
        sync.setSynchData(&synchData);
        Result result;
        try {
            // Both steps share one try, so a failure of either ends up in raised.
            sync.SetConnectionParametersD101();
            sync.StoreRemoteDataSets();
        } catch (const std::exception& e) {
            result.raised = e.what();
        }
        result.errors = sync.ErrorList();
        // Detaches the data from the device's connection before synchData is destroyed at the end
        // of the scope.
        synchData.SetConnection(nullptr);
        return result;
    }
};

} // namespace

TEST_F(ReportUploadE2E, ReadyReportsLeaveTheDeviceAndArriveWithTheirDetails)
{
    // States 2 and 3 are sent and state 1 stays, as the checks below show.
    addReport(-1, 2);
    addReport(-2, 1); // a concept stays
    addReport(-3, 3);
    const Result r = upload();
    EXPECT_EQ(r.raised, "");
    EXPECT_EQ(r.errors, std::vector<std::string>{});

    EXPECT_EQ(data->column("select vrs_id from tbl_visitreport_sendque"), std::vector<std::string>{"-2"});
    // The details of the sent reports are gone; those of -2 stay.
    EXPECT_EQ(data->count("select count(*) from tbl_visitreport_appointments where vas_document_id <> -2"),
              0);
    EXPECT_EQ(data->count("select count(*) from tbl_document_groups where dgs_document_id <> -2"), 0);
    EXPECT_EQ(data->count("select count(*) from tbl_visitreport_elements where ves_document_id <> -2"), 0);

    // Sent in the order of their ids, each in its own transaction.
    std::vector<std::string> reports;
    std::vector<std::string> transactions;
    // In each upload call, body[0] is the table, body[3][0][0] is the first value of the first row
    // (the report id), and the second item of the last element is the transaction id.
    for (const auto& req : transport->log) {
        if (testing_support::methodOf(req) != "DatasetArray")
            continue;
        const json body = json::parse(req.body);
        if (body[0] == "tbl_visitreport_sendque")
            reports.push_back(body[3][0][0].dump());
        transactions.push_back(body.back()[1].get<std::string>());
    }
    // Ascending ids put -3 before -1.
    EXPECT_EQ(reports, (std::vector<std::string>{"-3", "-1"}));
    // Two reports times four upload calls make eight.
    ASSERT_EQ(transactions.size(), 8u);
    // The first four calls share one transaction, and the fifth call, the second report's first,
    // uses another.
    EXPECT_EQ(std::count(transactions.begin(), transactions.end(), transactions[0]), 4);
    EXPECT_NE(transactions[0], transactions[4]);

    // On the server under its own keys, the details pointing at them.
    const auto serverReports = serverColumn(
        "select vrs_id || '|' || vrs_conversation_report || '|' || length(vrs_signcustomer) from "
        "tbl_visitreport_sendque where account_id = 1 order by vrs_conversation_report");
    ASSERT_EQ(serverReports.size(), 2u);
    EXPECT_THAT(serverReports[0], ::testing::EndsWith("|Verslag -1|2000"));
    EXPECT_THAT(serverReports[1], ::testing::EndsWith("|Verslag -3|2000"));
    // Only appointments of reports with a positive server key are counted. With 2 per report, 4
    // shows the device's negative ids were replaced.
    EXPECT_EQ(
        serverColumn("select count(*) from tbl_visitreport_appointments a join tbl_visitreport_sendque v on "
                     "v.vrs_id = a.vas_document_id where v.vrs_id > 0"),
        std::vector<std::string>{"4"});
    // 6 answers, 3 per report, join both their group and their report on server keys.
    EXPECT_EQ(serverColumn("select count(*) from tbl_visitreport_elements e join tbl_document_groups g on "
                           "g.dgs_id = e.ves_group_id join tbl_visitreport_sendque v on v.vrs_id = "
                           "g.dgs_document_id and v.vrs_id = e.ves_document_id"),
              std::vector<std::string>{"6"});

    // A second run sends nothing.
    transport->log.clear();
    // Nothing reaches the transport, not even a start call; the server still holds 2 × 8 rows.
    EXPECT_EQ(upload().raised, "");
    EXPECT_EQ(transport->methods(), std::vector<std::string>{});
    EXPECT_EQ(serverRows(), 2 + 4 + 4 + 6);
}

TEST_F(ReportUploadE2E, ASentReportLeavesNoTraceOfItsSignaturesInTheDatabaseFile)
{
    addReport(-1, 2);
    // Stops the test if the upload failed, since the file checks would then prove nothing.
    ASSERT_EQ(upload().raised, "");
    ASSERT_EQ(localRows(), std::vector<std::string>{});
    const std::string path = data->db.database();
    EXPECT_EQ(signaturesInFiles(path), std::vector<std::string>{}) << "with the connection open";
    data->db.close(); // the log goes into the file
    // A non-empty file shows the search below looked at a real database, not at a missing one.
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(signaturesInFiles(path), std::vector<std::string>{}) << "after the close";
}

TEST_F(ReportUploadE2E, AReportFromTheOfficeIsSentAsAnUpdate)
{
    {
        // The report already lies at the office under id 15, for account 1 and device 1, with the
        // text 'oud'.
        platform::Connection con(serverDir.file("office.sqlite3"));
        con.open();
        con.execute(
            "insert into tbl_visitreport_sendque (account_id, device_id, received_at, vrs_id, vrs_state, "
            "vrs_conversation_report) values (1, 1, '2021-06-01 00:00:00', 15, 1, 'oud')");
    }
    // localMade 0 marks a report that did not start on the device.
    addReport(15, 2, 0);
    const Result r = upload();
    EXPECT_EQ(r.raised, "");
    EXPECT_EQ(r.errors, std::vector<std::string>{});
    EXPECT_EQ(data->count("select count(*) from tbl_visitreport_sendque"), 0);
    // The office row with id 15 now holds the device's text, so the upload changed that row
    // instead of adding a second report.
    EXPECT_EQ(serverColumn("select vrs_conversation_report from tbl_visitreport_sendque where vrs_id = 15"),
              std::vector<std::string>{"Verslag 15"});
    const auto reportUpload = std::find_if(transport->log.begin(), transport->log.end(), [](const auto& req) {
        return testing_support::methodOf(req) == "DatasetArray" &&
               json::parse(req.body)[0] == "tbl_visitreport_sendque";
    });
    ASSERT_NE(reportUpload, transport->log.end());
    // Element 4 of the report call's body carries the record state ["recstate",[2]].
    EXPECT_EQ(json::parse(reportUpload->body)[4], json::parse(R"(["recstate",[2]])"));
}

TEST_F(ReportUploadE2E, AFaultAtAnyCallLeavesTheReportOnTheDeviceAndNothingOnTheServer)
{
    // Three faults at each of the six calls give 18 cases, and a partial acknowledgement at each
    // of the four data calls gives 4 more: 22 in all.
    struct Case {
        Fault fault;
        Call at;
    };
    std::vector<Case> cases;
    for (Fault f : {Fault::Stopped, Fault::Error500, Fault::Malformed})
        for (Call c :
             {Call::Start, Call::Report, Call::Appointments, Call::Groups, Call::Answers, Call::Commit})
            cases.push_back({f, c});
    for (Call c : {Call::Report, Call::Appointments, Call::Groups, Call::Answers})
        cases.push_back({Fault::PartialAck, c});

    // Each case writes a new report, -1, -2 and so on, because the previous case's report has
    // already gone to the office.
    std::int64_t report = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(faultName(c.fault)) + " at " + callName(c.at));
        addReport(report, 2);
        const std::vector<std::string> before = localRows();
        transport->fault = c.fault;
        transport->at = c.at;
        data->messages.clear();
        const Result failed = upload();
        // A fault either leaves the upload with an exception or leaves an error in the pass's
        // list.
        EXPECT_TRUE(!failed.raised.empty() || !failed.errors.empty());
        if (failed.raised.empty()) {
            // Told, since nothing else says it.
            ASSERT_EQ(data->messages.size(), 1u);
            EXPECT_THAT(
                data->messages[0],
                ::testing::StartsWith("Bezoekverslag (" + std::to_string(-report) +
                                      ") is niet naar het kantoor verzonden en blijft op dit apparaat: "));
        }
        // The report and all its details are unchanged, and nothing reached the server's tables.
        EXPECT_EQ(localRows(), before);
        EXPECT_EQ(serverRows(), 0);
        // Under Stopped every later call is refused, and a fault at the start call leaves no
        // started transaction. So only the other cases require a rollback as the last call.
        if (c.fault != Fault::Stopped && c.at != Call::Start) {
            // The transaction that was started is rolled back on the server.
            const auto methods = transport->methods();
            EXPECT_EQ(methods.back(), "RollBackTransaction");
        }

        // Clearing lifts the fault and the stop, so the second upload meets a working server and
        // must send the report in full.
        transport->clear();
        data->messages.clear();
        const Result later = upload();
        EXPECT_EQ(later.raised, "");
        EXPECT_EQ(later.errors, std::vector<std::string>{});
        EXPECT_EQ(data->messages, std::vector<std::string>{});
        EXPECT_EQ(data->count("select count(*) from tbl_visitreport_sendque"), 0);
        EXPECT_EQ(serverRows(), 1 + 2 + 2 + 3);

        // The next case starts from an empty server.
        platform::Connection con(serverDir.file("office.sqlite3"));
        con.open();
        con.execute("delete from tbl_visitreport_elements; delete from tbl_document_groups; "
                    "delete from tbl_visitreport_appointments; delete from tbl_visitreport_sendque;");
        transport->log.clear();
        --report;
    }
}

TEST_F(ReportUploadE2E, ALostCommitReplyIsAskedAgainAndTheReportIsSentOnce)
{
    addReport(-1, 2);
    // The server handles the first commit but its reply is lost; the fault then switches itself
    // off.
    transport->fault = Fault::LostReply;
    transport->at = Call::Commit;
    const Result r = upload();
    EXPECT_EQ(r.raised, "");
    EXPECT_EQ(r.errors, std::vector<std::string>{});
    const auto methods = transport->methods();
    // Two commits: the one whose reply was lost, and the one asked again.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "CommitTransaction"), 2);
    EXPECT_EQ(data->count("select count(*) from tbl_visitreport_sendque"), 0);
    // One more upload after the fault is gone must not add a second copy at the office.
    transport->clear();
    upload();
    EXPECT_EQ(serverRows(), 1 + 2 + 2 + 3);
}

TEST_F(ReportUploadE2E, AReportIsOnTheServerOnceWhateverBecomesOfTheCommit)
{
    struct Case {
        Fault fault;
        bool committed;      // what the server holds after the faulty run
        const char* message; // of the run, which ends when the report's state is left open
    };
    // The start of the expected text after "Fout bij terugsturen data " when the commit's outcome
    // is unknown.
    const char* const unknown = "Niet bekend of de server Bezoekverslag ";
    // EveryReplyLost and LostThenRefused leave the report committed with an unknown outcome. Held
    // leaves nothing at the office and raises nothing. ReplyThenLocked commits, then raises a
    // message about the report, which stays on the device with its record.
    const Case cases[] = {
        {Fault::EveryReplyLost, true, unknown},
        {Fault::Held, false, nullptr},
        {Fault::LostThenRefused, true, unknown},
        {Fault::ReplyThenLocked, true, "Bezoekverslag "},
    };
    // Writes to the device's database while the report wants to leave it.
    data->db.close();
    data->db.setBusyTimeout(100);
    data->db.open();
    std::unique_ptr<platform::Connection> reader;
    // After the server's reply, a second connection on the device's database takes the write lock
    // with BEGIN IMMEDIATE. It holds that lock until reader is reset below.
    transport->onReply = [&] {
        reader = std::make_unique<platform::Connection>(data->db.database());
        reader->open();
        reader->execute("BEGIN IMMEDIATE; SELECT count(*) FROM tbl_visitreport_sendque;");
    };

    std::int64_t report = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(faultName(c.fault));
        addReport(report, 2);
        const std::vector<std::string> before = localRows();
        transport->fault = c.fault;
        transport->at = Call::Commit;
        const Result failed = upload();
        // Waits for a held commit, so the server's tables are final before they are counted.
        transport->settle();
        if (c.message)
            EXPECT_THAT(failed.raised,
                        ::testing::StartsWith("Fout bij terugsturen data " +
                                              (c.message + ("(" + std::to_string(-report) + ")"))));
        else
            EXPECT_EQ(failed.raised, "");
        // A message comes with an empty error list; without one, as for Held, the pass's list
        // holds an error.
        EXPECT_EQ(failed.errors.empty(), c.message != nullptr) << "a refused commit is an error of the pass";
        EXPECT_EQ(localRows(), before) << "the report stays until the outcome is known";
        EXPECT_EQ(serverRows(), c.committed ? 1 + 2 + 2 + 3 : 0);
        // One record stays exactly when the run ended with the outcome open.
        EXPECT_EQ(recorded(), c.message ? 1 : 0);

        // The refusal is still on: the next run asks about its record first, is refused, and sends
        // nothing else.
        if (c.fault == Fault::LostThenRefused) {
            // A run while the server still cannot be reached sends nothing.
            transport->log.clear();
            EXPECT_THAT(upload().raised, ::testing::StartsWith("Fout bij terugsturen data "));
            EXPECT_EQ(transport->methods(), std::vector<std::string>{"CommitTransaction"});
            EXPECT_EQ(localRows(), before);
        }

        // Lifts the fault and the stop, releases the lock and empties the log before the run that
        // must settle the report.
        transport->clear();
        reader.reset();
        transport->log.clear();
        const Result later = upload();
        EXPECT_EQ(later.raised, "");
        EXPECT_EQ(later.errors, std::vector<std::string>{});
        EXPECT_EQ(data->count("select count(*) from tbl_visitreport_sendque"), 0);
        EXPECT_EQ(localRows(), std::vector<std::string>{}) << "gone from the device with its details";
        EXPECT_EQ(recorded(), 0);
        EXPECT_EQ(serverRows(), 1 + 2 + 2 + 3) << "on the server once, with all its details";
        const auto methods = transport->methods();
        // A committed report is settled from its record without any data call. Held's report was
        // never kept, so it is sent in full with its four calls.
        EXPECT_EQ(std::count(methods.begin(), methods.end(), "DatasetArray"), c.committed ? 0 : 4)
            << "a committed report is not sent again";

        clearServerReports();
        --report;
    }
}

TEST_F(ReportUploadE2E, ARecordOfATransactionTheServerDoesNotKnowIsDropped)
{
    addReport(-1, 2);
    // A record whose value is no transaction the server knows.
    data->exec("insert into Configurations (conf_key, conf_value) values ('pendingcommit_-1', 'onbekend')");
    const Result r = upload();
    EXPECT_EQ(r.raised, "");
    EXPECT_EQ(r.errors, std::vector<std::string>{});
    const auto methods = transport->methods();
    ASSERT_FALSE(methods.empty());
    // The record is asked about before the report's own pass begins.
    EXPECT_EQ(methods.front(), "CommitTransaction");
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "DatasetArray"), 4) << "sent as usual";
    // The report was then sent as usual and the record removed.
    EXPECT_EQ(serverRows(), 1 + 2 + 2 + 3);
    EXPECT_EQ(recorded(), 0);
}

TEST_F(ReportUploadE2E, TheOfficeRemembersACommitWhoseReplyWasLostHoweverLongAgo)
{
    std::int64_t report = -1;
    for (const int daysAgo : {8, 400}) {
        SCOPED_TRACE(std::to_string(daysAgo) + " days ago");
        addReport(report, 2);
        transport->fault = Fault::EveryReplyLost;
        transport->at = Call::Commit;
        // The server keeps the commit but its reply never arrives, which leaves one record on the
        // device.
        EXPECT_THAT(upload().raised, ::testing::HasSubstr("Niet bekend of de server Bezoekverslag"));
        ASSERT_EQ(recorded(), 1);
        ASSERT_EQ(serverRows(), 1 + 2 + 2 + 3);

        // The device comes back long after; the office restarted and committed other work meanwhile.
        server.reset();
        {
            platform::Connection con(serverDir.file("office.sqlite3"));
            con.open();
            // Moves the commit time of every committed transaction back by the given number of
            // days, 8 or 400.
            con.execute("update committed_transactions set committed_at = datetime('now', 'localtime', '-" +
                        std::to_string(daysAgo) + " days')");
        }
        server = std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, serverDir.path(), true);
        // The device must learn the new port before its next upload.
        data->setConfig("port", std::to_string(server->port()));
        // A separate client opens and commits one empty transaction, so the lost commit is no
        // longer the office's latest.
        platform::RestConnection connection;
        connection.setProtocol("http");
        connection.setHost("127.0.0.1");
        connection.setPort(server->port());
        TdsServerHadromClient other(connection);
        other.CommitTransaction(1, 1, other.StartTransaction(1, 1, ""));

        // Clears the fault and the log, so expectSettledOnce counts only the settling run.
        transport->clear();
        transport->log.clear();
        const Result later = upload();
        EXPECT_EQ(later.raised, "");
        EXPECT_EQ(later.errors, std::vector<std::string>{});
        expectSettledOnce();

        clearServerReports();
        --report;
    }
}

TEST_F(ReportUploadE2E, TheMaintenanceScreenDeletesNeitherAnAnswerNorTheRecordOfAReportThatAwaitsTheOffice)
{
    addReport(-1, 2);
    transport->fault = Fault::EveryReplyLost;
    transport->at = Call::Commit;
    // Report -1 appears as "(1)" in the message.
    ASSERT_THAT(upload().raised,
                ::testing::HasSubstr("Niet bekend of de server Bezoekverslag (1) heeft opgeslagen"));
    ASSERT_EQ(recorded(), 1);
    ASSERT_EQ(serverRows(), 1 + 2 + 2 + 3);
    const std::vector<std::string> before = localRows();

    // The statements of the maintenance screen's query generator, as its delete button runs them.
    TQueryGenerator generator(data->db);
    // tables() and then columns() of the table are called before deleteRows, in the order the
    // screen calls them.
    generator.tables();
    struct Case {
        const char* table;
        const char* column;
        platform::Value value;
    };
    // Answer -11 is the first answer of report -1 as insertReport numbers them; the second case
    // targets the record itself.
    const Case cases[] = {
        {"tbl_visitreport_elements", "ves_id", std::int64_t(-11)}, // one of its three answers
        {"Configurations", "conf_key", std::string("pendingcommit_-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        generator.columns(c.table);
        try {
            generator.deleteRows(c.table, c.column, {c.value});
            ADD_FAILURE() << "not refused";
        } catch (const platform::Error& e) {
            // The refusal carries the same text that awaitingOfficeText gives for report -1.
            EXPECT_EQ(std::string(e.what()), awaitingOfficeText(-1)) << "the main screen's reason";
        }
        // After the refused delete, neither the answer nor the record is gone.
        EXPECT_EQ(localRows(), before);
        EXPECT_EQ(recorded(), 1);
    }

    transport->clear();
    transport->log.clear();
    EXPECT_EQ(upload().raised, "");
    expectSettledOnce();
    // All three answers reached the office.
    EXPECT_EQ(serverColumn("select count(*) from tbl_visitreport_elements"), std::vector<std::string>{"3"});
}

TEST_F(ReportUploadE2E, AReportIsSettledUnderTheAccountAndDeviceItWasSentUnder)
{
    struct Case {
        const char* name;
        std::string office;  // done on the office's database after the lost reply
        int account, device; // the device's settings afterwards
        bool olderRecord;    // the record as an older version wrote it: the bare transaction id
        std::string refused; // how the next run tells that the office refused the old pair, if it does
        std::string mend;    // done on the office's database after that run
    };
    const Case cases[] = {
        {"a replacement device that the office knows", "insert into devices values (1, 2, 'Vervanger')", 1, 2,
         false, "", ""},
        {"another account",
         "insert into accounts values (2, 'Tweede'); insert into devices values (2, 1, 'Ander')", 2, 1, false,
         "", ""},
        {"an older record, settled under the settings", "", 1, 1, true, "", ""},
        {"the old device no longer registered",
         "insert into devices values (1, 2, 'Vervanger'); delete from devices where device_id = 1", 1, 2,
         false,
         " blijft gesloten voor wijzigingen: het kantoor zegt niet of het is aangekomen (Account 1, Device "
         "1: "
         "Device 1 of account 1 is not registered)",
         "insert into devices values (1, 1, 'Terug')"},
    };
    // Runs SQL on the office's database through a connection of its own.
    const auto office = [&](const std::string& sql) {
        platform::Connection con(serverDir.file("office.sqlite3"));
        con.open();
        con.execute(sql);
    };
    std::int64_t report = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The report as the messages name it, "Bezoekverslag (1)" for report -1.
        const std::string shown = "Bezoekverslag (" + std::to_string(-report) + ")";
        addReport(report, 2);
        transport->fault = Fault::EveryReplyLost;
        transport->at = Call::Commit;
        // Each case starts from a commit that the server kept without the device knowing.
        ASSERT_THAT(upload().raised, ::testing::HasSubstr("Niet bekend of de server Bezoekverslag"));
        ASSERT_EQ(serverRows(), 1 + 2 + 2 + 3);
        const std::vector<std::string> before = localRows();
        if (!c.office.empty())
            office(c.office);
        // The device's settings change after the record was written.
        data->setConfig("accountid", std::to_string(c.account));
        data->setConfig("mobiledeviceid", std::to_string(c.device));
        // Replaces each record's JSON value with its transaction field, leaving the bare id.
        if (c.olderRecord)
            data->exec(
                "update Configurations set conf_value = json_extract(conf_value, '$.transaction') where "
                "conf_key like 'pendingcommit%'");
        transport->clear();
        transport->log.clear();
        data->messages.clear();

        // Only the unregistered-device case has a refusal. Its run goes on, keeps the report
        // closed with its record, and says so in one message.
        if (!c.refused.empty()) {
            const Result r = upload();
            EXPECT_EQ(r.raised, "") << "the run goes on";
            EXPECT_EQ(data->messages, std::vector<std::string>{shown + c.refused});
            EXPECT_EQ(localRows(), before) << "closed";
            EXPECT_EQ(recorded(), 1);
            const auto methods = transport->methods();
            EXPECT_EQ(std::count(methods.begin(), methods.end(), "DatasetArray"), 0) << "never sent again";
            // Registers the old device again so the following run can settle the report.
            office(c.mend);
            data->messages.clear();
        }
        // Every case then settles the report from its record, with no message and no resend.
        const Result r = upload();
        EXPECT_EQ(r.raised, "");
        EXPECT_EQ(data->messages, std::vector<std::string>{});
        expectSettledOnce();

        // Resets the server's reports, the settings and the devices so the next case starts as the
        // first did.
        clearServerReports();
        data->setConfig("accountid", "1");
        data->setConfig("mobiledeviceid", "1");
        office("delete from devices; insert into devices values (1, 1, 'Demonstratie-apparaat')");
        --report;
    }
}

TEST_F(ReportUploadE2E, ARecordWithoutItsReportIsDroppedWithoutAskingTheOffice)
{
    addReport(-2, 2);
    // A record for report -1, which is not on the device; only report -2 is.
    data->exec("insert into Configurations (conf_key, conf_value) values ('pendingcommit_-1', 'weg')");
    const Result r = upload();
    EXPECT_EQ(r.raised, "");
    const auto methods = transport->methods();
    // The record for the absent report is dropped without any commit call of its own.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "CommitTransaction"), 1) << "report -2's own commit";
    EXPECT_EQ(serverRows(), 1 + 2 + 2 + 3);
    EXPECT_EQ(recorded(), 0);
}

TEST_F(ReportUploadE2E, RowsWithoutUploadCodeAreNotSent)
{
    addReport(-1, 2);
    // Removes upload code 1 from editstate; the report's answers carry ves_editstate 1.
    data->exec("delete from editstate where editstate = 1");
    const std::vector<std::string> before = localRows();
    const Result r = upload();
    EXPECT_EQ(r.raised, "");
    // The pass lists one error: nothing leaves the device, and the started transaction is rolled
    // back.
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(localRows(), before);
    EXPECT_EQ(serverRows(), 0);
    EXPECT_EQ(transport->methods(), (std::vector<std::string>{"StartTransaction", "RollBackTransaction"}));
}

TEST_F(ReportUploadE2E, ADuplicateUploadCodeNeverRepeatsARow)
{
    addReport(-1, 2);
    // Each code appears twice in editstate.
    data->exec("drop table editstate; create table editstate (editstate integer);"
               "insert into editstate values (1), (1), (2), (2);");
    const Result r = upload();
    EXPECT_EQ(r.raised, "");
    EXPECT_EQ(r.errors, std::vector<std::string>{});
    // Each row reached the office once, and the report used a single transaction.
    EXPECT_EQ(serverRows(), 1 + 2 + 2 + 3);
    const auto methods = transport->methods();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "StartTransaction"), 1);
}

// ---- the synchronisation run -------------------------------------------------------------------

namespace {

// Runs the program's sync thread object against a real server. The profile fixture holds the
// device's configuration and data, and signals counts calls of the main-screen hook.
struct SyncRunE2E : ::testing::Test {
    TempDir serverDir;
    std::unique_ptr<OfficeServerProcess> server;
    testing_support::ProfileFixture profile;
    std::shared_ptr<FaultTransport> transport = std::make_shared<FaultTransport>();
    TKzSyncThread* thread = nullptr;
    int signals = 0;

    void SetUp() override
    {
        {
            office::OfficeStore store(serverDir.path());
            office::seedDemo(store);
        }
        server = std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, serverDir.path(), true);
        pointAt(server->port());
        // Gets the run object; TearDown frees it again with FreeSyncThread.
        thread = GetSyncThread(nullptr);
        thread->setTransport(transport);
        // The hook checks that the run object itself is the sender.
        thread->setOnSignalMain([this](TKzSyncThread& sender) {
            EXPECT_EQ(&sender, thread);
            ++signals;
        });
    }
    void TearDown() override { FreeSyncThread(); }

    // Deletes the connection settings before inserting them, so each key appears once, pointing at
    // the server on port.
    void pointAt(int port)
    {
        profile.exec(
            "delete from Configurations where conf_key in ('host', 'port', 'transport', 'accountid', "
            "'mobiledeviceid');"
            "insert into Configurations (conf_key, conf_value) values ('host', '127.0.0.1'), ('port', '" +
            std::to_string(port) + "'), ('transport', 'http'), ('accountid', '1'), ('mobiledeviceid', '1');");
    }
    std::int64_t local(const std::string& sql)
    {
        return testing_support::scalar(profile.connection->DbCon, sql);
    }
    // Runs the thread's Exec on the test's thread and turns an exception into its text, empty on
    // success.
    std::string run()
    {
        try {
            thread->Exec();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    // A ready report with one group and no appointments or answers.
    void addReadyReport()
    {
        profile.exec(
            "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_local_made, "
            "vrs_state) values (-1, 1, 2001, 1, 2);"
            "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values "
            "(-1, -1, 1, 'Dak');");
    }
};

} // namespace

TEST_F(SyncRunE2E, ARunUploadsDownloadsAndSignalsTheMainScreen)
{
    addReadyReport();
    bool awakeDuringRun = false;
    bool dataDuringRun = false;
    // The worker receives the run's body. This one checks the state before the body, then runs it
    // on the same thread.
    thread->setWorker([&](const std::function<void()>& body) {
        awakeDuringRun = profile.services.device.awake;
        EXPECT_FALSE(thread->OnSignalMain()) << "empty while the run is under way";
        // A second press while the run is under way starts nothing.
        thread->Exec();
        body();
        // Taken after the body, so it shows that dmSynchData was released by the run itself.
        dataDuringRun = dmSynchData == nullptr;
    });
    EXPECT_EQ(run(), "");
    EXPECT_TRUE(awakeDuringRun);
    EXPECT_TRUE(dataDuringRun) << "the upload data is freed with the run";
    EXPECT_FALSE(profile.services.device.awake);
    EXPECT_EQ(signals, 1);
    EXPECT_TRUE(thread->OnSignalMain()) << "put back after the run";
    EXPECT_EQ(local("select count(*) from tbl_visitreport_sendque"), 0);
    EXPECT_EQ(local("select count(*) from tbl_document_groups"), 0);
    EXPECT_GT(local("select count(*) from tbl_app_document_kinds"), 0) << "the master data came down";
    const auto methods = transport->methods();
    // The nested Exec started nothing: there is a single StartTransaction, for the report.
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "StartTransaction"), 1);
}

TEST_F(SyncRunE2E, AnUnreachableServerEndsTheRunQuietly)
{
    addReadyReport();
    // With the server down, the run must end without raising, and no request may reach the
    // transport.
    server->stop();
    EXPECT_EQ(run(), "");
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(transport->methods(), std::vector<std::string>{});
    // The report stays, and the device is allowed to sleep again.
    EXPECT_EQ(local("select count(*) from tbl_visitreport_sendque"), 1);
    EXPECT_FALSE(profile.services.device.awake);
}

TEST_F(SyncRunE2E, AFailedRunIsShownInOneMessageAfterTheMainScreenWasSignalled)
{
    struct Case {
        const char* name;
        std::function<void(SyncRunE2E&)> arrange;
        const char* message;
    };
    // Two ways to fail: the transport refuses from the first call on, or the report table is
    // renamed so the local data cannot be read.
    const std::vector<Case> cases = {
        {"the upload fails",
         [](SyncRunE2E& f) {
             f.transport->fault = Fault::Stopped;
             f.transport->at = Call::Start;
         },
         "Error laden lokale data Error synchroniseren: Couldn't connect to server"},
        {"the local data cannot be read",
         [](SyncRunE2E& f) { f.profile.exec("alter table tbl_visitreport_sendque rename to kept"); },
         "Error laden lokale data "},
    };
    addReadyReport();
    std::vector<std::string> shownWhenSignalled;
    // Replaces the fixture's hook with one that copies the prompts shown at the moment of the
    // signal.
    thread->setOnSignalMain([&](TKzSyncThread&) {
        ++signals;
        shownWhenSignalled = profile.services.prompts.messages;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lifts the previous case's fault before the next case is arranged.
        transport->clear();
        signals = 0;
        profile.services.prompts.messages.clear();
        c.arrange(*this);
        EXPECT_EQ(run(), "") << "shown, not raised";
        ASSERT_EQ(profile.services.prompts.messages.size(), 1u);
        EXPECT_THAT(profile.services.prompts.messages[0], ::testing::StartsWith(c.message));
        EXPECT_EQ(signals, 1) << "the list is rebuilt after a failed run too";
        // The prompts are empty at the signal and hold one message after the run, so the message
        // came after the main screen was signalled.
        EXPECT_THAT(shownWhenSignalled, ::testing::IsEmpty()) << "the message comes after the rebuild";
        EXPECT_TRUE(thread->OnSignalMain()) << "put back for the next press";
        EXPECT_EQ(dmSynchData, nullptr);
        EXPECT_FALSE(profile.services.device.awake);
        EXPECT_FALSE(thread->Running());
    }
}

// ---- what a sent report leaves in the files of its profile ------------------------------------

namespace {

// The program's situation: the screens keep their connection to the profile open and wrote the report
// and read the list through it; the run uploads on a connection of its own on another thread.
struct SentReportFilesE2E : SyncRunE2E {
    // After the base setup, the worker runs the body on its own std::thread. It joins that thread
    // and rethrows any exception on the caller, so run() still returns the exception's text.
    void SetUp() override
    {
        SyncRunE2E::SetUp();
        // The program's connections are tried under SQLite's own default, whatever this build does.
        platform::Connection plain(database());
        // A fresh connection reports secure_delete 0, SQLite's default.
        ASSERT_EQ(testing_support::scalar(plain, "pragma secure_delete"), 0);
        thread->setWorker([](const std::function<void()>& body) {
            std::exception_ptr raised;
            std::thread worker([&] {
                try {
                    body();
                } catch (...) {
                    raised = std::current_exception();
                }
            });
            worker.join();
            if (raised)
                std::rethrow_exception(raised);
        });
    }
    // The connection that the screens share.
    platform::Connection& screens() { return profile.connection->DbCon; }
    std::string database() const { return profile.dataPath("Test2021.sqlite3"); }
    void writeAndListReport()
    {
        // Writes 39000-byte signatures through the screens' connection.
        insertReport(screens(), -1, 2, 1, 39000); // the size of a drawn signature
        // A cached query stays open on the screens' connection, like the report list.
        screens().cachedQuery("select vrs_id, vrs_signcustomer from tbl_visitreport_sendque").open();
    }
    // The upload of the run alone, on the given connection.
    std::string uploadOn(platform::Connection& worker)
    {
        try {
            TdmSynchData synchData;
            synchData.SetConnection(&worker);
            synchData.Load();
            TdmSynchroniserBV sync(transport);
            sync.setConnection(&worker);
            sync.setSynchData(&synchData);
            sync.SetConnectionParametersD101();
            sync.StoreRemoteDataSets();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
};

// An empty list to compare file findings and log lines with.
const std::vector<std::string> kNone;

} // namespace

TEST_F(SentReportFilesE2E, NoFileOfTheProfileHoldsTheSignaturesWhileTheScreensReadOnNorAfterTheClose)
{
    writeAndListReport();
    // Before the run the log holds part of signature A, so its absence afterwards shows it was
    // removed.
    ASSERT_THAT(signaturesInFiles(database()), ::testing::Contains("Test2021.sqlite3-wal A"));
    ASSERT_EQ(run(), "");
    EXPECT_EQ(signaturesInFiles(database()), kNone) << "while the screens' connection is open";
    EXPECT_EQ(local("select count(*) from tbl_visitreport_sendque"), 0);
    // Nothing was written to the program's log.
    EXPECT_EQ(profile.services.log.lines, kNone);

    profile.connection.reset(); // the program ends
    EXPECT_EQ(signaturesInFiles(database()), kNone) << "after the close";
}

TEST_F(SentReportFilesE2E, NoFileOfTheProfileHoldsTheSignaturesWhenTheProgramIsKilledRightAfterTheRun)
{
    // The child makes its own connections.
    screens().close();
    profile.connection->ProfileCon.close();
    // killedAfter runs the lambda in a child that is then killed; an empty outcome means the
    // lambda did not throw.
    const std::string outcome = killedAfter([&] {
        writeAndListReport();
        if (const std::string raised = run(); !raised.empty())
            throw std::runtime_error(raised);
    });
    ASSERT_EQ(outcome, "");
    // The log file is still there after the kill, so the search below covers it.
    EXPECT_TRUE(std::filesystem::exists(database() + "-wal")) << "the killed program left its log";
    EXPECT_EQ(signaturesInFiles(database()), kNone);
    platform::Connection after(database());
    // A new connection opened after the kill no longer sees the report.
    EXPECT_EQ(testing_support::scalar(after, "select count(*) from tbl_visitreport_sendque"), 0);
}

TEST_F(SentReportFilesE2E, PagesThatTheUndoneCheckSpillsIntoTheLogGoWithTheRest)
{
    writeAndListReport();
    // The log starts empty, so what it holds at the commit came from the upload.
    screens().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    platform::Connection worker(database());
    worker.execute("PRAGMA cache_size = 1"); // too small for the pages that the check changes
    std::string logAtCommit;
    // Reads the log file as it stands just before the commit call goes out.
    transport->beforeSend = [&](const platform::HttpRequest& request) {
        if (testing_support::methodOf(request) == "CommitTransaction")
            logAtCommit = testing_support::readFile(database() + "-wal");
    };
    ASSERT_EQ(uploadOn(worker), "");
    // A precondition: without the report's pages in the log, the final check would prove nothing.
    ASSERT_TRUE(testing_support::holdsPartOf(logAtCommit, signature('A', 39000)))
        << "the check that was undone wrote the report's pages into the log";
    EXPECT_EQ(local("select count(*) from tbl_visitreport_sendque"), 0);
    EXPECT_EQ(signaturesInFiles(database()), kNone);
}

TEST_F(SentReportFilesE2E, ALogThatAReaderStillNeedsIsLoggedAndEmptiedWhenTheProfileCloses)
{
    writeAndListReport();
    // Another connection reads the state that holds the report throughout the upload.
    platform::Connection reader(database());
    // Opens a read transaction whose snapshot still holds the report, so the log cannot be emptied
    // while it lasts.
    reader.execute("BEGIN; SELECT count(*) FROM tbl_visitreport_sendque;");
    platform::Connection worker(database());
    // The worker waits at most 100 ms for a lock.
    worker.setBusyTimeout(100);
    ASSERT_EQ(uploadOn(worker), "");
    worker.close();
    EXPECT_EQ(local("select count(*) from tbl_visitreport_sendque"), 0);
    const std::vector<std::string>& logged = profile.services.log.lines;
    // The log that could not be emptied is logged once, with the database path.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0], ::testing::HasSubstr(database()));
    EXPECT_THAT(signaturesInFiles(database()), ::testing::Contains("Test2021.sqlite3-wal A"))
        << "the reader's state stays in the log";

    // After COMMIT the reader holds no snapshot, so the last close can take the signatures out of
    // the log.
    reader.execute("COMMIT"); // done reading; its connection stays open
    profile.connection.reset();
    EXPECT_EQ(signaturesInFiles(database()), kNone);
    EXPECT_EQ(logged.size(), 1u);
    // The log file stays, but it holds no signature.
    EXPECT_TRUE(std::filesystem::exists(database() + "-wal")) << "not removed by the last close";
}

TEST(SyncThread, TheRunObjectIsSingle)
{
    int recreated = 0;
    TKzSyncThread* first = GetSyncThread([&](TKzSyncThread&) { ++recreated; });
    TKzSyncThread* second = GetSyncThread(nullptr);
    // Both calls return the same object.
    EXPECT_EQ(first, second);
    // RestartThread succeeds on that object before it is freed.
    ASSERT_TRUE(first->RestartThread());
    FreeSyncThread();
}
