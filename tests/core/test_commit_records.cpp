// Reports that await the office's answer to their upload: the report data module refuses every write to
// them, also through the question list's statements, the maintenance screen removes nothing of them nor
// their records, their records act on their own report only and keep the account and device they were
// sent under.
#include "core/admin/QueryGenerator.h"
#include "core/admin/SyncTableMaintenance.h"
#include "core/data/CommitRecords.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "core/reports/QuestionlistStatements.h"
#include "support/ReportDataFixture.h"

#include <functional>
#include <gmock/gmock.h>

using platform::DateTime;
using testing_support::ReportDataTest;

namespace {

// The ids of one report's rows.
struct Made {
    // The group id is filled in by make, and the appointment id is derived from the report id.
    std::int64_t report = 0, group = 0, appointment = 0;
};

struct AwaitingOffice : ReportDataTest {
    TQuestionlistStatements answers;

    AwaitingOffice()
    {
        // A fixed date and one group kind give every report the same start.
        setNow(2021, 6, 15);
        master.groupKind(4, 7, "Dak", 1, 30, "2020-01-01");
        // The question-list statements are tied to the report data, so answer writes go through
        // the same refusal as the data module's own writes.
        WireToReportData(answers, data);
    }
    ~AwaitingOffice() override { answers.FreeStatements(); }

    // A report with a group holding an answer and an amount, and an appointment.
    Made make(std::int64_t id)
    {
        // The appointment id is the report id × 10, so -1 gets -10 and -2 gets -20. No two reports
        // share one.
        Made m{id, 0, id * 10};
        data.AddVisitReport(id, 7, 100);
        m.group = data.AddDocumentGroup(id, 4, "Dak");
        data.AddAppointment(m.appointment, id, "Terugbellen", "Piet",
                            DateTime::fromParts({2021, 6, 20, 9, 0}));
        // The answer and amount are stored through answerFor, so they land on this report's group.
        answerFor(m).StoreAnswer(1, {11, 1.0, "ja", 5});
        answerFor(m).StoreAmount(1, 3);
        return m;
    }
    TQuestionlistStatements& answerFor(const Made& m)
    {
        // The shared statements object is pointed at the given report and group before each use.
        // Every answer or amount call in this file goes through here.
        answers.DocumentId = m.report;
        answers.ExtraId = m.group;
        return answers;
    }
    // Every row that belongs to the report, as text.
    std::vector<std::string> rowsOf(const Made& m)
    {
        const std::string r = std::to_string(m.report);
        std::vector<std::string> out;
        // Each table's rows are flattened into text with a letter prefix, and ifnull turns nulls
        // into empty text. That lets the before and after lists be compared exactly; the element
        // rows are sorted.
        for (const std::string& sql :
             {"select 'r|' || vrs_document_kind || '|' || vrs_relation || '|' || ifnull(vrs_state, '') || "
              "'|' "
              "|| ifnull(vrs_contact, '') || '|' || ifnull(vrs_conversation_report, '') || '|' || "
              "ifnull(vrs_signcustomer, '') || '|' || ifnull(vrs_signcontroller, '') as t from "
              "tbl_visitreport_sendque "
              "where vrs_id = " +
                  r,
              "select 'g|' || dgs_id || '|' || dgs_name || '|' || ifnull(dgs_state, '') || '|' || "
              "ifnull(dgs_remark, '') as t from tbl_document_groups where dgs_document_id = " +
                  r,
              "select 'a|' || vas_id || '|' || vas_description || '|' || vas_person || '|' || vas_date as t "
              "from "
              "tbl_visitreport_appointments where vas_document_id = " +
                  r,
              "select 'e|' || ves_id || '|' || ves_question_id || '|' || ifnull(ves_answer_text, '') || '|' "
              "|| "
              "ifnull(ves_amount, '') as t from tbl_visitreport_elements where ves_document_id = " +
                  r + " order by 1"}) {
            platform::Query q = query(sql);
            for (; !q.eof(); q.next())
                out.push_back(q.field("t").asString());
        }
        return out;
    }
    std::vector<std::string> recordKeys()
    {
        std::vector<std::string> out;
        // Each record is reduced to "key=transaction", so a whole set of records can be compared
        // at once.
        for (const CommitRecord& r : commitRecords(fx.connection->DbCon))
            out.push_back(commitRecordKey(r.reportId) + "=" + r.transactionId);
        return out;
    }
};

} // namespace

TEST_F(AwaitingOffice, EveryWriteToAReportThatAwaitsTheOfficeIsRefusedAndChangesNothing)
{
    const DateTime later = DateTime::fromParts({2021, 7, 1, 8, 0});
    struct Case {
        const char* name;
        std::function<void(AwaitingOffice&, const Made&)> write;
    };
    const Case cases[] = {
        {"report and signatures",
         [&](AwaitingOffice& t, const Made& m) {
             t.data.UpdateVisitReport(m.report, 100, 7, 2, "Jan", "tekst", "", "", "handtekening", "", later,
                                      1);
         }},
        {"contact",
         [](AwaitingOffice& t, const Made& m) { t.data.UpdateVisitReportContact(m.report, "Jan"); }},
        {"conversation report",
         [](AwaitingOffice& t, const Made& m) {
             t.data.UpdateVisitReportConversationReport(m.report, "tekst");
         }},
        {"customer's signature",
         [](AwaitingOffice& t, const Made& m) { t.data.UpdateVisitReportSignCustomer(m.report, "c3ln"); }},
        {"controller's signature",
         [](AwaitingOffice& t, const Made& m) { t.data.UpdateVisitReportSignController(m.report, "Y3Ry"); }},
        {"document kind",
         [](AwaitingOffice& t, const Made& m) {
             // The callback sets document kind 8, and ChangeDocumentKind runs it.
             t.data.ChangeDocumentKind(m.report, [&] {
                 t.data.UpdateVisitReport(m.report, 100, 8, 0, "", "", "", "", "", "", DateTime(), 1);
             });
         }},
        {"all groups deleted",
         [](AwaitingOffice& t, const Made& m) { t.data.DeleteAllDocumentGroups(m.report); }},
        {"group added",
         [](AwaitingOffice& t, const Made& m) { t.data.AddDocumentGroup(m.report, 4, "Gevel"); }},
        {"group changed",
         [](AwaitingOffice& t, const Made& m) { t.data.UpdateGroup(m.group, 4, 1, "Dak", "let op"); }},
        {"group deleted", [](AwaitingOffice& t, const Made& m) { t.data.DeleteGroup(m.group); }},
        {"group's answers deleted",
         [](AwaitingOffice& t, const Made& m) { t.data.DeleteAllGroupElements(m.group); }},
        {"appointment added",
         [&](AwaitingOffice& t, const Made& m) {
             t.data.AddAppointment(m.appointment - 1, m.report, "Offerte", "Kees", later);
         }},
        {"appointment changed",
         [&](AwaitingOffice& t, const Made& m) {
             t.data.UpdateAppointment(m.appointment, "Offerte", "Kees", later);
         }},
        {"appointment deleted",
         [](AwaitingOffice& t, const Made& m) { t.data.DeleteAppointment(m.appointment); }},
        {"answer changed",
         [](AwaitingOffice& t, const Made& m) {
             t.answerFor(m).StoreAnswer(1, {12, 0.0, "nee", 5});
         }},
        {"answer added",
         [](AwaitingOffice& t, const Made& m) {
             t.answerFor(m).StoreAnswer(2, {13, 0.0, "open", 6});
         }},
        {"answer removed",
         [](AwaitingOffice& t, const Made& m) {
             // LookupStored(1) finds the answer make stored, which is then removed.
             t.answerFor(m).RemoveAnswer(*t.answerFor(m).LookupStored(1));
         }},
        {"amount changed", [](AwaitingOffice& t, const Made& m) { t.answerFor(m).StoreAmount(1, 4); }},
        {"amount added", [](AwaitingOffice& t, const Made& m) { t.answerFor(m).StoreAmount(3, 1); }},
        {"report deleted", [](AwaitingOffice& t, const Made& m) { t.data.DeleteVisitReport(m.report); }},
    };
    // The ids count down from -1, two per case, so each case starts with new reports: the first
    // uses -1 (closed) and -2 (open).
    std::int64_t id = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Made closed = make(id--);
        const Made open = make(id--);
        // Only the closed report gets a record; its transaction id is "t" followed by the report
        // id.
        writeCommitRecord(fx.connection->DbCon, closed.report, "t" + std::to_string(closed.report), 1, 1);
        const std::vector<std::string> before = rowsOf(closed);
        try {
            c.write(*this, closed);
            ADD_FAILURE() << "not refused";
        } catch (const platform::Error& e) {
            // The message must be exactly awaitingOfficeText for that report.
            EXPECT_EQ(std::string(e.what()), awaitingOfficeText(closed.report));
        }
        // Neither the report's rows nor its record change, even for writes that touch several
        // tables.
        EXPECT_EQ(rowsOf(closed), before);
        EXPECT_TRUE(hasCommitRecord(fx.connection->DbCon, closed.report));
        // The same write to a report without a record does what it says.
        const std::vector<std::string> openBefore = rowsOf(open);
        EXPECT_NO_THROW(c.write(*this, open));
        // The same write to the open report must change its rows. That shows the refusal comes
        // from the record and not from the write itself.
        EXPECT_NE(rowsOf(open), openBefore);
    }
}

TEST_F(AwaitingOffice, AReportThatAwaitsTheOfficeGetsNoDefaultGroupsWhenItsGroupsAreRead)
{
    data.AddVisitReport(-1, 7, 100);
    writeCommitRecord(fx.connection->DbCon, -1, "t1", 1, 1);
    // Reading a report with a record returns no groups and inserts no default groups.
    EXPECT_TRUE(data.LoadVisitreportGroups(-1)->isEmpty());
    EXPECT_EQ(scalar("select count(*) from tbl_document_groups"), 0);
    data.AddVisitReport(-2, 7, 100);
    EXPECT_FALSE(data.LoadVisitreportGroups(-2)->isEmpty()) << "a report without a record gets them";
}

TEST_F(AwaitingOffice, ANewReportNeverTakesAnIdThatARecordHolds)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> reports, records;
        std::int64_t next;
    };
    // The next id is one below the lowest of all reports and records. Reports -1 and -2 with
    // record -2 give -3. Report -1 with record -4 gives -5. Report 5 with record -1 gives -2, and
    // nothing at all gives -1.
    const Case cases[] = {
        {"no reports, no records", {}, {}, -1},
        {"a record of a report that is still there", {-1, -2}, {-2}, -3},
        {"a record left without its report", {-1}, {-4}, -5},
        {"only office reports and a record", {5}, {-1}, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are Configurations rows whose key starts with "pendingcommit", so clearing them
        // resets the records between cases.
        fx.connection->DbCon.execute("delete from tbl_visitreport_sendque; delete from Configurations where "
                                     "conf_key like 'pendingcommit%';");
        for (const std::int64_t r : c.reports)
            data.AddVisitReport(r, 7, 100);
        for (const std::int64_t r : c.records)
            writeCommitRecord(fx.connection->DbCon, r, "t", 1, 1);
        EXPECT_EQ(data.NextVisitReportId(), c.next);
        // A record's id also stays blocked for AddVisitReport.
        for (const std::int64_t r : c.records)
            EXPECT_THROW(data.AddVisitReport(r, 7, 100), platform::Error);
    }
}

TEST_F(AwaitingOffice, TheMaintenanceScreenRemovesNothingOfAReportThatAwaitsTheOfficeNorItsRecord)
{
    struct Case {
        const char* name;
        const char* table;
        const char* column;
        std::function<platform::Value(const Made& closed, const Made& open)> value;
        bool refused;
    };
    // is wraps a fixed value as a case's value function.
    const auto is = [](platform::Value v) { return [v](const Made&, const Made&) { return v; }; };
    // A delete is refused when any row it matches belongs to the closed report or is its record.
    // Kind 7 matches both reports, so the whole delete is refused. Row -500 is the open report's
    // answer placed in the closed report's group, and it is refused too.
    const Case cases[] = {
        {"the report", "tbl_visitreport_sendque", "vrs_id", is(std::int64_t(-1)), true},
        {"every report of a kind, the open one too", "tbl_visitreport_sendque", "vrs_document_kind",
         is(std::int64_t(7)), true},
        {"its signature", "tbl_visitreport_sendque", "vrs_signcustomer", is(std::string("handtekening")),
         true},
        {"a group", "tbl_document_groups", "dgs_id",
         [](const Made& m, const Made&) { return platform::Value(m.group); }, true},
        {"an appointment", "tbl_visitreport_appointments", "vas_id",
         [](const Made& m, const Made&) { return platform::Value(m.appointment); }, true},
        {"its answers", "tbl_visitreport_elements", "ves_document_id", is(std::int64_t(-1)), true},
        {"an answer of the open report in one of its groups", "tbl_visitreport_elements", "ves_id",
         is(std::int64_t(-500)), true},
        {"the record", "Configurations", "conf_key", is(std::string("pendingcommit_-1")), true},
        {"the record by its value", "Configurations", "conf_value",
         is(std::string(R"({"account":1,"device":1,"transaction":"t1"})")), true},
        {"the open report", "tbl_visitreport_sendque", "vrs_id", is(std::int64_t(-2)), false},
        {"answers of the open report in its own group", "tbl_visitreport_elements", "ves_group_id",
         [](const Made&, const Made& m) { return platform::Value(m.group); }, false},
        {"a setting of the prefix that is no record", "Configurations", "conf_key",
         is(std::string("pendingcommit_x")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.connection->DbCon.execute(
            "delete from tbl_visitreport_sendque; delete from tbl_document_groups; delete from "
            "tbl_visitreport_appointments; delete from tbl_visitreport_elements; delete from Configurations "
            "where conf_key like 'pendingcommit%';");
        const Made closed = make(-1);
        const Made open = make(-2);
        // Both reports get the signature, so deleting by it matches the closed report. The -500
        // answer joins the open report to the closed report's group.
        fx.connection->DbCon.execute("update tbl_visitreport_sendque set vrs_signcustomer = 'handtekening'; "
                                     "insert into tbl_visitreport_elements (ves_id, ves_document_id, "
                                     "ves_group_id, ves_question_id) values (-500, -2, " +
                                     std::to_string(closed.group) + ", 9)");
        writeCommitRecord(fx.connection->DbCon, -1, "t1", 1, 1);
        // This setting shares the key prefix but is not a record.
        StoreConfigOption("not a record", "pendingcommit_x");
        const std::vector<std::string> before = rowsOf(closed), openBefore = rowsOf(open);

        TQueryGenerator generator(fx.connection->DbCon);
        // The generator is given its table list and the table's columns before deleteRows.
        generator.tables();
        generator.columns(c.table);
        if (c.refused) {
            try {
                generator.deleteRows(c.table, c.column, {c.value(closed, open)});
                ADD_FAILURE() << "not refused";
            } catch (const platform::Error& e) {
                EXPECT_EQ(std::string(e.what()), awaitingOfficeText(-1));
            }
            EXPECT_EQ(rowsOf(open), openBefore);
            // After a refusal even the open report and the setting that is not a record are
            // untouched, so nothing is deleted in part.
            EXPECT_EQ(GetConfigOption("pendingcommit_x"), "not a record");
        } else {
            // An allowed delete returns the number of rows it removed, which must be above zero.
            EXPECT_GT(generator.deleteRows(c.table, c.column, {c.value(closed, open)}), 0);
        }
        EXPECT_EQ(rowsOf(closed), before);
        // The closed report and its record survive every case.
        EXPECT_EQ(recordKeys(), std::vector<std::string>{"pendingcommit_-1=t1"});
    }
}

TEST_F(AwaitingOffice, EmptyingSynchronisedTablesThatHoldAReportThatAwaitsTheOfficeEmptiesNone)
{
    const Made closed = make(-1);
    // A document kind row is added, and both syncevents entries get an insert time. times() counts
    // those times, 2 at the start.
    fx.connection->DbCon.execute(
        "insert into tbl_app_document_kinds (adk_id, adk_description) values (7, 'Inspectie'); "
        "insert into syncevents (id, dataset, eventtime_ins) values (20, 'tbl_visitreport_elements', "
        "'06/01/2021 10:00:00'); update syncevents set eventtime_ins = '06/01/2021 10:00:00' where id = 1");
    writeCommitRecord(fx.connection->DbCon, -1, "t1", 1, 1);
    const std::vector<std::string> before = rowsOf(closed);
    const std::vector<TSyncTable> ticked = {{1, "tbl_app_document_kinds"}, {20, "tbl_visitreport_elements"}};
    const auto times = [&] {
        return scalar("select count(eventtime_ins) from syncevents where id in (1, 20)");
    };

    // Both routes, the screen's ticked list and one table by its name in upper case, are refused
    // with the same text.
    for (const std::string how : {"the screen's list", "one table"}) {
        SCOPED_TRACE(how);
        try {
            if (how == "one table")
                DeleteSyncEventData(20, "TBL_VISITREPORT_ELEMENTS");
            else
                emptySyncTables(ticked);
            ADD_FAILURE() << "not refused";
        } catch (const platform::Error& e) {
            EXPECT_EQ(std::string(e.what()), awaitingOfficeText(-1)) << "the reason as it is";
        }
        EXPECT_EQ(rowsOf(closed), before);
        // tbl_app_document_kinds holds no report data, yet it is not emptied either: the whole
        // list is refused.
        EXPECT_EQ(scalar("select count(*) from tbl_app_document_kinds where adk_id = 7"), 1);
        EXPECT_EQ(times(), 2);
        EXPECT_EQ(recordKeys().size(), 1u);
    }

    // Once the run has settled the report, they empty.
    deleteCommitRecord(fx.connection->DbCon, -1);
    emptySyncTables(ticked);
    EXPECT_EQ(scalar("select count(*) from tbl_app_document_kinds"), 0);
    EXPECT_EQ(scalar("select count(*) from tbl_visitreport_elements"), 0);
    EXPECT_EQ(times(), 0);
}

TEST_F(AwaitingOffice, ARecordKeepsTheAccountAndDeviceItWasSentUnderAndAnOlderOneIsRead)
{
    data.AddVisitReport(-1, 7, 100);
    // This record is written with transaction "{0A1B}", account 3 and device 17.
    writeCommitRecord(fx.connection->DbCon, -1, "{0A1B}", 3, 17);
    struct Case {
        const char* name;
        const char* value; // null: as written above
        std::string transaction;
        std::optional<int> account, device;
    };
    // The later cases overwrite the value with older forms. A bare id, or an object lacking a
    // usable device, is read as the whole text for the transaction, with no account or device.
    const Case cases[] = {
        {"written by this version", nullptr, "{0A1B}", 3, 17},
        {"an older version's bare transaction id", "{0A1B}", "{0A1B}", std::nullopt, std::nullopt},
        {"an object without the device", R"({"transaction":"t","account":3})",
         R"({"transaction":"t","account":3})", std::nullopt, std::nullopt},
        {"a device number beyond an integer", R"({"transaction":"t","account":3,"device":4294967296})",
         R"({"transaction":"t","account":3,"device":4294967296})", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value)
            StoreConfigOption(c.value, commitRecordKey(-1));
        const std::vector<CommitRecord> records = commitRecords(fx.connection->DbCon);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].reportId, -1);
        EXPECT_EQ(records[0].transactionId, c.transaction);
        EXPECT_EQ(records[0].accountId, c.account);
        EXPECT_EQ(records[0].deviceId, c.device);
    }
}

// When the profile opens, a record of an earlier version (the bare transaction id) takes the account and
// device number that the profile holds then and keeps them when the device number changes afterwards,
// also over later opens; a record of this version keeps its own. While the stored device number cannot
// be used nothing is written, and the record stays bare.
TEST_F(AwaitingOffice, OpeningTheProfileGivesARecordOfAnEarlierVersionTheAccountAndDeviceItHoldsThen)
{
    data.AddVisitReport(-1, 7, 100);
    data.AddVisitReport(-2, 7, 100);
    writeCommitRecord(fx.connection->DbCon, -2, "{NIEUW}", 3, 17);
    struct Case {
        const char* device; // stored when the profile opens
        std::optional<int> account, adopted;
    };
    // Device "5" can be used, so record -1 takes account 4 and device 5. "5a" cannot be used, so
    // nothing is written and the record stays bare.
    for (const Case& c : {Case{"5", 4, 5}, Case{"5a", std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.device);
        StoreConfigOption("4", "accountid");
        StoreConfigOption(c.device, "mobiledeviceid");
        StoreConfigOption("{OUD}", commitRecordKey(-1));
        // The profile is opened twice, and after each open the device number changes to 6 and then
        // 7. The record keeps 5, so it was only adopted at the first open.
        for (const std::string later : {"6", "7"}) {
            fx.connection->SetProfile(fx.connection->Profile());
            if (c.adopted) // the device number changes after the open
                StoreConfigOption(later, "mobiledeviceid");
        }
        const std::vector<CommitRecord> records = commitRecords(fx.connection->DbCon);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].reportId, -1);
        EXPECT_EQ(records[0].transactionId, "{OUD}");
        EXPECT_EQ(records[0].accountId, c.account);
        EXPECT_EQ(records[0].deviceId, c.adopted);
        EXPECT_EQ(records[1].reportId, -2);
        EXPECT_EQ(records[1].transactionId, "{NIEUW}");
        // Record -2 was written with its own account and device, and it keeps 3 and 17.
        EXPECT_EQ(records[1].accountId, 3);
        EXPECT_EQ(records[1].deviceId, 17);
        // Nothing is left to adopt afterwards: in the first case everything has already been
        // adopted, and in the second the device number still cannot be used.
        EXPECT_EQ(adoptOlderCommitRecords(fx.connection->DbCon), 0);
    }
}
