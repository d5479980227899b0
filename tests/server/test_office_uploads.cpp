// Upload transactions of the office server: staging with server keys, commit, rollback, refusal of
// bad uploads without any change, and expiry of transactions left open.
#include "ServerFixture.h"
#include "support/FullDisk.h"

#include <functional>
#include <memory>

using nlohmann::json;
using namespace testing_support;

namespace {
struct Uploads : OfficeFixture {};
} // namespace

TEST_F(Uploads, CommitWritesEveryTableWithServerKeysAndTranslatedReferences)
{
    const std::string tid = start();
    const json report = stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "Gesprek"]])"), {1}));
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report[0], json::parse(R"(["ins", 1])"));
    EXPECT_EQ(report[1], json::parse(R"(["insorig", -1])"));
    EXPECT_EQ(report[2], json::parse(R"(["ack", -1, 1])"));

    const json appointments = stage(
        appointmentUpload(tid, json::parse(R"([[-1, -1, "Terugbellen"], [-2, -1, "Offerte"]])"), {1, 1}));
    EXPECT_EQ(appointments[0], json::parse(R"(["ins", 1, 2])"));
    EXPECT_EQ(appointments[1], json::parse(R"(["insorig", -1, -2])"));
    EXPECT_EQ(appointments[2], json::parse(R"(["ack", -1, -2, 1, 2])"));
    stage(groupUpload(tid, json::parse(R"([[-1, -1, 1, "Algemeen"], [-2, -1, 2, "Metingen"]])")));
    stage(elementUpload(tid, json::parse(R"([[-1, -1, -2, 4, 8, ""], [-2, -1, -1, 6, 0, "Opmerking"]])")));

    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0)
        << "nothing is written before the commit";
    commit(tid);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque where vrs_id = 1 and account_id = 1 and "
                    "device_id = 1"
                    " and vrs_relation = 1001 and vrs_conversation_report = 'Gesprek'"),
              1);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments where vas_document_id = 1"), 2);
    EXPECT_EQ(count("select count(*) from tbl_document_groups where dgs_document_id = 1"), 2);
    EXPECT_EQ(count("select ves_group_id from tbl_visitreport_elements where ves_question_id = 4"), 2);
    EXPECT_EQ(count("select ves_document_id from tbl_visitreport_elements where ves_question_id = 6"), 1);
    EXPECT_EQ(service.openTransactions(), 0u);
}

TEST_F(Uploads, RollbackWritesNothingAndEndsTheTransaction)
{
    const std::string tid = start();
    stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "x"]])"), {1}));
    result("GET", "RollBackTransaction/1/1/" + tid + "/");
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0);
    failure(400, "GET", "CommitTransaction/1/1/" + tid + "/");
    failure(400, "GET", "RollBackTransaction/1/1/" + tid + "/");
    // Keys taken by a rolled-back upload are not given out again.
    const std::string next = start();
    EXPECT_EQ(stage(reportUpload(next, json::parse(R"([[-1, 1, 1001, 2, 1, "y"]])"), {1}))[0],
              json::parse(R"(["ins", 2])"));
}

TEST_F(Uploads, ChangedOfficeReportReplacesItsDetailsAndDeletesOnlyOwnRows)
{
    exec("insert into accounts values (2, 'Ander'); insert into devices values (2, 1, 'x');"
         "insert into tbl_visitreport_sendque (account_id, device_id, received_at, vrs_id, vrs_state)"
         "  values (1, 1, '2021-01-01 00:00:00', 500, 1), (2, 1, '2021-01-01 00:00:00', 501, 1);"
         "insert into tbl_visitreport_appointments (account_id, device_id, received_at, vas_id, "
         "vas_document_id)"
         "  values (1, 1, '2021-01-01 00:00:00', 600, 500), (2, 1, '2021-01-01 00:00:00', 601, 501);"
         "insert into tbl_document_groups (account_id, device_id, received_at, dgs_id, dgs_document_id)"
         "  values (1, 1, '2021-01-01 00:00:00', 700, 500);"
         "insert into tbl_visitreport_elements (account_id, device_id, received_at, ves_id, ves_document_id, "
         "ves_group_id)"
         "  values (1, 1, '2021-01-01 00:00:00', 800, 500, 700);");
    const std::string tid = start();
    stage(reportUpload(tid, json::parse(R"([[500, 1, 1001, 2, 0, "Bijgewerkt"]])"), {2}));
    const json appointments = stage(appointmentUpload(tid, json::parse(R"([[600, 500, "Opnieuw"]])"), {1}));
    EXPECT_EQ(appointments[1], json::parse(R"(["insorig", 600])"));
    // Account 1 cannot change or delete a report of account 2.
    const std::string other = start();
    EXPECT_NE(failure(400, "POST", "%22DatasetArray%22/1/1/",
                      reportUpload(other, json::parse(R"([[501, 1, 1, 2, 0, ""]])"), {2}).dump())
                  .find("does not exist"),
              std::string::npos);
    stage(appointmentUpload(tid, json::parse(R"([[601, 501, ""]])"), {3}));
    commit(tid);

    EXPECT_EQ(count("select vrs_state from tbl_visitreport_sendque where vrs_id = 500"), 2);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments where vas_id = 600"), 0);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments where vas_document_id = 500"), 1);
    EXPECT_EQ(count("select count(*) from tbl_document_groups where dgs_document_id = 500"), 0);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_elements where ves_document_id = 500"), 0);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments where vas_id = 601"), 1);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque where vrs_id = 501 and vrs_state = 1"), 1);
}

TEST_F(Uploads, BadUploadsAreRefusedAndChangeNothing)
{
    exec("insert into devices values (1, 2, 'tweede')");
    const std::string tid = start();
    const std::string otherDevice = start(1, 2);
    const json good = reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "x"]])"), {1});
    struct Case {
        std::string name;
        std::function<void(json&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"not an upload array",
         [](json& u) {
             u = json{{"a", 1}};
         },
         "is not an array of table name"},
        {"unknown table", [](json& u) { u[0] = "accounts"; }, "Table \"accounts\" is not accepted"},
        {"column not of the table", [](json& u) { u[2][1][0] = "vrs_id; drop table accounts"; },
         "Column \"vrs_id; drop table accounts\" is not accepted in table \"tbl_visitreport_sendque\""},
        {"wrong key column", [](json& u) { u[1] = "vrs_state"; }, "The key column of table"},
        {"key column not sent",
         [](json& u) {
             u[2].erase(0);
             for (json& r : u[3])
                 r.erase(0);
         },
         "The key column \"vrs_id\" is missing"},
        {"column twice", [](json& u) { u[2][1][0] = "VRS_ID"; }, "occurs twice"},
        {"header and row lengths differ", [](json& u) { u[3][0].push_back(1); },
         "row 1 of table \"tbl_visitreport_sendque\" has 7 values for 6 columns"},
        {"row is no array", [](json& u) { u[3][0] = 5; }, "has 0 values for 6 columns"},
        {"more row states than rows",
         [](json& u) {
             u[4][1] = {1, 1};
         },
         "2 row states for 1 rows"},
        {"fewer row states than rows", [](json& u) { u[4][1] = json::array(); }, "0 row states for 1 rows"},
        {"no row-state element", [](json& u) { u[4] = json::array({"recstate"}); },
         "is not [\"recstate\", codes]"},
        {"unknown row state", [](json& u) { u[4][1][0] = 4; }, "Row state 4 of row 1 is not 1, 2 or 3"},
        {"no transaction", [](json& u) { u.erase(u.size() - 1); }, "The upload names no transaction"},
        {"unknown transaction", [](json& u) { u.back()[1] = "nope"; }, "Unknown transaction \"nope\""},
        {"transaction of another device", [&](json& u) { u.back()[1] = otherDevice; }, "Unknown transaction"},
        {"text in an integer column", [](json& u) { u[3][0][3] = "twee"; },
         "Column \"vrs_state\" of row 1 holds \"twee\""},
        {"key is no integer", [](json& u) { u[3][0][0] = nullptr; }, "The key of row 1 is no integer"},
        {"same key twice",
         [](json& u) {
             u[3].push_back(u[3][0]);
             u[4][1].push_back(1);
         },
         "Key -1 occurs twice"},
        {"update of a missing row",
         [](json& u) {
             u[3][0][0] = 999;
             u[4][1][0] = 2;
         },
         "Row 999 of table \"tbl_visitreport_sendque\" does not exist"},
        {"wrong generator", [](json& u) { u[9][1] = "gn_other"; }, "\"autoid\" of table"},
        {"pair is no pair", [](json& u) { u.push_back(json::array({"a"})); }, "is not a [name, value] pair"},
        // Numbers out of range are refused, not wrapped or clamped.
        {"row state beyond 32 bits", [](json& u) { u[4][1][0] = 4294967297ULL; },
         "Row state 4294967297 of row 1 is not 1, 2 or 3"},
        {"row state beyond 64 bits", [](json& u) { u[4][1][0] = json::parse("18446744073709551617"); },
         "of row 1 is not 1, 2 or 3"},
        {"key of 2^63", [](json& u) { u[3][0][0] = 9223372036854775808ULL; },
         "Column \"vrs_id\" of row 1 holds 9223372036854775808, which is no 64-bit integer"},
        {"integer of 2^64 - 1", [](json& u) { u[3][0][3] = 18446744073709551615ULL; },
         "Column \"vrs_state\" of row 1 holds 18446744073709551615, which is no 64-bit integer"},
        {"integer of 1e300", [](json& u) { u[3][0][2] = 1e300; }, "holds 1e+300, which is no 64-bit integer"},
        {"integer of -1e300", [](json& u) { u[3][0][2] = -1e300; },
         "holds -1e+300, which is no 64-bit integer"},
        {"integer with a fraction", [](json& u) { u[3][0][2] = 1001.5; },
         "holds 1001.5, which is no 64-bit integer"},
        // A name with a NUL byte is not the name before the NUL.
        {"table name with a NUL byte", [](json& u) { u[0] = std::string("tbl_visitreport_sendque\0x", 25); },
         "Table \"tbl_visitreport_sendque\\u0000x\" is not accepted"},
        {"column name with a NUL byte",
         [](json& u) { u[2][3][0] = std::string("vrs_state\0; drop table x", 25); },
         "is not accepted in table \"tbl_visitreport_sendque\""},
        {"key column with a NUL byte", [](json& u) { u[1] = std::string("vrs_id\0x", 8); },
         "The key column of table"},
        {"pair value with a NUL byte", [](json& u) { u[6][1] = std::string("vrs_id\0x", 8); },
         "\"primary\" of table \"tbl_visitreport_sendque\" must be \"vrs_id\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json upload = good;
        c.change(upload);
        const std::string message = failure(400, "POST", "%22DatasetArray%22/1/1/", upload.dump());
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    json badReference = appointmentUpload(tid, json::parse(R"([[-1, -1, "x"]])"), {1});
    badReference[7][1] = "vas_person=vrs_id";
    EXPECT_NE(failure(400, "POST", "%22DatasetArray%22/1/1/", badReference.dump())
                  .find("Unknown master or foreign key"),
              std::string::npos);
    for (const std::string& body :
         {std::string("[1,"), std::string(""), std::string(200, '[') + std::string(200, ']')})
        EXPECT_NE(failure(400, "POST", "%22DatasetArray%22/1/1/", body).find("The body is"),
                  std::string::npos);

    EXPECT_NE(failure(400, "GET", "CommitTransaction/1/1/" + tid + "/").find("an upload of it was refused"),
              std::string::npos);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0);
    EXPECT_EQ(count("select count(*) from generators"), 0) << "no key was taken";
}

TEST_F(Uploads, TransactionsLeftOpenExpireWhileUsedOnesStay)
{
    const std::string idle = start();
    const std::string busy = start();
    now += kTimeout - 10;
    stage(reportUpload(busy, json::parse(R"([[-1, 1, 1001, 2, 1, "x"]])"), {1}));
    now += 20;
    EXPECT_EQ(service.openTransactions(), 1u);
    failure(400, "GET", "CommitTransaction/1/1/" + idle + "/");
    commit(busy);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 1);
}

TEST_F(Uploads, CommitThatFailsHalfWayWritesNothing)
{
    // Rows that the uploads named were removed at the office before the commit.
    struct Case {
        std::string name;
        std::function<void(const std::string& tid)> uploads;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"changed report",
         [&](const std::string& tid) {
             stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "nieuw"]])"), {1}));
             stage(appointmentUpload(tid, json::parse(R"([[-1, -1, "afspraak"]])"), {1}));
             stage(reportUpload(tid, json::parse(R"([[500, 1, 1001, 2, 0, "bijgewerkt"]])"), {2}));
         },
         "Row 500 of table \"tbl_visitreport_sendque\" no longer exists"},
        {"report of a new appointment",
         [&](const std::string& tid) {
             stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "nieuw"]])"), {1}));
             stage(appointmentUpload(tid, json::parse(R"([[-1, 500, "afspraak"]])"), {1}));
         },
         "names row 500 of table \"tbl_visitreport_sendque\", which no longer exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeReports({{500, 1}});
        const std::string tid = start();
        c.uploads(tid);
        exec("delete from tbl_visitreport_sendque where vrs_id = 500");
        EXPECT_NE(failure(400, "GET", "CommitTransaction/1/1/" + tid + "/").find(c.message),
                  std::string::npos);
        EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0);
        EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments"), 0);
    }
}

TEST_F(Uploads, UploadSentTwiceIsStagedOnceAndAnsweredAlike)
{
    const std::string tid = start();
    const json report = stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "Eerste"]])"), {1}));
    // The copy that a client library resends after a lost reply replaces the first one.
    EXPECT_EQ(stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "Tweede"]])"), {1})), report);
    const json appointments = json::parse(R"([[-1, -1, "Terugbellen"], [-2, -1, "Offerte"]])");
    const json first = stage(appointmentUpload(tid, appointments, {1, 1}));
    EXPECT_EQ(stage(appointmentUpload(tid, appointments, {1, 1})), first);
    stage(groupUpload(tid, json::parse(R"([[-1, -1, 1, "Algemeen"]])")));
    stage(elementUpload(tid, json::parse(R"([[-1, -1, -1, 4, 8, ""]])")));
    stage(elementUpload(tid, json::parse(R"([[-1, -1, -1, 4, 9, ""]])")));
    commit(tid);

    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 1);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque where vrs_conversation_report = 'Tweede'"),
              1);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments"), 2);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_elements"), 1);
    EXPECT_EQ(count("select cast(ves_answer_value as integer) from tbl_visitreport_elements"), 9);
    EXPECT_EQ(count("select value from generators where name = 'gn_visitreport_sendque'"), 1)
        << "the repeat took no new key";

    // An upload that shares keys with an earlier one but is not its copy is refused.
    const std::string next = start();
    stage(appointmentUpload(next, json::parse(R"([[-3, 1, "a"]])"), {1}));
    const std::vector<std::pair<std::string, json>> overlaps = {
        {"more rows", appointmentUpload(next, json::parse(R"([[-3, 1, "a"], [-4, 1, "b"]])"), {1, 1})},
        {"other row state", appointmentUpload(next, json::parse(R"([[-3, 1, "a"]])"), {3})},
    };
    for (const auto& [name, upload] : overlaps) {
        SCOPED_TRACE(name);
        EXPECT_NE(
            failure(400, "POST", "%22DatasetArray%22/1/1/", upload.dump())
                .find(
                    "Key -3 of table \"tbl_visitreport_appointments\" is staged already in this transaction"),
            std::string::npos);
    }
}

TEST_F(Uploads, DetailsMustNameARowOfTheirAccountOrOfTheirTransaction)
{
    addOtherAccount();
    storeReports({{500, 1}, {501, 2}});
    exec("insert into tbl_document_groups (account_id, device_id, received_at, dgs_id, dgs_document_id)"
         "  values (2, 1, '2021-01-01', 701, 501)");
    const std::string otherTransaction = start();
    stage(reportUpload(otherTransaction, json::parse(R"([[-5, 1, 1001, 2, 1, "x"]])"), {1}));
    struct Case {
        std::string name;
        std::function<json(const std::string& tid)> upload;
        std::string message; // empty: accepted
    };
    const auto appointmentFor = [](const json& report) {
        return [report](const std::string& tid) {
            return appointmentUpload(tid, json::array({json::array({-1, report, "x"})}), {1});
        };
    };
    const std::vector<Case> cases = {
        {"report of the account", appointmentFor(500), ""},
        {"report of another account", appointmentFor(501),
         "names row 501 of table \"tbl_visitreport_sendque\", which is neither staged in this transaction "
         "nor "
         "stored for this account"},
        {"report that does not exist", appointmentFor(999), "names row 999 of table"},
        {"local key that was not staged", appointmentFor(-7), "names row -7 of table"},
        {"report staged in another transaction", appointmentFor(-5), "names row -5 of table"},
        {"no report", appointmentFor(nullptr), "names no row of table \"tbl_visitreport_sendque\""},
        {"no report column",
         [](const std::string& tid) {
             json upload = appointmentUpload(tid, json::parse(R"([[-1, "x"]])"), {1});
             upload[2].erase(1);
             return upload;
         },
         "Column \"vas_document_id\" is missing"},
        {"group of another account",
         [](const std::string& tid) {
             return elementUpload(tid, json::parse(R"([[-1, 500, 701, 4, 1, ""]])"));
         },
         "names row 701 of table \"tbl_document_groups\""},
        {"report deleted in the same transaction",
         [&](const std::string& tid) {
             stage(reportUpload(tid, json::parse(R"([[500, 1, 1001, 2, 0, ""]])"), {3}));
             return appointmentFor(500)(tid);
         },
         "names row 500 of table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tid = start();
        const std::string body = c.upload(tid).dump();
        if (c.message.empty()) {
            result("POST", "%22DatasetArray%22/1/1/", body);
            commit(tid);
        } else {
            EXPECT_NE(failure(400, "POST", "%22DatasetArray%22/1/1/", body).find(c.message),
                      std::string::npos);
            failure(400, "GET", "CommitTransaction/1/1/" + tid + "/");
        }
    }
    EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments"), 1);
    EXPECT_EQ(count("select vas_document_id from tbl_visitreport_appointments"), 500);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_elements"), 0);
}

TEST_F(Uploads, ReportDeletedInATransactionTakesItsDetailsAlong)
{
    storeReports({{502, 1}});
    const std::string deleted = start();
    stage(appointmentUpload(deleted, json::parse(R"([[-1, 502, "x"]])"), {1}));
    stage(groupUpload(deleted, json::parse(R"([[-1, 502, 1, "Algemeen"]])")));
    stage(reportUpload(deleted, json::parse(R"([[502, 1, 1001, 2, 0, ""]])"), {3}));
    commit(deleted);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_appointments"), 0);
    EXPECT_EQ(count("select count(*) from tbl_document_groups"), 0);
}

TEST_F(Uploads, RefusedUploadSpoilsItsTransaction)
{
    const std::string tid = start();
    stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "x"]])"), {1}));
    failure(400, "POST", "%22DatasetArray%22/1/1/",
            appointmentUpload(tid, json::parse(R"([[-1, -1, "x"]])"), {7}).dump());
    stage(groupUpload(tid, json::parse(R"([[-1, -1, 1, "Algemeen"]])")));
    EXPECT_EQ(failure(400, "GET", "CommitTransaction/1/1/" + tid + "/"),
              "Commit refused: an upload of it was refused (Row state 7 of row 1 is not 1, 2 or 3)");
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0);
    EXPECT_EQ(count("select count(*) from tbl_document_groups"), 0);
    EXPECT_EQ(count("select count(*) from temp.staged_rows"), 0) << "the staged rows went with it";
    EXPECT_EQ(service.openTransactions(), 0u);
}

// A commit that the office refuses is answered as refused, with its cause, also to every later commit or
// rollback of it, after a restart too: never as an unknown transaction. A refusal that a full disk cannot
// take is kept by the process and written once there is room.
TEST_F(Uploads, ARefusedCommitIsAnsweredAsRefusedWithItsCauseWheneverAskedAgainAlsoAfterARestart)
{
    exec("insert into devices values (1, 2, 'tweede')");
    // The office as its process has it, on a disk that can fill up: a store whose files go through it.
    constexpr std::int64_t kRoom = 1 << 30;
    FullDisk disk(dir.path(), kRoom);
    auto onDisk = std::make_unique<office::OfficeStore>(dir.path());
    auto office = std::make_unique<office::OfficeService>(*onDisk, options());
    const auto ask = [&](const std::string& verb, const std::string& path, const std::string& body = {}) {
        const office::ServiceReply r = office->handle(verb, "/datasnap/rest/TdsServerHadrom/" + path, body);
        return Reply{r.status, json::parse(r.body)};
    };
    const auto stageOn = [&](const json& upload) {
        EXPECT_EQ(ask("POST", "%22DatasetArray%22/1/1/", upload.dump()).status, 200);
    };

    struct Case {
        std::string name;
        std::function<void(const std::string& tid)> uploadsAndFault; // up to the commit
        int status;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"a full disk",
         [&](const std::string& tid) {
             stageOn(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "vol"]])"), {1}));
             disk.setRoom(0);
         },
         500, "database or disk is full"},
        {"a row that is gone",
         [&](const std::string& tid) {
             storeReports({{500, 1}});
             stageOn(reportUpload(tid, json::parse(R"([[500, 1, 1001, 2, 0, "weg"]])"), {2}));
             exec("delete from tbl_visitreport_sendque where vrs_id = 500");
         },
         400, "Row 500 of table \"tbl_visitreport_sendque\" no longer exists"},
        {"a refused upload",
         [&](const std::string& tid) {
             stageOn(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "geweigerd"]])"), {1}));
             EXPECT_EQ(ask("POST", "%22DatasetArray%22/1/1/",
                           appointmentUpload(tid, json::parse(R"([[-1, -1, "x"]])"), {7}).dump())
                           .status,
                       400);
         },
         400, "an upload of it was refused (Row state 7 of row 1 is not 1, 2 or 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tid = ask("GET", "StartTransaction/1/1//").body["result"][0];
        c.uploadsAndFault(tid);
        const auto refused = [&](const std::string& what) {
            SCOPED_TRACE(what);
            for (const char* method : {"CommitTransaction", "RollBackTransaction"}) {
                const Reply r = ask("GET", std::string(method) + "/1/1/" + tid + "/");
                EXPECT_EQ(r.status, c.status) << method;
                EXPECT_EQ(r.body, json({{"error", "Commit refused: " + c.cause}})) << method;
            }
        };
        refused("the commit and the calls after it");
        EXPECT_NE(ask("GET", "CommitTransaction/1/2/" + tid + "/")
                      .body["error"]
                      .get<std::string>()
                      .find("Unknown transaction"),
                  std::string::npos)
            << "another device";
        EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0);
        EXPECT_EQ(count("select count(*) from committed_transactions"), 0);

        // With room again, the next transaction that starts writes what the process kept.
        disk.setRoom(kRoom);
        ask("GET", "StartTransaction/1/1//");
        EXPECT_EQ(count("select count(*) from refused_transactions where transaction_id = '" + tid + "'"), 1);
        office.reset();
        onDisk.reset();
        onDisk = std::make_unique<office::OfficeStore>(dir.path());
        office = std::make_unique<office::OfficeService>(*onDisk, options());
        refused("after a restart");
    }
}

TEST_F(Uploads, RepeatedCommitAnswersAsTheFirstAndUnknownIdsKeepTheirError)
{
    exec("insert into devices values (1, 2, 'tweede')");
    const std::string tid = start();
    stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "x"]])"), {1}));
    EXPECT_EQ(result("GET", "CommitTransaction/1/1/" + tid + "/"), "committed");
    // The reply was lost: the device asks again, also after the server was restarted.
    EXPECT_EQ(result("GET", "CommitTransaction/1/1/" + tid + "/"), "committed");
    office::OfficeService restarted(store, options());
    EXPECT_EQ(
        json::parse(
            restarted.handle("GET", "/datasnap/rest/TdsServerHadrom/CommitTransaction/1/1/" + tid + "/", "")
                .body)["result"][0],
        "committed");
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 1);

    const std::string expired = start();
    now += kTimeout + 1;
    const std::vector<std::pair<std::string, std::string>> unknown = {
        {"another device", "CommitTransaction/1/2/" + tid + "/"},
        {"rollback of a committed one", "RollBackTransaction/1/1/" + tid + "/"},
        {"expired", "CommitTransaction/1/1/" + expired + "/"},
        {"never started", "CommitTransaction/1/1/0123456789abcdef0123456789abcdef/"},
    };
    for (const auto& [name, path] : unknown) {
        SCOPED_TRACE(name);
        EXPECT_NE(failure(400, "GET", path).find("Unknown transaction"), std::string::npos);
    }
}

TEST_F(Uploads, OpenTransactionsAndStagedBytesAreLimitedPerDevice)
{
    exec("insert into devices values (1, 2, 'tweede')");
    office::ServiceOptions o = options();
    o.maxOpenTransactionsPerDevice = 3;
    o.maxStagedBytesPerDevice = 2000;
    office::OfficeService limited(store, o);
    const auto call = [&](const std::string& verb, const std::string& path, const std::string& body = {}) {
        const office::ServiceReply r = limited.handle(verb, "/datasnap/rest/TdsServerHadrom/" + path, body);
        return Reply{r.status, json::parse(r.body)};
    };
    std::vector<std::string> open;
    for (int i = 0; i < 3; ++i)
        open.push_back(call("GET", "StartTransaction/1/1//").body["result"][0]);
    const Reply fourth = call("GET", "StartTransaction/1/1//");
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(fourth.body["error"],
              "Device 1 of account 1 has 3 open transactions: commit or roll back one of them first");
    EXPECT_EQ(call("GET", "StartTransaction/1/2//").status, 200) << "another device has its own limit";

    // Staged rows wait on disk, counted against the device until the transaction ends.
    const json big = json::array({json::array({-1, 1, 1001, 2, 1, std::string(1500, 'x')})});
    EXPECT_EQ(call("POST", "%22DatasetArray%22/1/1/", reportUpload(open[0], big, {1}).dump()).status, 200);
    EXPECT_EQ(count("select count(*) from temp.staged_rows"), 1);
    const json more = json::array({json::array({-1, 1, 1001, 2, 1, std::string(600, 'y')})});
    const Reply over = call("POST", "%22DatasetArray%22/1/1/", reportUpload(open[1], more, {1}).dump());
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.body["error"],
              "Device 1 of account 1 would hold more than 2000 bytes in open transactions");
    EXPECT_EQ(call("GET", "CommitTransaction/1/1/" + open[0] + "/").status, 200);
    EXPECT_EQ(count("select count(*) from temp.staged_rows"), 0);
    EXPECT_EQ(call("POST", "%22DatasetArray%22/1/1/", reportUpload(open[2], more, {1}).dump()).status, 200);
    EXPECT_EQ(call("GET", "RollBackTransaction/1/1/" + open[2] + "/").status, 200);
    EXPECT_EQ(count("select count(*) from temp.staged_rows"), 0);
    EXPECT_EQ(call("GET", "StartTransaction/1/1//").status, 200);
}

TEST_F(Uploads, UploadThatCannotBeStagedIsRefusedFromItsAnnouncedLength)
{
    exec("insert into devices values (1, 2, 'tweede')");
    office::ServiceOptions o = options();
    o.maxStagedBytesPerDevice = 4000;
    office::OfficeService limited(store, o);
    const std::string prefix = "/datasnap/rest/TdsServerHadrom/";
    const std::string tid =
        json::parse(limited.handle("GET", prefix + "StartTransaction/1/1//", "").body)["result"][0];
    // Device 1 holds a little more than 2500 bytes staged.
    const std::string staged =
        reportUpload(tid, json::array({json::array({-1, 1, 1001, 2, 1, std::string(2500, 'x')})}), {1})
            .dump();
    const office::ServiceReply first = limited.handle("POST", prefix + "%22DatasetArray%22/1/1/", staged);
    ASSERT_EQ(first.status, 200) << first.body;

    struct Case {
        std::string name;
        std::string path;
        size_t announced;
        int status; // 0: admitted
    };
    const std::string upload1 = "%22DatasetArray%22/1/1/", upload2 = "%22DatasetArray%22/1/2/";
    const std::vector<Case> cases = {
        {"fits", upload2, 1000, 0},
        // Device 2 has the whole allowance: what device 1 holds is not counted.
        {"exactly at the allowance", upload2, 4000, 0},
        {"one byte over", upload2, 4001, 413},
        {"fits beside a staged upload", upload1, 1000, 0},
        {"over with a staged upload", upload1, 2000, 413},
        // A client repeating the upload whose reply it lost: the copy replaces the staged one.
        {"repeat of a staged upload", upload1, staged.size(), 0},
        {"one byte longer than the staged upload", upload1, staged.size() + 1, 413},
        {"backup file", "%22PostFile%22/1/1/0/0/", 1u << 20, 0},
        {"data set request", "%22GetDataset%22/1/1/x/", 1u << 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<office::ServiceReply> refused =
            limited.admit("POST", prefix + c.path, c.announced);
        EXPECT_EQ(refused ? refused->status : 0, c.status) << (refused ? refused->body : "");
        if (refused && c.status == 413) {
            const std::string device = c.path == upload1 ? "1" : "2";
            EXPECT_EQ(json::parse(refused->body)["error"],
                      "Device " + device +
                          " of account 1 would hold more than 4000 bytes in open transactions");
        }
    }
    // The admitted repeat is staged in place of the first copy and answered alike.
    const office::ServiceReply repeat = limited.handle("POST", prefix + upload1, staged);
    EXPECT_EQ(repeat.status, 200) << repeat.body;
    EXPECT_EQ(repeat.body, first.body);
    EXPECT_EQ(count("select count(*) from temp.staged_rows"), 1);
}

TEST_F(Uploads, StagedValuesArriveExactlyAsSent)
{
    const std::string text =
        std::string("nul\0byte, ", 10) + "\xc3\xab\xe2\x82\xac \"quoted\" \\ " + std::string(300000, 'x');
    json rows = json::array({json::array({-1, 1, -9223372036854775807LL, 2, nullptr, text})});
    const std::string tid = start();
    stage(reportUpload(tid, rows, {1}));
    commit(tid);
    platform::Query q(store.connection(), "select vrs_relation, vrs_local_made, vrs_conversation_report from "
                                          "tbl_visitreport_sendque");
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("vrs_relation").asInteger(), -9223372036854775807LL);
    EXPECT_TRUE(q.field("vrs_local_made").isNull());
    EXPECT_EQ(q.field("vrs_conversation_report").asString(), text);
}

TEST_F(Uploads, ACommittedTransactionIsNeverAppliedTwiceWhenItsStagingCannotBeCleared)
{
    const std::string tid = start();
    stage(reportUpload(tid, json::parse(R"([[-1, 1, 1001, 2, 1, "x"]])"), {1}));
    exec("create temp trigger keep_staged before delete on staged_rows begin select raise(abort, 'vast'); "
         "end");
    EXPECT_EQ(result("GET", "CommitTransaction/1/1/" + tid + "/"), "committed");
    EXPECT_EQ(result("GET", "CommitTransaction/1/1/" + tid + "/"), "committed") << "asked again: confirmed";
    EXPECT_NE(failure(400, "GET", "RollBackTransaction/1/1/" + tid + "/").find("Unknown transaction"),
              std::string::npos);
    EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 1);
    EXPECT_EQ(service.openTransactions(), 0u);
    exec("drop trigger keep_staged");
}
