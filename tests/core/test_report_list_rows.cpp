// The rows of the main screen's report list: texts, hidden elements and heights per layout and
// home-screen switches, the relation lookup, search texts, the full build and the update of one row.
#include "core/language/dm_Language.h"
#include "core/platform/DateTime.h"
#include "core/platform/Errors.h"
#include "core/screens/VisitReportRows.h"
#include "support/GlobalScope.h"
#include "support/ReportDataFixture.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

using platform::Null;
using platform::Value;
using testing::HasSubstr;
using testing::StartsWith;
using testing_support::GlobalScope;
using testing_support::LanguageScope;
using testing_support::ReportDataTest;
using E = TVisitReportElement;
using Ids = std::vector<std::int64_t>;

namespace {

// Builds report list rows from a seeded test database and checks them. The fixture seeds relation
// kinds, document kinds and one project, and tests insert send-queue reports and employees.
// TVisitReportRows, given the data, a phone flag and home-screen switches or the profile's
// settings, fills TVisitReportView rows through BuildAll or refreshes one row through UpdateItem.
// Each row carries a Tag, per-element texts and visibility, a height, a background colour and the
// search text DetailText. BuildAll reports progress, leaves out reports it cannot build and raises
// the first such error afterwards. kAllElements lists the ten elements whose visibility is
// compared.
constexpr E kAllElements[] = {E::number,           E::documentnumber, E::startdate, E::document,
                              E::finishdate,       E::relationnumber, E::week,      E::relation,
                              E::laydocfinishdate, E::layrelnumbweek};

// The defaults point at project 100 and document kind 7, seeded in SetUp, with state 1, both
// dates, a week and no work order. A case therefore names only the fields it changes.
struct Report {
    std::int64_t id;
    std::int64_t relation = 100;
    std::int64_t documentKind = 7;
    int state = 1;
    std::optional<std::string> plan = "2021-06-14 09:15:00";
    std::optional<std::string> ready = "2021-06-20 16:00:00";
    std::optional<std::int64_t> week = 202124;
    std::optional<std::string> workorder = std::nullopt;
};

struct ReportRows : ReportDataTest {
    LanguageScope noLanguage{nullptr}; // no language list: the texts stay Dutch
    // Points the global dmData at this fixture's data while the test runs.
    GlobalScope<TdmData> dataScope{dmData, &data};
    std::string previousDateFormat;

    void SetUp() override
    {
        // The short date format is saved and set to dd/mm/yyyy, so the expected date texts do not
        // depend on the machine. TearDown restores the saved format.
        previousDateFormat = platform::formatSettings().shortDateFormat;
        platform::formatSettings().shortDateFormat = "dd/mm/yyyy";

        // The kind names become prefixes of the relation-number text and appear in the search
        // text. For example, kind 1 with relation 100 gives "Project: P-100".
        master.relationKind(1, "Project");
        master.relationKind(11, "Debiteur");
        master.relationKind(13, "Medewerker");
        master.relationKind(23, "Prospect");
        master.documentKind(7, "Onderhoud", "2020-01-01");
        master.documentKind(8, "Controle", "2020-01-01");
        master.relation(1, 100, "P-100", "Bouwproject");
    }

    void TearDown() override { platform::formatSettings().shortDateFormat = previousDateFormat; }

    // nullopt is stored as SQL NULL, which is how a missing date, week or work order reaches the
    // rows.
    static Value text(const std::optional<std::string>& s) { return s ? Value(*s) : Value(Null{}); }

    void add(const Report& r)
    {
        platform::Query q(
            fx.connection->DbCon,
            "insert into tbl_visitreport_sendque (vrs_id, vrs_relation, vrs_document_kind, vrs_state, "
            "vrs_plan_date, vrs_datetime_ready, vrs_week, vrs_workorder_id) "
            "values (:id, :rel, :dk, :st, :plan, :ready, :week, :wo)");
        // The id becomes vrs_id, which the built row carries as its Tag.
        q.param("id", Value(r.id))
            .param("rel", Value(r.relation))
            .param("dk", Value(r.documentKind))
            .param("st", r.state)
            .param("plan", text(r.plan))
            .param("ready", text(r.ready))
            .param("week", r.week ? Value(*r.week) : Value(Null{}))
            .param("wo", text(r.workorder));
        q.execute();
    }

    void employee(int relId, const std::string& number, const std::optional<std::string>& first,
                  const std::optional<std::string>& prefix, const std::string& last,
                  const std::optional<std::string>& searchname)
    {
        // The kind is fixed at 13 in the insert. The first name, prefix and search name may be
        // NULL, and the name texts then keep blanks for them.
        platform::Query q(
            fx.connection->DbCon,
            "insert into tbl_employees (rel_id, rel_kind_id, cn_more_id, cn_firstname, "
            "pe_voorvoegsels, cn_lastname, cn_searchname) values (:id, 13, :nr, :fn, :pre, :ln, :sn)");
        q.param("id", relId)
            .param("nr", number)
            .param("fn", text(first))
            .param("pre", text(prefix))
            .param("ln", last)
            .param("sn", text(searchname));
        q.execute();
    }

    // Orders by vrs_id ascending unless a case chooses otherwise, so the rows come back in id
    // order.
    std::vector<TVisitReportView> build(TVisitReportRows& rows, const std::string& order = "vrs_id",
                                        const std::string& dir = "asc")
    {
        std::vector<TVisitReportView> out;
        rows.BuildAll(order, dir, out);
        return out;
    }

    // Each call builds with a new TVisitReportRows, so the phone flag and switches apply to that
    // build only.
    std::vector<TVisitReportView> build(bool phone, const THomeScreenSwitches& sw = {})
    {
        TVisitReportRows rows(data, phone, sw);
        return build(rows);
    }

    // The rows' build error, or empty text when the build raised none.
    std::string buildError(TVisitReportRows& rows, std::vector<TVisitReportView>& out)
    {
        try {
            rows.BuildAll("vrs_id", "asc", out);
        } catch (const platform::Error& e) {
            return e.what();
        }
        return {};
    }

    // tags reduces rows to their Tags in list order, so the order and membership of a build can be
    // compared in one step.
    static Ids tags(const std::vector<TVisitReportView>& rows)
    {
        Ids out;
        for (const auto& r : rows)
            out.push_back(r.Tag);
        return out;
    }
};

// Switch sets with every home-screen switch on or off, for cases that need no mixed setting.
const THomeScreenSwitches kAllOn{
    .relation = true, .week = true, .finishdate = true, .document = true, .relationnumber = true};
const THomeScreenSwitches kAllOff{
    .relation = false, .week = false, .finishdate = false, .document = false, .relationnumber = false};

} // namespace

// Height is 24 × (lines + 1), never below 48. Phone all on has 7 lines, giving 192. Tablet all off
// has 0 lines, which gives 24 and is raised to 48. On a phone the relation takes two lines and
// every other switch one, on top of a base line, so all off gives 1 line.
TEST_F(ReportRows, LinesHeightAndHiddenElementsFollowLayoutAndHomeScreenSwitches)
{
    add({.id = 1});
    struct Case {
        const char* name;
        bool phone;
        THomeScreenSwitches sw;
        int lines;
        int height;
        std::set<E> hidden;
    };
    // On a tablet, finish date and document share the line laydocfinishdate, relation number and
    // week share layrelnumbweek, and the relation has its own line. A shared line is hidden when
    // both of its elements are off. When only one is off, that element alone is hidden.
    const Case cases[] = {
        {.name = "phone all on", .phone = true, .sw = kAllOn, .lines = 7, .height = 192, .hidden = {}},
        {.name = "phone all off",
         .phone = true,
         .sw = kAllOff,
         .lines = 1,
         .height = 48,
         .hidden = {E::finishdate, E::document, E::relation, E::relationnumber, E::week}},
        {.name = "phone relation",
         .phone = true,
         .sw = {.relation = true,
                .week = false,
                .finishdate = false,
                .document = false,
                .relationnumber = false},
         .lines = 3,
         .height = 96,
         .hidden = {E::finishdate, E::document, E::relationnumber, E::week}},
        {.name = "phone finishdate",
         .phone = true,
         .sw = {.relation = false,
                .week = false,
                .finishdate = true,
                .document = false,
                .relationnumber = false},
         .lines = 2,
         .height = 72,
         .hidden = {E::document, E::relation, E::relationnumber, E::week}},
        {.name = "phone document and week",
         .phone = true,
         .sw = {.relation = false,
                .week = true,
                .finishdate = false,
                .document = true,
                .relationnumber = false},
         .lines = 3,
         .height = 96,
         .hidden = {E::finishdate, E::relation, E::relationnumber}},
        {.name = "phone relationnumber",
         .phone = true,
         .sw = {.relation = false,
                .week = false,
                .finishdate = false,
                .document = false,
                .relationnumber = true},
         .lines = 2,
         .height = 72,
         .hidden = {E::finishdate, E::document, E::relation, E::week}},
        {.name = "tablet all on", .phone = false, .sw = kAllOn, .lines = 3, .height = 96, .hidden = {}},
        {.name = "tablet all off",
         .phone = false,
         .sw = kAllOff,
         .lines = 0,
         .height = 48,
         .hidden = {E::laydocfinishdate, E::relation, E::layrelnumbweek}},
        {.name = "tablet finishdate",
         .phone = false,
         .sw = {.relation = false,
                .week = false,
                .finishdate = true,
                .document = false,
                .relationnumber = false},
         .lines = 1,
         .height = 48,
         .hidden = {E::document, E::relation, E::layrelnumbweek}},
        {.name = "tablet document",
         .phone = false,
         .sw = {.relation = false,
                .week = false,
                .finishdate = false,
                .document = true,
                .relationnumber = false},
         .lines = 1,
         .height = 48,
         .hidden = {E::finishdate, E::relation, E::layrelnumbweek}},
        {.name = "tablet week",
         .phone = false,
         .sw = {.relation = false,
                .week = true,
                .finishdate = false,
                .document = false,
                .relationnumber = false},
         .lines = 1,
         .height = 48,
         .hidden = {E::laydocfinishdate, E::relation, E::relationnumber}},
        {.name = "tablet relation and relationnumber",
         .phone = false,
         .sw = {.relation = true,
                .week = false,
                .finishdate = false,
                .document = false,
                .relationnumber = true},
         .lines = 2,
         .height = 72,
         .hidden = {E::laydocfinishdate, E::week}},
        {.name = "tablet finishdate, document and relation",
         .phone = false,
         .sw =
             {.relation = true, .week = false, .finishdate = true, .document = true, .relationnumber = false},
         .lines = 2,
         .height = 72,
         .hidden = {E::layrelnumbweek}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVisitReportRows rows(data, c.phone, c.sw);
        const auto built = build(rows);
        ASSERT_EQ(built.size(), 1u);
        const TVisitReportView& row = built[0];
        EXPECT_EQ(row.Height, c.height);
        // The style is chosen by device kind only, not by the switches.
        EXPECT_EQ(row.StyleLookup, c.phone ? "customitemvrphone" : "customitemvr");
        // Every element's visibility is compared with the hidden set, and ElementName names the
        // element in a failure.
        for (E e : kAllElements)
            EXPECT_EQ(row.Visible(e), c.hidden.count(e) == 0) << ElementName(e);

        // A switched element that is shown (itself and, on a tablet, its line) has its text; any other
        // has none.
        struct Shown {
            E element;
            E line;
            std::string text;
        };
        // Phone dates carry the "Einde: " prefix while tablet dates are bare. The other texts are
        // the same on both.
        const Shown shown[] = {
            {E::finishdate, E::laydocfinishdate, c.phone ? "Einde: 20/06/2021" : "20/06/2021"},
            {E::document, E::laydocfinishdate, "Onderhoud"},
            {E::relation, E::relation, "Bouwproject"},
            {E::relationnumber, E::layrelnumbweek, "Project: P-100"},
            {E::week, E::layrelnumbweek, "Week: 202124"},
        };
        for (const Shown& s : shown) {
            // On a tablet an element whose line is hidden counts as not shown even when its own
            // flag is visible. In the "tablet week" case the document stays visible inside the
            // hidden laydocfinishdate, so its text must be empty.
            const bool visible = row.Visible(s.element) && (c.phone || row.Visible(s.line));
            EXPECT_EQ(row.Text(s.element), visible ? s.text : "") << ElementName(s.element);
        }

        // The same row filled directly gives the line count.
        auto report = data.LoadVisitReport(1);
        // After BuildAll the lookup for relation 100 is found. It and kind 7's lookup then let
        // CreateVisitReportItem fill a new view.
        const platform::Query* relation = rows.FindRelation(100);
        ASSERT_NE(relation, nullptr);
        TVisitReportView direct;
        // CreateVisitReportItem returns the line count that the height formula uses. For example,
        // 7 lines on a phone with all switches on matches the height 192 above.
        EXPECT_EQ(rows.CreateVisitReportItem(direct, *report, relation, rows.FindDocumentKind(7)), c.lines);
    }
}

// With every switch on, a tablet shows the start and finish dates bare, while the week and
// relation number keep their prefixes.
TEST_F(ReportRows, TabletRowsShowBareDatesAndTheWeek)
{
    add({.id = 1});
    const auto built = build(false, kAllOn);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].Text(E::startdate), "14/06/2021");
    EXPECT_EQ(built[0].Text(E::finishdate), "20/06/2021");
    EXPECT_EQ(built[0].Text(E::week), "Week: 202124");
    EXPECT_EQ(built[0].Text(E::relationnumber), "Project: P-100");
}

TEST_F(ReportRows, TheHomeScreenSettingsOfTheProfileChooseTheSwitches)
{
    add({.id = 1});
    // Settings 1 and 7 disabled and setting 8 deleted leave three switches off. The rows read the
    // switches from these settings when none are passed.
    fx.exec("update tbl_homescreen_settings set enabled=0 where id in (1, 7)");
    fx.exec("delete from tbl_homescreen_settings where id=8"); // a missing setting is off
    TVisitReportRows rows(data, true);
    EXPECT_FALSE(rows.Switches().relation);
    EXPECT_TRUE(rows.Switches().week);
    EXPECT_TRUE(rows.Switches().finishdate);
    EXPECT_FALSE(rows.Switches().document);
    EXPECT_FALSE(rows.Switches().relationnumber);
    const auto built = build(rows);
    ASSERT_EQ(built.size(), 1u);
    // A phone then has the base line plus the finish-date and week lines: 3 lines, so 3 × 24 + 24
    // = 96.
    EXPECT_EQ(built[0].Height, 3 * 24 + 24);
    EXPECT_FALSE(built[0].Visible(E::relation));
    EXPECT_FALSE(built[0].Visible(E::document));
    EXPECT_FALSE(built[0].Visible(E::relationnumber));
    EXPECT_TRUE(built[0].Visible(E::finishdate));
    EXPECT_TRUE(built[0].Visible(E::week));
}

// The number shows a negative id in parentheses, and a NULL work order shows "Bon: N.V.T.". A
// phone prefixes the start date with "Begin: ". The numbers are the same on phone and tablet.
TEST_F(ReportRows, NumberWorkOrderAndStartDate)
{
    struct Case {
        std::int64_t id;
        std::optional<std::string> workorder;
        const char* number;
        const char* documentnumber;
    };
    const Case cases[] = {
        {5, std::nullopt, "Nummer: 5", "Bon: N.V.T."},
        {-3, "WO-77", "Nummer: (3)", "Bon: WO-77"},
        {0, "12", "Nummer: 0", "Bon: 12"},
    };
    for (const Case& c : cases)
        add({.id = c.id, .workorder = c.workorder});
    for (const bool phone : {true, false}) {
        SCOPED_TRACE(phone ? "phone" : "tablet");
        const auto built = build(phone);
        ASSERT_EQ(built.size(), 3u);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            // Rows are found by Tag, so these checks do not depend on the build order.
            const auto it =
                std::find_if(built.begin(), built.end(), [&](const auto& r) { return r.Tag == c.id; });
            ASSERT_NE(it, built.end());
            EXPECT_EQ(it->Text(E::number), c.number);
            EXPECT_EQ(it->Text(E::documentnumber), c.documentnumber);
            EXPECT_EQ(it->Text(E::startdate), phone ? "Begin: 14/06/2021" : "14/06/2021");
        }
    }
}

// Each relation kind fills the name and the "Kind: number" text from its own table. An employee's
// name is first name, prefix and last name, and keeps a double blank when the prefix is NULL.
TEST_F(ReportRows, RelationNameAndSearchTextPerRelationKind)
{
    master.relation(11, 200, "D-200", "Debiteur BV");
    master.relation(23, 300, "PR-300", "Prospect NV");
    employee(400, "E-400", "Jan", "van", "Dijk", "jdijk");
    employee(401, "E-401", "Piet", std::nullopt, "Jansen", std::nullopt);
    struct Case {
        Report report;
        const char* relation;
        const char* relationnumber;
        const char* search;
    };
    // DetailText joins, with single blanks, the relation number, name, document name, the id as in
    // the number text, the week, the kind name and the work order. A NULL week or work order
    // leaves an empty field, hence "3  Prospect" and the trailing blank. For an employee the name
    // fields are first name, search name, last name and prefix.
    const Case cases[] = {
        {{.id = 1, .relation = 100, .workorder = "WO-1"},
         "Bouwproject",
         "Project: P-100",
         "P-100 Bouwproject Onderhoud 1 202124 Project WO-1"},
        {{.id = -2, .relation = 200, .documentKind = 8},
         "Debiteur BV",
         "Debiteur: D-200",
         "D-200 Debiteur BV Controle (2) 202124 Debiteur "},
        {{.id = 3, .relation = 300, .week = std::nullopt, .workorder = "9"},
         "Prospect NV",
         "Prospect: PR-300",
         "PR-300 Prospect NV Onderhoud 3  Prospect 9"},
        {{.id = -3, .relation = 400, .workorder = "WO-3"},
         "Jan van Dijk",
         "Medewerker: E-400",
         "E-400 Jan jdijk Dijk van Onderhoud (3) 202124 Medewerker WO-3"},
        {{.id = 4, .relation = 401, .week = std::nullopt},
         "Piet  Jansen",
         "Medewerker: E-401",
         "E-401 Piet  Jansen  Onderhoud 4  Medewerker "},
    };
    for (const Case& c : cases)
        add(c.report);
    const auto built = build(true);
    ASSERT_EQ(built.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report.id);
        const auto it =
            std::find_if(built.begin(), built.end(), [&](const auto& r) { return r.Tag == c.report.id; });
        ASSERT_NE(it, built.end());
        EXPECT_EQ(it->Text(E::relation), c.relation);
        EXPECT_EQ(it->Text(E::relationnumber), c.relationnumber);
        EXPECT_EQ(it->DetailText, c.search);
    }
}

// Statuses 1, 2 and 3 each have their own colour. The other codes, 0, 4, -1 and 99, all get
// 0xFFFFFFFF.
TEST_F(ReportRows, StatusColours)
{
    const std::pair<int, std::uint32_t> cases[] = {
        {1, 0xFFFFA500}, {2, 0xFF9ACD32},  {3, 0xFFFF0000},  {0, 0xFFFFFFFF},
        {4, 0xFFFFFFFF}, {-1, 0xFFFFFFFF}, {99, 0xFFFFFFFF},
    };
    for (const auto& [status, colour] : cases) {
        SCOPED_TRACE(status);
        EXPECT_EQ(StatusColor(status), colour);
        TVisitReportView row;
        // The status is set to 2 first, so the expected colour must replace an earlier colour, not
        // only the view's starting one.
        row.setStatus(2);
        row.setStatus(status);
        EXPECT_EQ(row.Status(), status);
        EXPECT_EQ(row.BackgroundColor(), colour);
        // Ids of 1000 + status let the build loop below recover each row's status as Tag - 1000.
        add({.id = 1000 + status, .state = status});
    }
    for (const auto& row : build(false))
        EXPECT_EQ(row.BackgroundColor(), StatusColor(static_cast<int>(row.Tag - 1000))) << row.Tag;
}

// By plan date the order is 2 (06-01), -3 (06-02) and 7 (06-03). The last case shows that the
// column and direction are matched without regard to case.
TEST_F(ReportRows, RowsFollowTheChosenOrderAndReportProgress)
{
    add({.id = -3, .plan = "2021-06-02 08:00:00"});
    add({.id = 2, .plan = "2021-06-01 08:00:00"});
    add({.id = 7, .plan = "2021-06-03 08:00:00"});
    struct Case {
        const char* order;
        const char* dir;
        Ids expected;
    };
    const Case cases[] = {
        {"vrs_id", "asc", {-3, 2, 7}},
        {"vrs_id", "desc", {7, 2, -3}},
        {"vrs_plan_date", "asc", {2, -3, 7}},
        {"VRS_PLAN_DATE", "DESC", {7, -3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + c.dir);
        TVisitReportRows rows(data, true);
        EXPECT_EQ(tags(build(rows, c.order, c.dir)), c.expected);
    }

    struct Step {
        std::string message;
        int done, total;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> steps;
    TVisitReportRows rows(data, false);
    std::vector<TVisitReportView> out;
    // The callback runs once per report with "Verslag: " and the id's magnitude without
    // parentheses, so -3 gives "Verslag: 3". done runs from 1 to total.
    rows.BuildAll("vrs_id", "asc", out, [&](const std::string& m, int done, int total) {
        steps.push_back({m, done, total});
    });
    EXPECT_EQ(out.size(), 3u);
    const std::vector<Step> expected = {{"Verslag: 3", 1, 3}, {"Verslag: 2", 2, 3}, {"Verslag: 7", 3, 3}};
    EXPECT_EQ(steps, expected);
}

// An empty table builds without raising, yields no rows and never calls the progress callback.
TEST_F(ReportRows, AnEmptyTableGivesNoRows)
{
    TVisitReportRows rows(data, true);
    std::vector<TVisitReportView> out;
    int calls = 0;
    EXPECT_NO_THROW(rows.BuildAll("vrs_id", "asc", out, [&](const std::string&, int, int) { ++calls; }));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(calls, 0);
}

// A report with an unreadable date is left out, but BuildAll goes on. It reports progress for all
// three reports and raises only afterwards, with text starting "Error creating documentview ".
TEST_F(ReportRows, AReportWhoseRowCannotBeBuiltIsLeftOutAndTheOthersAreBuilt)
{
    struct Case {
        const char* name;
        Report broken;
    };
    const Case cases[] = {
        {"unreadable plan date", {.id = 2, .plan = "garbage"}},
        {"unreadable ready date", {.id = 2, .ready = "20-06-2021"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied before each case, so both cases see exactly reports 1, 2 and 3.
        fx.exec("delete from tbl_visitreport_sendque");
        add({.id = 1});
        add(c.broken);
        add({.id = 3});
        TVisitReportRows rows(data, true);
        std::vector<TVisitReportView> out;
        std::vector<int> done;
        std::string error;
        try {
            rows.BuildAll("vrs_id", "asc", out, [&](const std::string&, int d, int) { done.push_back(d); });
        } catch (const platform::Error& e) {
            error = e.what();
        }
        EXPECT_THAT(error, StartsWith("Error creating documentview "));
        EXPECT_EQ(tags(out), (Ids{1, 3}));
        EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
        // The rows built after a failure still resolve their relation, so a failure leaves the
        // lookups of later rows intact.
        for (const auto& row : out)
            EXPECT_EQ(row.Text(E::relation), "Bouwproject");
    }
}

// Of two failing reports only the first one's error is raised. Its text holds "901" from report
// 1's date and not "903". Only report 2 is built.
TEST_F(ReportRows, OfSeveralFailingReportsTheFirstIsReported)
{
    add({.id = 1, .plan = "garbage-901"});
    add({.id = 2});
    add({.id = 3, .plan = "garbage-903"});
    TVisitReportRows rows(data, false);
    std::vector<TVisitReportView> out;
    const std::string error = buildError(rows, out);
    EXPECT_THAT(error, StartsWith("Error creating documentview "));
    EXPECT_THAT(error, HasSubstr("901"));
    EXPECT_THAT(error, testing::Not(HasSubstr("903")));
    EXPECT_EQ(tags(out), (Ids{2}));
}

TEST_F(ReportRows, AReportWhoseRelationOrDocumentKindIsGoneIsListedMarkedAndNamed)
{
    // Report -3 has neither its relation nor its kind, -2 lacks only its relation, 1 is whole, and
    // 4 lacks only its kind.
    add({.id = -3, .relation = 2001, .documentKind = 55});
    add({.id = -2, .relation = 2001});
    add({.id = 1});
    add({.id = 4, .documentKind = 56, .workorder = "WO-4"});
    TVisitReportRows rows(data, true, kAllOn);
    std::vector<TVisitReportView> out;
    EXPECT_EQ(buildError(rows, out), "");
    ASSERT_EQ(tags(out), (Ids{-3, -2, 1, 4}));
    // Each report under its own number, with what is not found instead of the missing names.
    const TVisitReportView& gone = out[1];
    // The number keeps its usual form, "(2)". The relation-number text uses the generic "Relatie:
    // " with the stored id. The search text starts with that id and carries no kind name.
    EXPECT_EQ(gone.Text(E::number), "Nummer: (2)");
    EXPECT_EQ(gone.Text(E::relation), "Relatie niet gevonden");
    EXPECT_EQ(gone.Text(E::relationnumber), "Relatie: 2001");
    EXPECT_EQ(gone.Text(E::document), "Onderhoud");
    EXPECT_EQ(gone.Height, out[2].Height);
    EXPECT_EQ(gone.DetailText, "2001 Relatie niet gevonden Onderhoud (2) 202124 ");
    EXPECT_EQ(out[0].Text(E::document), "Documenttype niet gevonden");
    EXPECT_EQ(out[0].DetailText, "2001 Relatie niet gevonden Documenttype niet gevonden (3) 202124 ");
    EXPECT_EQ(out[3].Text(E::relation), "Bouwproject");
    EXPECT_EQ(out[3].Text(E::document), "Documenttype niet gevonden");
    EXPECT_EQ(out[3].DetailText, "P-100 Bouwproject Documenttype niet gevonden 4 202124 Project WO-4");
    // Every such report is named by its id, in the list's order.
    EXPECT_EQ(rows.NotFoundMessage(), "Bezoekverslag (3): Relatie niet gevonden (2001)\n"
                                      "Bezoekverslag (3): Documenttype niet gevonden (55)\n"
                                      "Bezoekverslag (2): Relatie niet gevonden (2001)\n"
                                      "Bezoekverslag 4: Documenttype niet gevonden (56)");

    // The marker shows also where the home-screen switches hide the relation; it takes its lines.
    struct Case {
        const char* name;
        bool phone;
        THomeScreenSwitches switches;
        int height, heightWithRelation;
    };
    // A missing relation is shown even when switched off and counts its lines. On a phone with all
    // off that gives 1 + 2 = 3 lines, 96 instead of 48. On a tablet its one line gives 24 × 2 =
    // 48, the same as the minimum.
    const Case cases[] = {
        {"phone, every switch on", true, kAllOn, 192, 192},
        {"phone, every switch off", true, kAllOff, 96, 48},
        {"tablet, every switch on", false, kAllOn, 96, 96},
        {"tablet, every switch off", false, kAllOff, 48, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVisitReportRows layout(data, c.phone, c.switches);
        const auto built = build(layout);
        ASSERT_EQ(built.size(), 4u);
        EXPECT_TRUE(built[1].Visible(E::relation));
        EXPECT_EQ(built[1].Text(E::relation), "Relatie niet gevonden");
        EXPECT_EQ(built[1].Height, c.height);
        EXPECT_EQ(built[2].Visible(E::relation), c.switches.relation);
        EXPECT_EQ(built[2].Height, c.heightWithRelation);
    }

    // A build where every relation and kind is found names nothing.
    fx.exec("delete from tbl_visitreport_sendque where vrs_id <> 1");
    // A new rows object builds only report 1, whose relation and kind are both found, so its
    // message stays empty.
    TVisitReportRows found(data, true);
    build(found);
    EXPECT_EQ(found.NotFoundMessage(), "");
}

TEST_F(ReportRows, ARelationIdInSeveralTablesIsTakenFromTheFirstOfProjectsDebtorsEmployeesProspects)
{
    struct Case {
        std::set<int> kinds; // the relation tables that hold id 50
        const char* relation;
        const char* relationnumber;
    };
    // The kinds of each case name the tables that hold relation 50. The employee row has no
    // prefix, so its name keeps a double blank.
    const Case cases[] = {
        {{1, 11, 13, 23}, "Naam 1", "Project: N-1"},
        {{11, 13, 23}, "Naam 11", "Debiteur: N-11"},
        {{13, 23}, "Voornaam  Naam 13", "Medewerker: N-13"},
        {{23}, "Naam 23", "Prospect: N-23"},
    };
    add({.id = 1, .relation = 50});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        // Relation 50 is cleared from all four tables before each case, so only that case's tables
        // hold it.
        for (const char* table : {"tbl_projects", "tbl_debtors", "tbl_employees", "tbl_prospects"})
            fx.exec(std::string("delete from ") + table + " where rel_id=50");
        for (int kind : c.kinds)
            if (kind == 13)
                employee(50, "N-13", "Voornaam", std::nullopt, "Naam 13", std::nullopt);
            else
                master.relation(kind, 50, "N-" + std::to_string(kind), "Naam " + std::to_string(kind));
        const auto built = build(true);
        ASSERT_EQ(built.size(), 1u);
        EXPECT_EQ(built[0].Text(E::relation), c.relation);
        EXPECT_EQ(built[0].Text(E::relationnumber), c.relationnumber);
    }
}

// UpdateItem rereads the report from the database and rewrites the relation texts, colour,
// document, finish date and search text. It keeps the height, Tag, other texts and every
// visibility from the build.
TEST_F(ReportRows, UpdateItemRewritesTheChangingPartsOfARowFromTheDatabase)
{
    master.relation(11, 200, "D-200", "Debiteur BV");
    employee(400, "E-400", "Jan", "van", "Dijk", "jdijk");
    add({.id = -3, .state = 1, .workorder = "WO-3"});
    add({.id = 4, .relation = 200, .state = 2});

    struct Case {
        const char* name;
        bool phone;
        const char* update;
        const char* relation;
        const char* relationnumber;
        std::uint32_t colour;
        const char* document;
        const char* finishdate;
        const char* search;
    };
    // In the first case the plan date and work order also change, yet the start date and "Bon:"
    // texts stay as built, while the search text shows WO-9. In the last case the state is
    // unchanged, so the colour stays that of state 1.
    const Case cases[] = {
        {"phone, to an employee", true,
         "update tbl_visitreport_sendque set vrs_state=3, vrs_relation=400, vrs_document_kind=8, "
         "vrs_datetime_ready='2021-07-01 12:00:00', vrs_week=202130, vrs_plan_date='2021-07-01 08:00:00', "
         "vrs_workorder_id='WO-9' where vrs_id=-3",
         "Jan van Dijk", "Medewerker: E-400", 0xFFFF0000, "Controle", "Einde: 01/07/2021",
         "E-400 Jan jdijk Dijk van Controle (3) 202130 Medewerker WO-9"},
        {"tablet, to a debtor", false,
         "update tbl_visitreport_sendque set vrs_state=2, vrs_relation=200, vrs_document_kind=8, "
         "vrs_datetime_ready='2021-07-02 12:00:00', vrs_week=202130 where vrs_id=-3",
         "Debiteur BV", "Debiteur: D-200", 0xFF9ACD32, "Controle", "02/07/2021",
         "D-200 Debiteur BV Controle (3) 202130 Debiteur WO-3"},
        {"tablet, document kind gone", false,
         "update tbl_visitreport_sendque set vrs_state=0, vrs_document_kind=77, vrs_datetime_ready=NULL "
         "where vrs_id=-3",
         "Bouwproject", "Project: P-100", 0xFFFFFFFF, "Documenttype niet gevonden", "",
         "P-100 Bouwproject Documenttype niet gevonden (3) 202124 Project WO-3"},
        {"phone, relation gone", true, "delete from tbl_projects where rel_id=100", "Relatie niet gevonden",
         "Relatie: 100", 0xFFFFA500, "Onderhoud", "Einde: 20/06/2021",
         "100 Relatie niet gevonden Onderhoud (3) 202124 WO-3"},
    };
    // Week and relation number off, so that hidden elements can be seen to stay hidden.
    const THomeScreenSwitches weekAndNumberOff{
        .relation = true, .week = false, .finishdate = true, .document = true, .relationnumber = false};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.exec("delete from tbl_visitreport_sendque where vrs_id=-3");
        // The last case deletes project 100, so it is re-inserted for each case. "or ignore" keeps
        // the existing row when it is present.
        fx.exec("insert or ignore into tbl_projects (rel_id, rel_kind_id, cn_more_id, cn_lastname) values "
                "(100, 1, 'P-100', 'Bouwproject')");
        add({.id = -3, .state = 1, .workorder = "WO-3"});
        // The same rows object is used for the build and the update, so the update follows the
        // same device kind and switches.
        TVisitReportRows rows(data, c.phone, weekAndNumberOff);
        auto built = build(rows);
        ASSERT_EQ(built.size(), 2u);
        TVisitReportView& row = built[0];
        ASSERT_EQ(row.Tag, -3);
        // Copies taken before the update let the kept parts and the untouched second row be
        // compared afterwards.
        const TVisitReportView before = row;
        const TVisitReportView other = built[1];

        // The database changes after the build, so only UpdateItem can bring them into the row.
        fx.exec(c.update);
        rows.UpdateItem(row);

        EXPECT_EQ(row.Text(E::relation), c.relation);
        EXPECT_EQ(row.Text(E::relationnumber), c.relationnumber);
        EXPECT_EQ(row.BackgroundColor(), c.colour);
        EXPECT_EQ(row.Text(E::document), c.document);
        EXPECT_EQ(row.Text(E::finishdate), c.finishdate);
        EXPECT_EQ(row.DetailText, c.search);
        // A search finds the refreshed row as it finds the row of a new build.
        EXPECT_EQ(row.DetailText, build(rows)[0].DetailText);
        // Kept from the build.
        EXPECT_EQ(row.Height, before.Height);
        EXPECT_EQ(row.Tag, -3);
        for (E e : {E::number, E::documentnumber, E::startdate, E::week})
            EXPECT_EQ(row.Text(e), before.Text(e)) << ElementName(e);
        for (E e : kAllElements)
            EXPECT_EQ(row.Visible(e), before.Visible(e)) << ElementName(e);
        // The relation-number switch is off, so its element on a phone, or its line on a tablet,
        // stays hidden even though UpdateItem wrote the text checked above.
        EXPECT_FALSE(row.Visible(c.phone ? E::relationnumber : E::layrelnumbweek));
        // The other row is not touched.
        EXPECT_EQ(built[1].DetailText, other.DetailText);
        EXPECT_EQ(built[1].Text(E::relation), other.Text(E::relation));
    }
}

// Updating a row whose report was deleted raises an error starting "Error in updatelist boxitem ".
// The row's relation text and search text stay as they were.
TEST_F(ReportRows, UpdateItemOfADeletedReportRaises)
{
    add({.id = 1});
    TVisitReportRows rows(data, true);
    auto built = build(rows);
    ASSERT_EQ(built.size(), 1u);
    const TVisitReportView before = built[0];
    fx.exec("delete from tbl_visitreport_sendque where vrs_id=1");
    std::string error;
    try {
        rows.UpdateItem(built[0]);
    } catch (const platform::Error& e) {
        error = e.what();
    }
    EXPECT_THAT(error, StartsWith("Error in updatelist boxitem "));
    EXPECT_EQ(built[0].Text(E::relation), before.Text(E::relation));
    EXPECT_EQ(built[0].DetailText, before.DetailText);
}
