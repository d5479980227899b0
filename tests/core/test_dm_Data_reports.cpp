// The report data module on the report tables: reports, groups, appointments, answers and their deletes.
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "support/ReportDataFixture.h"

#include <functional>
#include <ostream>

using platform::DateTime;
using testing_support::ReportDataTest;
using Ids = std::vector<std::int64_t>;

namespace {

// Gives these tests their own fixture name on top of the shared report fixture.
struct ReportData : ReportDataTest {};

} // namespace

// The caller chooses the id for a new report: the smallest stored id minus one. An empty table
// must give 0 here so that the first report is -1.
TEST_F(ReportData, ANewReportIsMadeOnTheDeviceAndPlannedNow)
{
    setNow(2021, 6, 15, 10, 30, 12);
    const auto first = GetMinColumn("tbl_visitreport_sendque", "vrs_id") - 1;
    ASSERT_EQ(first, -1);
    data.AddVisitReport(first, 5, 700);
    // After the insert the smallest id is -1, so the next report would get -2.
    EXPECT_EQ(GetMinColumn("tbl_visitreport_sendque", "vrs_id") - 1, -2);

    auto r = data.LoadVisitReport(-1);
    ASSERT_TRUE(r->active());
    ASSERT_EQ(r->recordCount(), 1u);
    EXPECT_EQ(r->field("vrs_document_kind").asInteger(), 5);
    EXPECT_EQ(r->field("vrs_relation").asInteger(), 700);
    // Reports made on the device carry the local-made flag 1.
    EXPECT_EQ(r->field("vrs_local_made").asInteger(), 1);
    EXPECT_EQ(r->field("vrs_plan_date").asString(), "2021-06-15 10:30:12");
    // The week code is the year followed by the ISO week, and 15 June 2021 lies in ISO week 24.
    EXPECT_EQ(r->field("vrs_week").asInteger(), 202124);
    // No status yet: read as 0, none.
    EXPECT_TRUE(r->field("vrs_state").isNull());
    EXPECT_EQ(r->field("vrs_state").asInteger(), 0);
}

// The code joins the calendar year of today with the ISO week number, which has no leading zero.
// On 1 January 2021 the ISO week is 53 of 2020, yet the year written is 2021, giving 202153.
// Because weeks 1 to 9 give shorter codes, the codes do not sort in date order.
TEST_F(ReportData, WeekCodeIsTheCalendarYearFollowedByTheIsoWeek)
{
    struct Case {
        int year, month, day;
        std::int64_t week;
    };
    const Case cases[] = {
        {2021, 1, 1, 202153},   // Friday: still ISO week 53 of 2020
        {2021, 1, 3, 202153},   // Sunday of that week
        {2021, 1, 4, 20211},    // Monday of week 1
        {2020, 1, 27, 20205},   // week 5
        {2020, 2, 24, 20209},   // week 9: shorter than week 10's code
        {2020, 3, 2, 202010},   // week 10
        {2020, 3, 16, 202012},  // week 12
        {2020, 12, 31, 202053}, // Thursday of week 53
        {2024, 12, 30, 20241},  // Monday: already ISO week 1 of 2025
        {2019, 12, 30, 20191},  // Monday: ISO week 1 of 2020
    };
    std::int64_t id = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        // The last second of the day, to show that a late hour does not push the date into the
        // next ISO week.
        setNow(c.year, c.month, c.day, 23, 59, 59);
        // Each case stores a new report under its own decreasing id.
        data.AddVisitReport(id, 1, 1);
        EXPECT_EQ(data.LoadVisitReport(id)->field("vrs_week").asInteger(), c.week);
        --id;
    }
}

// The new id is one below the smaller of zero and the smallest stored id, so office ids above zero
// are passed over. With only 7 stored the result is -1; with -3 and 5 it is -4.
TEST_F(ReportData, AddDocumentGroupTakesTheNextNegativeIdAndStoresItsName)
{
    struct Case {
        const char* existing; // ids already in the table
        std::int64_t expected;
    };
    const Case cases[] = {
        {"", -1},
        {"(7)", -1}, // only a positive id from the office
        {"(-3), (5)", -4},
        {"(-1), (-2)", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        // Each case starts from only its own existing ids.
        fx.exec("delete from tbl_document_groups");
        if (*c.existing)
            fx.exec(std::string("insert into tbl_document_groups (dgs_id) values ") + c.existing);
        EXPECT_EQ(data.AddDocumentGroup(-9, 4, "Dak"), c.expected);
        // The returned id must be the key of the stored row.
        auto g = data.LoadGroup(c.expected);
        ASSERT_EQ(g->recordCount(), 1u);
        EXPECT_EQ(g->field("dgs_document_id").asInteger(), -9);
        EXPECT_EQ(g->field("dgs_group_kind").asInteger(), 4);
        EXPECT_EQ(g->field("dgs_name").asString(), "Dak");
        // A new group has no state or remark yet.
        EXPECT_TRUE(g->field("dgs_state").isNull());
        EXPECT_TRUE(g->field("dgs_remark").isNull());
    }

    // An empty name must be stored as empty text, not as null, which typeof tells apart.
    const auto unnamed = data.AddDocumentGroup(-9, 4, "");
    EXPECT_EQ(
        query("select typeof(dgs_name) t from tbl_document_groups where dgs_id=" + std::to_string(unnamed))
            .field("t")
            .asString(),
        "text");
}

// Each update writes only the row it names. The second report, group and appointment keep the
// values they were added with.
TEST_F(ReportData, UpdatesWriteEveryColumnOfTheirOwnRowOnly)
{
    data.AddVisitReport(-1, 1, 10);
    data.AddVisitReport(-2, 1, 10);
    // The arguments are, in order: id, relation, document kind, state, contact, conversation
    // report, longitude, latitude, the two signatures, time of completion and remote device id.
    data.UpdateVisitReport(-1, 20, 2, 2, "Jansen", "Alles in orde", "5.1", "52.3", "c3ln", "Y3Ry",
                           DateTime::fromParts({2021, 6, 16, 14, 5, 0, 0}), 17);
    auto r = data.LoadVisitReport(-1);
    EXPECT_EQ(r->field("vrs_relation").asInteger(), 20);
    EXPECT_EQ(r->field("vrs_document_kind").asInteger(), 2);
    EXPECT_EQ(r->field("vrs_state").asInteger(), 2);
    EXPECT_EQ(r->field("vrs_contact").asString(), "Jansen");
    EXPECT_EQ(r->field("vrs_conversation_report").asString(), "Alles in orde");
    EXPECT_EQ(r->field("vrs_longitude").asString(), "5.1");
    EXPECT_EQ(r->field("vrs_latitude").asString(), "52.3");
    EXPECT_EQ(r->field("vrs_signcustomer").asString(), "c3ln");
    EXPECT_EQ(r->field("vrs_signcontroller").asString(), "Y3Ry");
    EXPECT_EQ(r->field("vrs_datetime_ready").asString(), "2021-06-16 14:05:00");
    EXPECT_EQ(r->field("vrs_remotedevice_id").asInteger(), 17);
    auto other = data.LoadVisitReport(-2);
    EXPECT_EQ(other->field("vrs_relation").asInteger(), 10);
    EXPECT_TRUE(other->field("vrs_state").isNull());

    const auto g1 = data.AddDocumentGroup(-1, 4, "Dak");
    const auto g2 = data.AddDocumentGroup(-1, 4, "Gevel");
    // The arguments are id, group kind, state, name and remark.
    data.UpdateGroup(g1, 5, 1, "Dak en goten", "Lekkage");
    auto g = data.LoadGroup(g1);
    EXPECT_EQ(g->field("dgs_group_kind").asInteger(), 5);
    EXPECT_EQ(g->field("dgs_state").asInteger(), 1);
    EXPECT_EQ(g->field("dgs_name").asString(), "Dak en goten");
    EXPECT_EQ(g->field("dgs_remark").asString(), "Lekkage");
    EXPECT_EQ(data.LoadGroup(g2)->field("dgs_name").asString(), "Gevel");

    data.AddAppointment(-1, -1, "Terugkomen", "Piet", DateTime::fromParts({2021, 7, 1, 9, 0, 0, 0}));
    // A date with no time of day.
    data.AddAppointment(-2, -1, "Bellen", "Kees", DateTime::fromDate(2021, 7, 2));
    // The appointment keeps its document id; only description, person and date change.
    data.UpdateAppointment(-1, "Opnieuw meten", "Marie", DateTime::fromParts({2021, 7, 3, 13, 15, 0, 0}));
    auto a = data.LoadAppointment(-1);
    EXPECT_EQ(a->field("vas_document_id").asInteger(), -1);
    EXPECT_EQ(a->field("vas_description").asString(), "Opnieuw meten");
    EXPECT_EQ(a->field("vas_person").asString(), "Marie");
    // Date and time are stored as text to the second.
    EXPECT_EQ(a->field("vas_date").asString(), "2021-07-03 13:15:00");
    EXPECT_EQ(data.LoadAppointment(-2)->field("vas_person").asString(), "Kees");
}

// Each single-column update must store its text byte for byte, with no change to line ends or
// characters. It must leave every other column of its row, and the whole other row, unchanged,
// including the state and the completion time.
TEST_F(ReportData, AnInputOfTheEditorWritesOnlyItsOwnColumnAsGiven)
{
    // Every byte as given: a no-break space, a line separator, CR LF, a lone CR and an emoji.
    const std::string text = "a\xC2\xA0"
                             "b\xE2\x80\xA8"
                             "c\r\nd\re\xF0\x9F\x98\x80";
    struct Case {
        const char* column;
        std::function<void(TdmData&, std::int64_t)> write;
    };
    const Case cases[] = {
        {"vrs_contact", [&](TdmData& d, std::int64_t id) { d.UpdateVisitReportContact(id, text); }},
        {"vrs_conversation_report",
         [&](TdmData& d, std::int64_t id) { d.UpdateVisitReportConversationReport(id, text); }},
        {"vrs_signcustomer", [&](TdmData& d, std::int64_t id) { d.UpdateVisitReportSignCustomer(id, text); }},
        {"vrs_signcontroller",
         [&](TdmData& d, std::int64_t id) { d.UpdateVisitReportSignController(id, text); }},
    };
    // Rows are compared in id order, -2 before -1, so that before and after line up.
    const std::string everyColumn = "select * from tbl_visitreport_sendque order by vrs_id";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Each case starts from two reports that differ only in the completion time, so a write to
        // the wrong row would show.
        fx.exec(
            "delete from tbl_visitreport_sendque; insert into tbl_visitreport_sendque (vrs_id, vrs_state, "
            "vrs_datetime_ready, vrs_contact, vrs_conversation_report, vrs_signcustomer, vrs_signcontroller, "
            "vrs_longitude) values (-1, 1, '2021-06-20 16:00:00', 'k', 'v', 's', 't', '5.1'), (-2, 1, NULL, "
            "'k', 'v', 's', 't', '5.1')");
        auto before = query(everyColumn);
        std::vector<std::string> expected;
        // The expected table is the old one with the given text in just one cell: the case's
        // column of row -1. Nulls are written as "null" so they do not compare equal to empty
        // text.
        for (; !before.eof(); before.next())
            for (const std::string& name : before.columns())
                expected.push_back(before.field(name).isNull() ? "null"
                                   : before.field("vrs_id").asInteger() == -1 && name == c.column
                                       ? text
                                       : before.field(name).asString());
        // Only report -1 is written.
        c.write(data, -1);
        auto after = query(everyColumn);
        std::vector<std::string> stored;
        for (; !after.eof(); after.next())
            for (const std::string& name : after.columns())
                stored.push_back(after.field(name).isNull() ? "null" : after.field(name).asString());
        // All columns of both rows are compared, so a stray write anywhere fails.
        EXPECT_EQ(stored, expected);
    }
}

TEST_F(ReportData, ReportsAndAppointmentsAreListedInTheChosenOrder)
{
    // Report 5 has a null state, which reads as 0.
    fx.exec("insert into tbl_visitreport_sendque (vrs_id, vrs_state) values (-1, 1), (-2, 3), (-3, 2), (5, "
            "NULL)");
    auto byState = data.LoadVisitReports("vrs_state", "desc");
    // In descending order the null state comes last.
    EXPECT_EQ(ReportDataTest::column(*byState, "vrs_state"), (Ids{3, 2, 1, 0}));
    auto byId = data.LoadVisitReports("vrs_id", "asc");
    EXPECT_EQ(ReportDataTest::column(*byId, "vrs_id"), (Ids{-3, -2, -1, 5}));
    // Column and direction are accepted in upper case.
    auto byIdUpper = data.LoadVisitReports("VRS_ID", "DESC");
    EXPECT_EQ(ReportDataTest::column(*byIdUpper, "vrs_id"), (Ids{5, -1, -2, -3}));

    data.AddAppointment(-1, -1, "a", "Bram", DateTime::fromParts({2021, 7, 1, 14, 0, 0, 0}));
    data.AddAppointment(-2, -1, "b", "Anna", DateTime::fromParts({2021, 7, 1, 9, 0, 0, 0}));
    data.AddAppointment(-3, -1, "c", "Carl", DateTime::fromParts({2020, 12, 31, 23, 0, 0, 0}));
    data.AddAppointment(-4, -2, "d", "Dirk", DateTime::fromParts({2019, 1, 1, 0, 0, 0, 0}));
    // Only appointments of report -1 are listed; -4 belongs to report -2. By date, 31 December
    // 2020 comes first, then 09:00 and 14:00 on 1 July.
    auto byDate = data.LoadVisitreportAppointments(-1, "vas_date", "asc");
    EXPECT_EQ(ReportDataTest::column(*byDate, "vas_id"), (Ids{-3, -2, -1}));
    auto byPerson = data.LoadVisitreportAppointments(-1, "vas_person", "desc");
    // By person, descending: Carl, Bram, Anna.
    EXPECT_EQ(ReportDataTest::column(*byPerson, "vas_id"), (Ids{-3, -1, -2}));
}

// A sort column must be a column of the listed table, and the direction must be exactly asc or
// desc. Anything else throws before a statement runs, so the appended deletes never take effect.
TEST_F(ReportData, OnlyTheTablesOwnColumnsAndAscOrDescSortALists)
{
    // Rows are present so that any delete that did run would change the counts checked at the end.
    fx.exec("insert into tbl_visitreport_sendque (vrs_id) values (-1), (-2)");
    fx.exec("insert into tbl_visitreport_appointments (vas_id, vas_document_id) values (-1, -1)");
    struct Case {
        const char* column;
        const char* direction;
    };
    const Case reportCases[] = {
        {"vrs_id; delete from tbl_visitreport_sendque", "asc"},
        {"vrs_id", "asc; delete from tbl_visitreport_sendque"},
        {"vrs_id", ""},
        {"vrs_id", "ascending"},
        {"vas_id", "asc"}, // an appointment column
        {"", "asc"},
        {"(select 1)", "asc"},
    };
    for (const Case& c : reportCases) {
        SCOPED_TRACE(std::string(c.column) + " / " + c.direction);
        // Each bad argument is rejected with platform::Error.
        EXPECT_THROW(data.LoadVisitReports(c.column, c.direction), platform::Error);
    }
    const Case appointmentCases[] = {
        {"vrs_id", "asc"}, // a report column
        {"vas_date", "desc, (select 1)"},
        {"vas_date\"", "asc"},
    };
    for (const Case& c : appointmentCases) {
        SCOPED_TRACE(std::string(c.column) + " / " + c.direction);
        EXPECT_THROW(data.LoadVisitreportAppointments(-1, c.column, c.direction), platform::Error);
    }
    // The counts prove that no appended statement was executed.
    EXPECT_EQ(scalar("select count(*) from tbl_visitreport_sendque"), 2);
    EXPECT_EQ(scalar("select count(*) from tbl_visitreport_appointments"), 1);
}

// ---- Default groups ----

namespace {

// On 5 March 2020, group kinds 11, 12 and 13 of document kind 1 are valid. Kind 13 starts today
// with a bare date. Kind 14 has ended, 15 starts tomorrow, 16 has no start, and 21 belongs to
// document kind 2. Their fourth arguments (3, 1, 2) set the listed order.
struct DefaultGroups : ReportData {
    void SetUp() override
    {
        setNow(2020, 3, 5);
        master.documentKind(1, "Inspectie", "2020-01-01");
        master.groupKind(11, 1, "Gevel", 3, 100, "2020-01-01");
        master.groupKind(12, 1, "Dak", 1, 101, "2020-01-01", "2020-12-31");
        master.groupKind(13, 1, "Kelder", 2, 102, "2020-03-05");
        master.groupKind(14, 1, "Verlopen", 0, 103, "2019-01-01", "2020-03-01");
        master.groupKind(15, 1, "Nog niet", 0, 104, "2020-03-06");
        master.groupKind(16, 1, "Zonder begin", 0, 105, std::nullopt);
        master.groupKind(21, 2, "Ander document", 0, 106, "2020-01-01");
        // Report -1 has document kind 1 and no groups yet.
        data.AddVisitReport(-1, 1, 500);
    }
};

} // namespace

TEST_F(DefaultGroups, AReportWithoutGroupsGetsOnePerValidGroupKindInIndexOrder)
{
    // The first load of a report without groups stores one group per valid kind.
    auto groups = data.LoadVisitreportGroups(-1);
    // In the order of each kind's fourth argument: 12 (1), 13 (2), 11 (3).
    EXPECT_EQ(column(*groups, "dgk_id"), (Ids{12, 13, 11}));
    EXPECT_EQ(ids("tbl_document_groups", "dgs_id"), (Ids{-3, -2, -1}));
    for (groups->first(); !groups->eof(); groups->next()) {
        // Each new group copies its kind's name and id; its state stays null.
        EXPECT_EQ(groups->field("dgs_name").asString(), groups->field("dgk_name").asString());
        EXPECT_EQ(groups->field("dgs_group_kind").asInteger(), groups->field("dgk_id").asInteger());
        EXPECT_EQ(groups->field("dgs_document_id").asInteger(), -1);
        EXPECT_TRUE(groups->field("dgs_state").isNull());
    }

    // A second load lists the same groups and makes none.
    auto again = data.LoadVisitreportGroups(-1);
    EXPECT_EQ(column(*again, "dgs_id"), column(*groups, "dgs_id"));
    EXPECT_EQ(scalar("select count(*) from tbl_document_groups"), 3);
}

// The new ids run down from one below the smallest stored id, -5, even though that group belongs
// to another report. The positive 9 has no effect.
TEST_F(DefaultGroups, NewGroupIdsContinueBelowTheSmallestId)
{
    fx.exec("insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind) values (-5, -7, 11), "
            "(9, 8, 11)");
    data.LoadVisitreportGroups(-1);
    EXPECT_EQ(ids("tbl_document_groups", "dgs_id"), (Ids{-8, -7, -6, -5, 9}));
}

TEST_F(DefaultGroups, WithoutAValidGroupKindEveryLoadIsEmptyAndStoresNothing)
{
    // Report -2 has a kind without group kinds, report -3 has a kind that is not a number, and
    // report -99 does not exist.
    data.AddVisitReport(-2, 3, 500); // a document kind without group kinds
    fx.exec("insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind) values (-3, 'abc')");
    for (const std::int64_t report : {-2, -3, -99}) {
        SCOPED_TRACE(report);
        EXPECT_TRUE(data.LoadVisitreportGroups(report)->isEmpty());
        // The repeated load must also make nothing.
        EXPECT_TRUE(data.LoadVisitreportGroups(report)->isEmpty());
    }
    EXPECT_EQ(scalar("select count(*) from tbl_document_groups"), 0);
}

// A group whose kind is not in the master data is not listed. The report then looks empty, so the
// defaults are made. The old group -1 stays stored, and new ids start below it.
TEST_F(DefaultGroups, GroupsWhoseKindsAreGoneAreNotListedSoTheDefaultsAreMadeAgain)
{
    fx.exec("insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name) values (-1, "
            "-1, 77, "
            "'Weg')");
    auto groups = data.LoadVisitreportGroups(-1);
    EXPECT_EQ(column(*groups, "dgk_id"), (Ids{12, 13, 11}));
    EXPECT_EQ(ids("tbl_document_groups", "dgs_id"), (Ids{-4, -3, -2, -1}));
    EXPECT_EQ(data.LoadGroup(-1)->field("dgs_name").asString(), "Weg");
}

TEST_F(DefaultGroups, AKindWithoutNameGivesAGroupWithEmptyName)
{
    // A null kind name is read as an empty name for the new group.
    fx.exec("update tbl_document_group_kinds set dgk_name=NULL where dgk_id=12");
    data.LoadVisitreportGroups(-1);
    EXPECT_EQ(query("select dgs_name from tbl_document_groups where dgs_group_kind=12")
                  .field("dgs_name")
                  .asString(),
              "");
}

// The defaults are stored together: if the second insert fails, the first is undone too. The error
// reaches the caller, and no transaction is left open.
TEST_F(DefaultGroups, AFailingInsertLeavesTheReportWithoutAnyDefaultGroup)
{
    // The second default group cannot be stored.
    fx.exec("create trigger refuse_second before insert on tbl_document_groups when (select count(*) from "
            "tbl_document_groups where dgs_document_id=new.dgs_document_id) > 0 "
            "begin select raise(abort, 'geweigerd'); end");
    EXPECT_THROW(data.LoadVisitreportGroups(-1), platform::DatabaseError);
    EXPECT_EQ(scalar("select count(*) from tbl_document_groups"), 0);
    EXPECT_FALSE(fx.connection->DbCon.inTransaction());

    // Without the trigger, a new load makes all three groups.
    fx.exec("drop trigger refuse_second");
    EXPECT_EQ(data.LoadVisitreportGroups(-1)->recordCount(), 3u);
}

// ---- Deletes ----

namespace {

// Report -1 with groups -1 (answers -1, -2) and -2 (answers -3, -4) and appointments -1, -2;
// report -2 with group -3 (answer -5) and appointment -3.
struct Deletes : ReportData {
    // Called again by tests that clear the tables, so it must only insert.
    void SetUp() override
    {
        fx.exec(
            "insert into tbl_visitreport_sendque (vrs_id) values (-1), (-2);"
            "insert into tbl_document_groups (dgs_id, dgs_document_id) values (-1, -1), (-2, -1), (-3, -2);"
            "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id) "
            "values"
            " (-1, -1, -1, 1), (-2, -1, -1, 2), (-3, -1, -2, 1), (-4, -1, -2, 2), (-5, -2, -3, 1);"
            "insert into tbl_visitreport_appointments (vas_id, vas_document_id) values (-1, -1), (-2, -1), "
            "(-3, -2)");
    }
    // The ids left in each of the four tables, compared as one value.
    struct Rows {
        Ids reports, groups, answers, appointments;
        bool operator==(const Rows&) const = default;
    };
    Rows rows()
    {
        return {ids("tbl_visitreport_sendque", "vrs_id"), ids("tbl_document_groups", "dgs_id"),
                ids("tbl_visitreport_elements", "ves_id"), ids("tbl_visitreport_appointments", "vas_id")};
    }
};

// Lets a failed comparison print the four id lists rather than raw bytes.
void PrintTo(const Deletes::Rows& r, std::ostream* os)
{
    auto list = [os](const char* name, const Ids& v) {
        *os << name << "{";
        for (auto i : v)
            *os << i << " ";
        *os << "} ";
    };
    list("reports", r.reports);
    list("groups", r.groups);
    list("answers", r.answers);
    list("appointments", r.appointments);
}

} // namespace

// A report delete takes its groups, their answers and its appointments. A groups delete takes the
// report's groups and their answers but keeps the report and its appointments.
// DeleteAllGroupElements(-1) removes the answers of group -1, which are -1 and -2.
TEST_F(Deletes, EachDeleteRemovesItsRowsWithTheirDependentRows)
{
    struct Case {
        const char* name;
        std::function<void(TdmData&)> run;
        Rows left;
    };
    const Case cases[] = {
        {"DeleteVisitReport", [](TdmData& d) { d.DeleteVisitReport(-1); }, {{-2}, {-3}, {-5}, {-3}}},
        {"DeleteAllDocumentGroups",
         [](TdmData& d) { d.DeleteAllDocumentGroups(-1); },
         {{-2, -1}, {-3}, {-5}, {-3, -2, -1}}},
        {"DeleteGroup",
         [](TdmData& d) { d.DeleteGroup(-2); },
         {{-2, -1}, {-3, -1}, {-5, -2, -1}, {-3, -2, -1}}},
        {"DeleteAllGroupElements",
         [](TdmData& d) { d.DeleteAllGroupElements(-1); },
         {{-2, -1}, {-3, -2, -1}, {-5, -4, -3}, {-3, -2, -1}}},
        {"DeleteAppointment",
         [](TdmData& d) { d.DeleteAppointment(-2); },
         {{-2, -1}, {-3, -2, -1}, {-5, -4, -3, -2, -1}, {-3, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.exec("delete from tbl_visitreport_sendque; delete from tbl_document_groups;"
                "delete from tbl_visitreport_elements; delete from tbl_visitreport_appointments");
        // Each case starts again from the same rows.
        SetUp();
        c.run(data);
        EXPECT_EQ(rows(), c.left);
    }
}

// Answers are found through their group, not their own document id: answer -6 names document 0 but
// sits in group -2 of report -1.
TEST_F(Deletes, AnAnswerOfTheReportsGroupsGoesEvenWhenItNamesAnotherReport)
{
    fx.exec(
        "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id) values (-6, 0, -2)");
    data.DeleteAllDocumentGroups(-1);
    EXPECT_EQ(ids("tbl_visitreport_elements", "ves_id"), (Ids{-5}));
}

TEST_F(Deletes, ANewReportThatGetsADeletedReportsIdStartsEmpty)
{
    setNow(2020, 3, 5);
    master.documentKind(1, "Inspectie", "2020-01-01");
    master.groupKind(11, 1, "Gevel", 1, 100, "2020-01-01");

    // After report -2 is deleted the smallest id is -1, so the next new report gets -2 again.
    data.DeleteVisitReport(-2);
    const auto id = GetMinColumn("tbl_visitreport_sendque", "vrs_id") - 1;
    ASSERT_EQ(id, -2);
    data.AddVisitReport(id, 1, 500);
    // The deleted report's appointment -3, group -3 and answer -5 must not come back on the new
    // report.
    EXPECT_TRUE(data.LoadVisitreportAppointments(id, "vas_id", "asc")->isEmpty());
    auto groups = data.LoadVisitreportGroups(id);
    // Only the one valid kind, 11, gives a default group.
    EXPECT_EQ(column(*groups, "dgk_id"), (Ids{11}));
    EXPECT_EQ(scalar("select count(*) from tbl_visitreport_elements where ves_document_id=-2"), 0);
}

// The triggers block row deletes of reports and groups. Each delete throws, and all four tables,
// answers and appointments included, keep every row, so the deletes of dependent rows are undone
// as well.
TEST_F(Deletes, AFailingDeleteKeepsEveryRow)
{
    const Rows before = rows();
    fx.exec("create trigger keep_reports before delete on tbl_visitreport_sendque begin select raise(abort, "
            "'vast'); "
            "end;"
            "create trigger keep_groups before delete on tbl_document_groups begin select raise(abort, "
            "'vast'); end");
    EXPECT_THROW(data.DeleteVisitReport(-1), platform::DatabaseError);
    EXPECT_THROW(data.DeleteAllDocumentGroups(-1), platform::DatabaseError);
    EXPECT_THROW(data.DeleteGroup(-1), platform::DatabaseError);
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(fx.connection->DbCon.inTransaction());
}

// ChangeDocumentKind deletes the report's groups and their answers and runs the given store step
// in one transaction. If the store step throws, the error reaches the caller, and the groups, the
// answers and the stored kind are all restored. Appointments stay in both cases.
TEST_F(Deletes, AChangeOfDocumentKindDeletesTheGroupsAndStoresTheRowTogether)
{
    struct Case {
        const char* name;
        bool storeFails;
        Rows left;
        std::int64_t kind; // the report row's document kind afterwards
    };
    const Case cases[] = {
        {.name = "stored", .storeFails = false, .left = {{-2, -1}, {-3}, {-5}, {-3, -2, -1}}, .kind = 9},
        {.name = "store fails",
         .storeFails = true,
         .left = {{-2, -1}, {-3, -2, -1}, {-5, -4, -3, -2, -1}, {-3, -2, -1}},
         .kind = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.exec("delete from tbl_visitreport_sendque; delete from tbl_document_groups;"
                "delete from tbl_visitreport_elements; delete from tbl_visitreport_appointments");
        SetUp();
        auto change = [&] {
            data.ChangeDocumentKind(-1, [&] {
                // The store step writes the new document kind, 9, before it may throw.
                fx.exec("update tbl_visitreport_sendque set vrs_document_kind=9 where vrs_id=-1");
                if (c.storeFails)
                    throw platform::DatabaseError("schijf vol");
            });
        };
        if (c.storeFails)
            EXPECT_THROW(change(), platform::DatabaseError);
        else
            EXPECT_NO_THROW(change());
        EXPECT_EQ(rows(), c.left);
        EXPECT_EQ(
            scalar("select coalesce(vrs_document_kind, 0) from tbl_visitreport_sendque where vrs_id=-1"),
            c.kind);
        EXPECT_FALSE(fx.connection->DbCon.inTransaction());
    }
}
