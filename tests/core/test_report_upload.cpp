// The report upload against a scripted office server: the upload arrays of each step with their
// pairs, the order of the steps and their activity messages, what an exception inside a step or
// a failing local delete leaves behind, and how a report that could not be sent is told.
#include "core/platform/Errors.h"
#include "core/platform/RestCommand.h"
#include "core/sync/dm_Synchdata.h"
#include "core/sync/dm_SynchroniserBV.h"
#include "support/GlobalScope.h"
#include "support/ScriptedTransport.h"
#include "support/SyncDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using nlohmann::json;
using testing_support::methodOf;
using testing_support::resultReply;
using testing_support::ScriptedTransport;

namespace {

// Acknowledges every row of an upload array; new rows keep their keys (no key changes).
platform::HttpReply acknowledgeAll(const platform::HttpRequest& request)
{
    // StartTransaction gets "tid-1", the id the pair test expects in each upload's transaction
    // pair. Every other method that is not DatasetArray, such as the commit and the rollback, gets
    // a plain "ok".
    const std::string method = methodOf(request);
    if (method == "StartTransaction")
        return resultReply("tid-1");
    if (method != "DatasetArray")
        return resultReply("ok");
    // As this code reads an upload array, [0] is the table, [1] is the key column name, [2] holds
    // headers that start with the column name, and [3] holds the rows.
    const json upload = json::parse(request.body);
    size_t key = 0;
    // Finds the index of the key column by matching header names with upload[1]. For
    // tbl_visitreport_elements the key "ves_id" is header 0.
    while (upload[2][key][0] != upload[1])
        ++key;
    // The reply carries empty "ins" and "insorig" lists, so no key is remapped. Its "ack" list
    // echoes each row's own key, so every sent row counts as confirmed.
    json ack = json::array({"ack"});
    for (const json& row : upload[3])
        ack.push_back(row[key]);
    return resultReply(json::array({json::array({"ins"}), json::array({"insorig"}), ack}));
}

// Raises inside the upload of one table.
class FailingStep : public TdmSynchroniserBV {
public:
    using TdmSynchroniserBV::TdmSynchroniserBV;
    // Name of the table whose upload step throws. Each case of the exception test sets it before a
    // run.
    std::string failOn;
    // Intercepts the per-table upload step, so a throw can be injected into any one of the four
    // steps.
    std::optional<json> StoreRemoteDataset(TdsServerHadromClient& proxy, const std::string& tablename,
                                           const std::string& localtable, const std::string& primarykey,
                                           const std::string& primarykey_local, MemoryTable& cds,
                                           bool storeprimary, const GetParamCB& CB,
                                           const TGetDelList& getDelList, const TGetDelList& getDelmaster,
                                           const TUpdateEvent& before, const TUpdateEvent& after) override
    {
        // The message "schijf vol" is expected at the end of the message composed for the run.
        if (tablename == failOn)
            throw platform::Error("schijf vol");
        // Every other table is passed on unchanged to the real step.
        return TdmSynchroniserBV::StoreRemoteDataset(proxy, tablename, localtable, primarykey,
                                                     primarykey_local, cds, storeprimary, CB, getDelList,
                                                     getDelmaster, before, after);
    }
};

// gtest builds a new fixture for each test, so each test starts with the four seeded rows and an
// empty request log.
struct ReportUpload : ::testing::Test {
    testing_support::SyncDatabase data;
    // Shared because sync is built from the same transport while the test keeps reading its
    // request log.
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    TdmSynchData synchData;
    // Declared after transport, so transport is already built when sync{transport} runs.
    FailingStep sync{transport};

    void SetUp() override
    {
        // Default server: every row acknowledged, no key changes. Some tests replace it.
        transport->handler = acknowledgeAll;
        // Seeds one report, -1, with state 2, one appointment and one group that point to it, and
        // one element linked to group -3. reportRows() therefore starts at 4.
        data.exec(
            "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_local_made, "
            "vrs_state, vrs_conversation_report) values (-1, 7, 100, 1, 2, 'verslag');"
            "insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description) values "
            "(-5, -1, 'Terugbellen');"
            "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values "
            "(-3, -1, 2, 'Dak');"
            "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id, "
            "ves_answer_value, ves_editstate) values (-4, -1, -3, 9, 2.5, 0);");
        synchData.SetConnection(&data.db);
        data.attach(sync);
        sync.setSynchData(&synchData);
    }
    // Clears the pointer to data.db that SetUp handed to synchData.
    void TearDown() override { synchData.SetConnection(nullptr); }

    // Turns a thrown exception into its message text, so tests can compare it with EXPECT_EQ. An
    // empty string means the run did not throw.
    std::string upload()
    {
        try {
            sync.StoreRemoteDataSets();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    // Parses the bodies of all DatasetArray requests, in the order they were sent.
    std::vector<json> uploads() const
    {
        std::vector<json> out;
        for (const auto& r : transport->calls("DatasetArray"))
            out.push_back(json::parse(r.body));
        return out;
    }
    // Counts the rows of all four report tables together: 4 after SetUp, 0 once a report has been
    // sent and deleted.
    std::int64_t reportRows()
    {
        return data.count("select (select count(*) from tbl_visitreport_sendque) + (select count(*) from "
                          "tbl_visitreport_appointments) + (select count(*) from tbl_document_groups) + "
                          "(select count(*) from tbl_visitreport_elements)");
    }
    // Method names of every request in order, including transaction starts, commits and rollbacks.
    std::vector<std::string> methods() const
    {
        std::vector<std::string> out;
        for (const auto& r : transport->requests)
            out.push_back(methodOf(r));
        return out;
    }
};

// Pairs begin at index 5. Index 4 holds the recstate entry, which is checked on its own.
json pairs(const json& upload)
{
    return json(upload.begin() + 5, upload.end());
}

} // namespace

TEST_F(ReportUpload, EachStepSendsItsColumnsRowCodesAndPairs)
{
    EXPECT_EQ(upload(), "");
    const std::vector<json> sent = uploads();
    // One DatasetArray per table, since each of the four tables holds one row for report -1.
    ASSERT_EQ(sent.size(), 4u);
    // Matches what acknowledgeAll returns for StartTransaction.
    const std::string tid = "tid-1";
    struct Expected {
        const char* table;
        const char* key;
        std::vector<std::string> columns;
        const char* pairs;
    };
    // Listed in the order the uploads go out. Elements name tbl_document_groups as master and link
    // through ves_group_id=dgs_id, not through the report id.
    const std::vector<Expected> expected = {
        {"tbl_visitreport_sendque",
         "vrs_id",
         {"vrs_id", "vrs_document_kind", "vrs_remotedevice_id", "vrs_conversation_report", "vrs_state",
          "vrs_signcustomer", "vrs_signcontroller", "vrs_contact", "vrs_relation", "vrs_longitude",
          "vrs_latitude", "vrs_local_made", "vrs_datetime_ready", "vrs_week", "vrs_plan_date"},
         R"([["ismaster","true"],["primary","vrs_id"],["ack","vrs_id"],["delfkey","true"],
             ["autoid","gn_visitreport_sendque"],["transaction","TID"]])"},
        {"tbl_visitreport_appointments",
         "vas_id",
         {"vas_id", "vas_description", "vas_person", "vas_date", "vas_document_id"},
         R"([["master","tbl_visitreport_sendque"],["primary","vas_id"],["foreignkey","vas_document_id=vrs_id"],
             ["ack","vas_id"],["delfkey","false"],["autoid","gn_visitreport_appointments"],["transaction","TID"]])"},
        {"tbl_document_groups",
         "dgs_id",
         {"dgs_id", "dgs_document_id", "dgs_state", "dgs_group_kind", "dgs_name", "dgs_remark"},
         R"([["ismaster","true"],["master","tbl_visitreport_sendque"],["primary","dgs_id"],
             ["foreignkey","dgs_document_id=vrs_id"],["ack","dgs_id"],["delfkey","false"],
             ["autoid","gn_document_groups"],["transaction","TID"]])"},
        {"tbl_visitreport_elements",
         "ves_id",
         {"ves_id", "ves_document_id", "ves_question_id", "ves_answer_id", "ves_answer_value",
          "ves_answer_text", "ves_answer_group", "ves_editstate", "ves_answered_date", "ves_remark",
          "ves_amount", "ves_total_amount", "ves_group_id"},
         R"([["master","tbl_document_groups"],["primary","ves_id"],["foreignkey","ves_group_id=dgs_id"],
             ["ack","ves_id"],["delfkey","false"],["autoid","gn_visitreport_elements"],["transaction","TID"]])"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.table);
        // Index 0 is the table name and index 1 is the key column.
        EXPECT_EQ(sent[i][0], e.table);
        EXPECT_EQ(sent[i][1], e.key);
        std::vector<std::string> columns;
        // Only the header names are compared here. The type entries of two headers are checked
        // below.
        for (const json& h : sent[i][2])
            columns.push_back(h[0].get<std::string>());
        EXPECT_EQ(columns, e.columns);
        // Every row goes as a new row.
        EXPECT_EQ(sent[i][4], json::parse(R"(["recstate",[1]])"));
        // Each pairs string holds the TID placeholder exactly once, so a single replace sets the
        // real transaction id.
        std::string p = e.pairs;
        p.replace(p.find("TID"), 3, tid);
        EXPECT_EQ(pairs(sent[i]), json::parse(p));
    }
    // The answer's own edit state is an ordinary column.
    EXPECT_EQ(sent[3][3][0][7], 0);
    // Header 4 of the elements upload is the seeded 2.5 value column, typed DOUBLE.
    EXPECT_EQ(sent[3][2][4], json::parse(R"(["ves_answer_value",4,"DOUBLE"])"));
    // The report text column goes as MEMO.
    EXPECT_EQ(sent[0][2][3], json::parse(R"(["vrs_conversation_report",6,"MEMO"])"));
    // After the commit, every uploaded row is deleted locally.
    EXPECT_EQ(reportRows(), 0);
    // One server transaction wraps all four uploads of the report.
    EXPECT_EQ(methods(), (std::vector<std::string>{"StartTransaction", "DatasetArray", "DatasetArray",
                                                   "DatasetArray", "DatasetArray", "CommitTransaction"}));
}

TEST_F(ReportUpload, StepsShowTheirActivityInOrder)
{
    EXPECT_EQ(upload(), "");
    // Each step shows its caption and then its table name. The deletion of sent data is shown
    // last.
    EXPECT_EQ(data.services.activity.messages,
              (std::vector<std::string>{
                  "Upload:Bezoekverslagen", "Upload : tbl_visitreport_sendque", "Upload : Afspraken",
                  "Upload : tbl_visitreport_appointments", "Upload : Groepen", "Upload : tbl_document_groups",
                  "Upload : Elementen", "Upload : tbl_visitreport_elements", "Verwijderen verzonden data"}));
    // The activity display is hidden at least once by the end of the run.
    EXPECT_GE(data.services.activity.hidden, 1);
}

TEST_F(ReportUpload, AReportWithoutDetailsIsCommittedAlone)
{
    // Leaves only the report row, so only its own step has data to send.
    data.exec("delete from tbl_visitreport_appointments; delete from tbl_document_groups; "
              "delete from tbl_visitreport_elements;");
    EXPECT_EQ(upload(), "");
    // No error is recorded for the steps that had nothing to send.
    EXPECT_EQ(sync.ErrorList(), std::vector<std::string>{});
    EXPECT_EQ(methods(), (std::vector<std::string>{"StartTransaction", "DatasetArray", "CommitTransaction"}));
    EXPECT_EQ(reportRows(), 0);
}

TEST_F(ReportUpload, OnlyReadyReportsAreSent)
{
    // State 1 is not ready, so the run sends nothing, not even StartTransaction, and keeps all
    // four rows.
    data.exec("update tbl_visitreport_sendque set vrs_state = 1");
    EXPECT_EQ(upload(), "");
    EXPECT_EQ(methods(), std::vector<std::string>{});
    EXPECT_EQ(reportRows(), 4);
}

// Each case makes a different step throw. The expected message shows the run's prefix, that step's
// caption and the exception text joined together.
TEST_F(ReportUpload, AnExceptionInAStepRollsBackAndEndsTheRun)
{
    const struct {
        const char* table;
        const char* message;
    } cases[] = {
        {"tbl_visitreport_sendque",
         "Fout bij terugsturen data Fout bij synchronisatieBezoekverslagen schijf vol"},
        {"tbl_visitreport_appointments",
         "Fout bij terugsturen data Fout bij synchronisatieAfspraken schijf vol"},
        {"tbl_document_groups", "Fout bij terugsturen data Fout bij synchronisatieGroepen schijf vol"},
        {"tbl_visitreport_elements", "Fout bij terugsturen data Fout bij synchronisatieElementen schijf vol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Clears the log, so methods().back() refers to this case's run alone.
        transport->requests.clear();
        sync.failOn = c.table;
        EXPECT_EQ(upload(), c.message);
        // The server transaction is rolled back rather than committed.
        EXPECT_EQ(methods().back(), "RollBackTransaction");
        // Nothing is deleted locally, so the next case starts from the same four rows.
        EXPECT_EQ(reportRows(), 4);
    }
}

TEST_F(ReportUpload, AFailingLocalDeleteUndoesThePass)
{
    // The trigger aborts every delete on the elements table, making the local deletion fail after
    // the uploads.
    data.exec(
        "create trigger keep before delete on tbl_visitreport_elements begin select raise(abort, 'bewaard'); "
        "end;");
    const std::string raised = upload();
    // The message starts with the deletion-failure prefix and carries the trigger's own text.
    EXPECT_THAT(raised, ::testing::StartsWith("Fout bij terugsturen data Fout bij verwijderen records "));
    EXPECT_THAT(raised, ::testing::HasSubstr("bewaard"));
    // The local failure also rolls back the server transaction.
    EXPECT_EQ(methods().back(), "RollBackTransaction");
    EXPECT_EQ(reportRows(), 4) << "the rows deleted before the failing statement are back";
}

TEST_F(ReportUpload, ALocalTransactionThatCannotBeginStillRollsBackOnTheServer)
{
    // The handler opens a transaction on the same connection while the server starts its own. The
    // module's local BEGIN then fails, and the test checks that the server transaction is still
    // rolled back.
    transport->handler = [this](const platform::HttpRequest& r) {
        // The connection is already inside a transaction that the module does not know of: its BEGIN fails.
        if (methodOf(r) == "StartTransaction")
            data.db.execute("BEGIN");
        return acknowledgeAll(r);
    };
    const std::string raised = upload();
    // Ends the transaction the handler opened, so later checks and TearDown run outside it.
    data.db.execute("ROLLBACK");
    EXPECT_THAT(raised, ::testing::StartsWith("Fout bij terugsturen data "));
    // No upload is sent once the local begin fails.
    EXPECT_EQ(methods(), (std::vector<std::string>{"StartTransaction", "RollBackTransaction"}));
    EXPECT_EQ(reportRows(), 4);
}

TEST_F(ReportUpload, ReportsCommittedBeforeARunEndsInAnErrorStillLeaveTheDevice)
{
    // Adds a second report, -2, with no details. The note below states that it is sent before
    // report -1.
    data.exec("insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_local_made, "
              "vrs_state) values (-2, 7, 100, 1, 2);");
    int starts = 0;
    // Counts transaction starts. The second start, which belongs to report -1, fails to connect.
    transport->handler = [&starts](const platform::HttpRequest& r) {
        if (methodOf(r) == "StartTransaction" && ++starts == 2)
            throw platform::RestError("Couldn't connect to server");
        return acknowledgeAll(r);
    };
    // The transport error comes back with its own text, with no prefix added.
    EXPECT_EQ(upload(), "Couldn't connect to server");
    // Report -2 was committed and deleted before the failure, while -1 stays.
    EXPECT_EQ(data.column("select vrs_id from tbl_visitreport_sendque"), std::vector<std::string>{"-1"})
        << "report -2 went first and was committed";
    // No pendingcommit_ entry is left behind for the committed report.
    EXPECT_EQ(data.count("select count(*) from Configurations where conf_key like 'pendingcommit%'"), 0);
}

TEST_F(ReportUpload, WhatARunCouldNotSendOrSettleIsToldInTheUsersLanguage)
{
    // The scope makes French the user's language for this test.
    TdmLanguage french("fr");
    const testing_support::LanguageScope language(&french);
    using Handler = ScriptedTransport::Handler;
    // Answers 500 with the given message for the given method. When table is set, only an upload
    // of that table is refused.
    const auto refusing = [](const char* method, const char* table, const char* message) -> Handler {
        return [=](const platform::HttpRequest& r) {
            const bool hit = methodOf(r) == method &&
                             (!table || json::parse(r.body).at(0).get<std::string>() == std::string(table));
            return hit ? testing_support::errorReply(500, message) : acknowledgeAll(r);
        };
    };
    struct Case {
        const char* name;
        Handler handler;
        std::string fault, repair; // on the profile database
        std::string told;          // the beginning of the text
    };
    // Every message in this test begins with this text, naming report 1 as left on the device.
    const std::string notSent =
        "Rapport de visite (1) n'a pas été envoyé au bureau et reste sur cet appareil: ";
    const std::vector<Case> cases = {
        {"a refused commit", refusing("CommitTransaction", nullptr, "refusé"), "", "",
         notSent + "le bureau n'a pas enregistré l'envoi: refusé"},
        {"a row left unacknowledged, and a refused rollback",
         [](const platform::HttpRequest& r) {
             // The rollback is refused, and the elements upload gets an "ack" list without keys.
             // Its one row stays unconfirmed, so the count shown is 1.
             if (methodOf(r) == "RollBackTransaction")
                 return testing_support::errorReply(500, "pas maintenant");
             const bool answers =
                 methodOf(r) == "DatasetArray" && json::parse(r.body).at(0) == "tbl_visitreport_elements";
             return answers ? resultReply(json::array({json::array({"ack"})})) : acknowledgeAll(r);
         },
         "", "",
         notSent + "lignes non confirmées par le bureau: 1; l'annulation au bureau a échoué: pas maintenant"},
        {"a refused upload", refusing("DatasetArray", "tbl_document_groups", "groupe refusé"), "", "",
         notSent + "l'envoi a échoué (Error on sending tbl_document_groups groupe refusé)"},
        {"a reply that cannot be applied",
         [](const platform::HttpRequest& r) {
             // The appointments reply maps a key -99 that no seeded row has, while acknowledging
             // -5.
             const bool appointments =
                 methodOf(r) == "DatasetArray" && json::parse(r.body).at(0) == "tbl_visitreport_appointments";
             return appointments ? resultReply(json::parse(R"([["ins",7],["insorig",-99],["ack",-5]])"))
                                 : acknowledgeAll(r);
         },
         "", "", notSent + "la réponse du bureau n'a pas pu être traitée (Error on updating local data "},
        {"no reply to the report",
         [](const platform::HttpRequest& r) {
             const bool report =
                 methodOf(r) == "DatasetArray" && json::parse(r.body).at(0) == "tbl_visitreport_sendque";
             // The report upload gets a null result instead of ins/insorig/ack lists.
             return report ? resultReply(nullptr) : acknowledgeAll(r);
         },
         "", "", notSent + "le bureau n'a pas répondu au rapport de visite"},
        {"a row without upload code", acknowledgeAll, "delete from editstate where editstate = 1",
         "insert into editstate (editstate) values (1)",
         notSent + "une ligne n'a pas de code d'envoi dans la table editstate: tbl_visitreport_sendque"},
        {"a text that is no valid UTF-8", acknowledgeAll,
         "update tbl_visitreport_elements set ves_answer_text = cast(x'6a61c3' as text)",
         "update tbl_visitreport_elements set ves_answer_text = null",
         notSent +
             "un texte enregistré n'est pas de l'UTF-8 valide: tbl_visitreport_elements.ves_answer_text"},
        {"an earlier transaction the office says nothing of",
         refusing("CommitTransaction", nullptr, "Device 17 of account 1234 is not registered"),
         "insert into Configurations (conf_key, conf_value) values ('pendingcommit_-1', "
         "'{\"transaction\":\"tid-0\",\"account\":1234,\"device\":17}')",
         "delete from Configurations where conf_key = 'pendingcommit_-1'",
         "Rapport de visite (1) reste fermé aux modifications: le bureau ne dit pas s'il est arrivé (Compte "
         "1234, "
         "Appareil 17: Device 17 of account 1234 is not registered)"},
    };
    // Each case applies its fault, runs once, and undoes the fault, so the next case starts from
    // the seeded data.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.fault.empty())
            data.exec(c.fault);
        transport->handler = c.handler;
        // Cleared so only this run's message is counted.
        data.messages.clear();
        synchData.Close(); // each run reads the reports afresh
        // None of these runs throws. The problem reaches the user only as a single message.
        EXPECT_EQ(upload(), "");
        ASSERT_EQ(data.messages.size(), 1u);
        EXPECT_THAT(data.messages[0], ::testing::StartsWith(c.told));
        // In every case the report and its details stay on the device.
        EXPECT_EQ(reportRows(), 4);
        if (!c.repair.empty())
            data.exec(c.repair);
    }
}

TEST_F(ReportUpload, WhatEndsARunWhileTheOfficeMayHoldAReportIsToldInTheUsersLanguage)
{
    TdmLanguage french("fr");
    const testing_support::LanguageScope language(&french);
    // Throws a lost-connection error for the given method, as if the office's answer never
    // arrived.
    const auto lost = [](const char* method) {
        return [=](const platform::HttpRequest& r) {
            if (methodOf(r) == method)
                throw platform::RestError("Connection reset by peer");
            return acknowledgeAll(r);
        };
    };
    // The office confirms the commits; from the last one on, the device cannot delete reports.
    const auto keptAfterCommits = [this](int reports) -> ScriptedTransport::Handler {
        // Each handler copy keeps its own commit count. On commit number `reports`, a trigger
        // starts blocking deletes of reports.
        return [this, reports, commits = 0](const platform::HttpRequest& r) mutable {
            if (methodOf(r) == "CommitTransaction" && ++commits == reports)
                data.exec("create trigger keep before delete on tbl_visitreport_sendque"
                          " begin select raise(abort, 'disque plein'); end;");
            return acknowledgeAll(r);
        };
    };
    struct Case {
        const char* name;
        ScriptedTransport::Handler handler;
        std::string fault, repair; // on the profile database
        std::string raised;
    };
    // Expected when the run cannot tell whether the office stored report 1. The report stays on
    // the device, closed to changes.
    const std::string unknown =
        "Erreur lors du renvoi des données On ne sait pas si le serveur a enregistré le "
        "rapport de visite (1); il reste sur cet appareil, fermé aux modifications, et "
        "la prochaine synchronisation le réglera (Connection reset by peer)";
    const std::vector<Case> cases = {
        {"the answers to the commit and to the rollback are lost",
         [](const platform::HttpRequest& r) {
             const std::string method = methodOf(r);
             // Both the commit answer and the rollback answer are lost. The repair removes the
             // pendingcommit_-1 entry this leaves.
             if (method == "CommitTransaction" || method == "RollBackTransaction")
                 throw platform::RestError("Connection reset by peer");
             return acknowledgeAll(r);
         },
         "", "delete from Configurations where conf_key = 'pendingcommit_-1'", unknown},
        {"the answer about an earlier transaction is lost", lost("CommitTransaction"),
         "insert into Configurations (conf_key, conf_value) values ('pendingcommit_-1', "
         "'{\"transaction\":\"tid-0\",\"account\":1234,\"device\":17}')",
         "delete from Configurations where conf_key = 'pendingcommit_-1'", unknown},
        {"a committed report that cannot leave the device", keptAfterCommits(1), "",
         "drop trigger keep; delete from Configurations where conf_key like 'pendingcommit_%'",
         "Erreur lors du renvoi des données Le rapport de visite (1) est sur le serveur mais n'a pas pu être "
         "supprimé de cet appareil; la prochaine synchronisation le fera (disque plein)"},
        {"two committed reports that cannot leave the device", keptAfterCommits(2),
         "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_local_made, "
         "vrs_state) values (-2, 7, 100, 1, 2)",
         "drop trigger keep; delete from Configurations where conf_key like 'pendingcommit_%';"
         "delete from tbl_visitreport_sendque where vrs_id = -2",
         "Erreur lors du renvoi des données Les rapports de visite (2), (1) sont sur le serveur mais "
         "n'ont pas pu être supprimés de cet appareil; la prochaine synchronisation le fera (disque plein)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.fault.empty())
            data.exec(c.fault);
        transport->handler = c.handler;
        synchData.Close(); // each run reads the reports afresh
        EXPECT_EQ(upload(), c.raised);
        // Report -1 stays on the device in every case.
        EXPECT_EQ(data.count("select count(*) from tbl_visitreport_sendque where vrs_id = -1"), 1);
        // Every case here has a repair: the trigger is dropped, pending entries are removed, and
        // the extra report is deleted.
        data.exec(c.repair);
    }
}
