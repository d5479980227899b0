// What a removed report, a removed part of a report or an emptied synchronised table leaves in the files
// of the profile (database, log, index, journal): nothing of it, under SQLite's own default for secure
// delete, while the program's connection stays open, and when the program is killed right after the
// removal and started again.
#include "core/admin/QueryGenerator.h"
#include "core/admin/SyncTableMaintenance.h"
#include "core/platform/Errors.h"
#include "core/reports/QuestionlistStatements.h"
#include "core/reports/dm_Data.h"
#include "support/Fixtures.h"
#include "support/KilledChild.h"
#include "support/Remnants.h"

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// The empty list that the remnants and the log lines are compared with.
const std::vector<std::string> kNone;

struct RemovedData : ::testing::Test {
    ProfileFixture f;
    // A drawn signature of each kind and a conversation report.
    const std::string customer = signaturePayload(1, 39000);
    const std::string controller = signaturePayload(2, 2500);
    const std::string conversation = signaturePayload(3, 3000);

    void SetUp() override
    {
        // A separate plain connection reads the default, not a setting the program's connection
        // may apply; the removals must leave nothing even with secure_delete off.
        platform::Connection plain(database());
        ASSERT_EQ(scalar(plain, "pragma secure_delete"), 0) << "SQLite's own default in this test program";
    }
    // The program's connection to the profile database.
    platform::Connection& screens() { return f.connection->DbCon; }
    // The log, index and journal files sit beside this path, e.g. with the "-wal" suffix.
    std::string database() const { return f.dataPath("Test2021.sqlite3"); }

    // A report made on the device with a group and an answer, as the editor stores it: through the
    // program's connection, so that it lies in the log.
    void writeReport(std::int64_t id)
    {
        // A test may have closed the program's connection before, so it is opened here.
        screens().open();
        platform::Query report(
            screens(), "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, "
                       "vrs_local_made, vrs_state, vrs_conversation_report, vrs_signcustomer, "
                       "vrs_signcontroller) values (:id, 1, 2001, 1, 1, :text, :customer, :controller)");
        report.param("id", id).param("text", conversation).param("customer", customer);
        report.param("controller", controller).execute();
        // One query runs both inserts, and :id is used as the group, document and answer id alike.
        platform::Query answer(
            screens(), "insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) "
                       "values (:id, :id, 1, 'Dak'); insert into tbl_visitreport_elements (ves_id, "
                       "ves_document_id, ves_group_id, ves_question_id, ves_answer_text) values (:id, :id, "
                       ":id, 1, 'ja')");
        answer.param("id", id).execute();
    }
    // A debtor, as a download stores it, whose name is the payload.
    void writeDebtor(const std::string& name)
    {
        // The debtor's name is a payload, so remnants() can find the debtor's bytes in the files.
        platform::Query debtor(screens(), "insert into tbl_debtors (rel_id, rel_kind_id, cn_lastname) values "
                                          "(200, 11, :name)");
        debtor.param("name", name).execute();
    }
    // Each file of the profile that holds a run of the report's bytes, as "<file> <part>".
    std::vector<std::string> remnants() const
    {
        std::vector<std::string> found;
        for (const auto& [part, payload] : {std::pair<const char*, const std::string&>{"customer", customer},
                                            {"controller", controller},
                                            {"conversation", conversation}})
            for (const std::string& file : filesHoldingPartOf(database(), payload))
                found.push_back(file + " " + part);
        return found;
    }
    std::int64_t count(const std::string& sql) { return scalar(screens(), sql); }
};

} // namespace

TEST_F(RemovedData, ARemovalLeavesNothingOfItInAnyFileWhileTheProgramsConnectionStaysOpen)
{
    const auto debtorsId = [](RemovedData& t) {
        // emptySyncTables needs the sync event id of tbl_debtors, read here from syncevents.
        return static_cast<int>(t.count("select id from syncevents where dataset = 'tbl_debtors'"));
    };
    struct Case {
        const char* name;
        std::function<void(RemovedData&)> write;
        std::function<void(RemovedData&)> remove;
    };
    const auto report = [](RemovedData& t) { t.writeReport(-1); };
    const auto debtor = [](RemovedData& t) { t.writeDebtor(t.customer); };
    const Case cases[] = {
        {"the user deletes the report", report, [](RemovedData&) { TdmData().DeleteVisitReport(-1); }},
        {"the maintenance screen deletes the report's row", report,
         [](RemovedData& t) {
             TQueryGenerator generator(t.screens());
             generator.tables();
             generator.columns("tbl_visitreport_sendque");
             // deleteRows runs after the table list and the table's columns have been read, and
             // must report one deleted row.
             EXPECT_EQ(generator.deleteRows("tbl_visitreport_sendque", "vrs_id",
                                            TStoredValue{platform::Value(std::int64_t(-1))}),
                       1);
         }},
        {"the maintenance screen empties a synchronised table", debtor,
         [&](RemovedData& t) {
             emptySyncTables({{debtorsId(t), "tbl_debtors"}});
         }},
        {"emptying stops at a table that is no synchronised one", debtor,
         [&](RemovedData& t) {
             // The second entry is not a synchronised table, so the call throws; the checks below
             // still expect the debtors gone and no remnants left.
             EXPECT_THROW(emptySyncTables({{debtorsId(t), "tbl_debtors"}, {999, "tbl_visitreport_sendque"}}),
                          platform::Error);
         }},
    };
    // The cases share one fixture: each removal must clear what its write made, or the next case
    // starts with leftovers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(*this);
        // The write must first reach the log; otherwise an empty remnants list afterwards would
        // prove nothing.
        ASSERT_THAT(remnants(), ::testing::Contains("Test2021.sqlite3-wal customer"));
        c.remove(*this);
        EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque") +
                      count("select count(*) from tbl_debtors"),
                  0);
        EXPECT_EQ(remnants(), kNone);
        EXPECT_TRUE(screens().connected());
        // No line may be logged, in particular no warning that the log was not emptied.
        EXPECT_EQ(f.services.log.lines, kNone);
    }
}

TEST_F(RemovedData, AReportDeletedRightBeforeTheProgramIsKilledIsGoneFromEveryFileOnceTheProfileOpensAgain)
{
    struct Case {
        const char* name;
        // Another connection still reads the report at the delete, so that the kill comes before the
        // delete has emptied the log.
        bool readerAtTheDelete;
    };
    const Case cases[] = {{"the log was emptied after the delete", false},
                          {"the program was killed before the log was emptied", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program that is killed makes its own connections.
        screens().close();
        f.connection->ProfileCon.close();
        // Runs the lambda in a program that is killed once it returns; an empty outcome is
        // required before the files are checked.
        const std::string outcome = killedAfter([&] {
            f.connection->DbCon.setBusyTimeout(100); // the reader stays
            // SetProfile opens the profile's connections again inside the program that is killed.
            f.connection->SetProfile(f.connection->Profile());
            writeReport(-1);
            std::optional<platform::Connection> reader;
            if (c.readerAtTheDelete) {
                reader.emplace(database());
                // The open read transaction keeps a snapshot, so the delete cannot empty the log
                // before the kill.
                reader->execute("BEGIN; SELECT count(*) FROM tbl_visitreport_sendque;");
            }
            TdmData().DeleteVisitReport(-1);
        });
        ASSERT_EQ(outcome, "");
        if (c.readerAtTheDelete) {
            // With the reader, the kill leaves the report in the log; the restart below must
            // remove it.
            EXPECT_THAT(remnants(), ::testing::Contains("Test2021.sqlite3-wal customer"))
                << "the killed program left the report in the log";
        } else {
            EXPECT_EQ(remnants(), kNone);
        }

        // The program starts again on the profile.
        f.connection->SetProfile(f.connection->Profile());
        EXPECT_EQ(remnants(), kNone);
        EXPECT_EQ(count("select count(*) from tbl_visitreport_sendque"), 0);
        EXPECT_EQ(std::filesystem::file_size(database() + "-wal"), 0u);
        EXPECT_EQ(f.services.log.lines, kNone);
    }
}

// ---- Parts of a report ----

namespace {

// The removals of part of report -1 that the report editor and the group editor make, each of a value
// that it wrote before (group -1 with answer -1, appointment -1).
struct PartRemoval {
    const char* name;
    // Each write places the payload where the paired removal clears or deletes it.
    const char* write; // SQL that puts :value where the removal takes it from
    std::function<void(TdmData&)> remove;
};

// The fixed day that storeRow and the appointment update write.
const platform::DateTime kDay = platform::DateTime::fromParts({2021, 6, 15, 9, 0, 0, 0});

void storeRow(TdmData& data, std::int64_t documentKind, const std::string& conversationReport)
{
    // Stores report -1 as the editor does when it closes; only the document kind and the
    // conversation report vary between the cases.
    data.UpdateVisitReport(-1, 2001, documentKind, 1, "Jan", conversationReport, "", "", "", "", kDay, 17);
}

const PartRemoval kPartRemovals[] = {
    {"the customer's signature is cleared", "update tbl_visitreport_sendque set vrs_signcustomer=:value",
     [](TdmData& d) { d.UpdateVisitReportSignCustomer(-1, ""); }},
    {"the controller's signature is cleared", "update tbl_visitreport_sendque set vrs_signcontroller=:value",
     [](TdmData& d) { d.UpdateVisitReportSignController(-1, ""); }},
    {"the conversation report is emptied and left",
     "update tbl_visitreport_sendque set vrs_conversation_report=:value",
     [](TdmData& d) { d.UpdateVisitReportConversationReport(-1, ""); }},
    {"the contact is emptied and left", "update tbl_visitreport_sendque set vrs_contact=:value",
     [](TdmData& d) { d.UpdateVisitReportContact(-1, ""); }},
    {"the editor closes with the conversation report emptied",
     "update tbl_visitreport_sendque set vrs_conversation_report=:value",
     [](TdmData& d) { storeRow(d, 1, ""); }},
    {"an appointment is deleted", "update tbl_visitreport_appointments set vas_description=:value",
     [](TdmData& d) { d.DeleteAppointment(-1); }},
    {"an appointment's description is emptied",
     "update tbl_visitreport_appointments set vas_description=:value",
     [](TdmData& d) { d.UpdateAppointment(-1, "", "Piet", kDay); }},
    {"a group is deleted with its answers", "update tbl_visitreport_elements set ves_answer_text=:value",
     [](TdmData& d) { d.DeleteGroup(-1); }},
    {"a group's remark is emptied", "update tbl_document_groups set dgs_remark=:value",
     [](TdmData& d) { d.UpdateGroup(-1, 1, 0, "Dak", ""); }},
    {"a group's kind changes, which deletes its answers",
     "update tbl_visitreport_elements set ves_answer_text=:value",
     [](TdmData& d) { d.DeleteAllGroupElements(-1); }},
    {"the document kind changes, which deletes the groups",
     "update tbl_visitreport_elements set ves_answer_text=:value",
     [](TdmData& d) { d.ChangeDocumentKind(-1, [&] { storeRow(d, 2, "Dak lekt"); }); }},
    {"the question list removes an answer", "update tbl_visitreport_elements set ves_answer_text=:value",
     [](TdmData& d) {
         TQuestionlistStatements list;
         WireToReportData(list, d);
         // Only the id of the stored row is set, since RemoveAnswer is given row -1 alone.
         TStoredElement answer;
         answer.id = -1;
         list.RemoveAnswer(answer);
         // The statements are freed before the case ends, while the report data module is still
         // alive.
         list.FreeStatements();
     }},
};

} // namespace

TEST_F(RemovedData, ARemovedPartOfAReportLeavesNothingOfItInAnyFileWhileTheProgramsConnectionStaysOpen)
{
    // A fourth payload, separate from the fixture's three, so only the removed value is looked
    // for.
    const std::string removed = signaturePayload(4, 3000);
    for (const PartRemoval& c : kPartRemovals) {
        SCOPED_TRACE(c.name);
        writeReport(-1);
        // Appointment -1 is what the appointment cases write to and remove.
        screens().execute("insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_person) "
                          "values (-1, -1, 'Piet')");
        platform::Query write(screens(), c.write);
        write.param("value", removed).execute();
        // The payload must be in the log before the removal, or the check after it proves nothing.
        ASSERT_THAT(filesHoldingPartOf(database(), removed), ::testing::Contains("Test2021.sqlite3-wal"));

        TdmData data;
        c.remove(data);
        EXPECT_EQ(filesHoldingPartOf(database(), removed), kNone);
        EXPECT_EQ(f.services.log.lines, kNone);
        EXPECT_TRUE(screens().connected());
        // Deleting the report lets the next case write report -1 again.
        data.DeleteVisitReport(-1);
    }
}

TEST_F(RemovedData, ALogThatAnotherConnectionKeptAtARemovalIsEmptiedByTheNextStore)
{
    struct Case {
        const char* name;
        std::function<void(RemovedData&)> after;
    };
    const Case cases[] = {
        {"the next store", [](RemovedData&) { TdmData().UpdateVisitReportContact(-1, "Marie"); }},
        {"the next answer stored by the question list",
         [](RemovedData& t) {
             TQuestionlistStatements list;
             TdmData data;
             WireToReportData(list, data);
             // These ids match the report and group that writeReport wrote.
             list.DocumentId = -1;
             list.ExtraId = -1;
             TElementAnswer answer;
             answer.text = "nee";
             list.StoreAnswer(2, answer);
             list.FreeStatements();
             // Two rows: the answer that writeReport wrote and the one just stored for question 2.
             EXPECT_EQ(t.count("select count(*) from tbl_visitreport_elements"), 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines logged by the previous case are cleared, so the check below sees only this
        // removal.
        f.services.log.lines.clear();
        screens().close();
        screens().setBusyTimeout(100); // the reader stays longer
        writeReport(-1);
        {
            // The reader's open transaction keeps the log from being emptied when the signature is
            // cleared, which logs one "was not emptied" line.
            platform::Connection reader(database());
            reader.execute("BEGIN; SELECT count(*) FROM tbl_visitreport_sendque;");
            TdmData().UpdateVisitReportSignCustomer(-1, "");
        }
        EXPECT_THAT(f.services.log.lines, ::testing::ElementsAre(::testing::HasSubstr("was not emptied")));
        ASSERT_THAT(remnants(), ::testing::Contains("Test2021.sqlite3-wal customer"));

        // The next write, whether through the report data module or the question list, must empty
        // the log that was left behind.
        c.after(*this);
        // No file may still hold any part of the customer's signature.
        EXPECT_THAT(remnants(), ::testing::Not(::testing::Contains(::testing::HasSubstr("customer"))));
        TdmData().DeleteVisitReport(-1);
    }
}
