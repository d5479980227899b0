// The report data module on the master data: validity windows, relations, the relation check and the
// statements of the question list.
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "support/ReportDataFixture.h"

#include <algorithm>
#include <functional>

using platform::DateTime;
using testing_support::DateText;
using testing_support::ReportDataTest;
using Ids = std::vector<std::int64_t>;

namespace {

// The fixture for the master-data reads. sorted() sorts a copy in ascending order, so comparisons
// do not depend on the order in which a statement returns its rows.
struct MasterReads : ReportDataTest {
    static Ids sorted(Ids v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
};

} // namespace

// Every reader must apply the same window rule to the stored text. An end of "2020-03-05" is not
// after today's "2020-03-05", so that row is hidden on 5 March. "2020-03-05 00:00:00" shares that
// prefix but is longer, so it sorts after it: the row is visible on 5 March and hidden on 6 March.
TEST_F(MasterReads, ValidityWindowsCompareTheStoredTextWithTodaysDate)
{
    // One validity window, with the expected visibility of its rows on each of the two test days.
    struct Window {
        DateText start, end;
        bool on5March, on6March;
    };
    // Today is 5 March 2020.
    const Window windows[] = {
        {.start = "2020-01-01", .end = std::nullopt, .on5March = true, .on6March = true},
        {.start = "2020-01-01", .end = "2020-12-31", .on5March = true, .on6March = true},
        {.start = "2020-01-01", .end = "2020-03-04", .on5March = false, .on6March = false},
        // the bare date of today is not after today
        {.start = "2020-01-01", .end = "2020-03-05", .on5March = false, .on6March = false},
        // with a time it sorts after today's bare date
        {.start = "2020-01-01", .end = "2020-03-05 00:00:00", .on5March = true, .on6March = false},
        // a bare start date opens today
        {.start = "2020-03-05", .end = std::nullopt, .on5March = true, .on6March = true},
        // with a time it opens only the next day
        {.start = "2020-03-05 00:00:00", .end = std::nullopt, .on5March = false, .on6March = true},
        {.start = "2020-03-04 23:59:59", .end = std::nullopt, .on5March = true, .on6March = true},
        {.start = "2020-03-06", .end = std::nullopt, .on5March = false, .on6March = true},
        // no start date: never valid
        {.start = std::nullopt, .end = std::nullopt, .on5March = false, .on6March = false},
        {.start = std::nullopt, .end = "2099-01-01", .on5March = false, .on6March = false},
    };
    // Each master table gets one row per window, with id = position + 1, so a single expected id
    // list serves all four readers. Every row uses 1 as its second argument, which is the 1 the
    // readers ask for.
    int id = 1;
    for (const Window& w : windows) {
        master.documentKind(id, "Document " + std::to_string(id), w.start, w.end);
        master.relationKind(id, "Soort " + std::to_string(id));
        master.documentKindRelation(id, 1, id, w.start, w.end);
        master.groupKind(id, 1, "Groep " + std::to_string(id), id, 1, w.start, w.end);
        master.question(id, "Vraag " + std::to_string(id), 1);
        master.questionListEntry(id, 1, id, id, w.start, w.end);
        ++id;
    }

    using Reader = std::function<Ids(TdmData&)>;
    // Each reader turns a statement into its id column. LoadAllGroupKindQuestions differs from the
    // others: it returns an unopened statement, so the reader must bind the list id and open it
    // itself.
    const std::pair<const char*, Reader> readers[] = {
        {"LoadDocumentKinds", [](TdmData& d) { return column(*d.LoadDocumentKinds(), "adk_id"); }},
        {"LoadDocumentRelationKinds",
         [](TdmData& d) { return column(*d.LoadDocumentRelationKinds(1), "rtk_id"); }},
        {"LoadGroupKinds", [](TdmData& d) { return column(*d.LoadGroupKinds(1), "dgk_id"); }},
        {"LoadAllGroupKindQuestions",
         [](TdmData& d) {
             // The 1 bound here matches the list id given to every questionListEntry above.
             auto q = d.LoadAllGroupKindQuestions();
             q->param("vqg_group_id", 1);
             q->open();
             return column(*q, "vqs_id");
         }},
    };
    // A moment of the day; the first and last second of each day are used to show that the time of
    // day does not move the comparison.
    struct Moment {
        int day, hour, minute, second;
    };
    // The time of day plays no part: the first and the last second of each day.
    const Moment moments[] = {{5, 0, 0, 0}, {5, 23, 59, 59}, {6, 0, 0, 0}, {6, 23, 59, 59}};
    for (const Moment& m : moments) {
        // Only the day decides the expected set, so both moments of a day expect the same ids.
        setNow(2020, 3, m.day, m.hour, m.minute, m.second);
        // i runs upward, so expected is already ascending and can be compared with sorted().
        Ids expected;
        for (size_t i = 0; i < std::size(windows); ++i)
            if (m.day == 5 ? windows[i].on5March : windows[i].on6March)
                expected.push_back(static_cast<std::int64_t>(i + 1));
        for (const auto& [name, read] : readers) {
            SCOPED_TRACE(std::string(name) + " on " + std::to_string(m.day) + " March at " +
                         std::to_string(m.hour));
            // The reader's own row order is not checked here, so the result is sorted first.
            EXPECT_EQ(sorted(read(data)), expected);
        }
    }
}

// Lookups by id return rows whose windows lie wholly in the past or future. Unknown ids differ by
// method: the document and group kind loads give an empty statement, and the description gives an
// empty string.
TEST_F(MasterReads, LookupsByIdIgnoreValidity)
{
    // Today falls after the 2019 windows and before the 2030 start, so any window filter would
    // hide all of them.
    setNow(2020, 3, 5);
    master.documentKind(1, "Oud document", "2019-01-01", "2019-12-31");
    master.groupKind(2, 1, "Oude groep", 1, 1, "2019-01-01", "2019-12-31");
    master.groupKind(3, 1, "Toekomstige groep", 1, 1, "2030-01-01");
    master.relationKind(13, "Medewerker");
    // A debtor whose date lies before today is still found by id.
    master.relation(11, 40, "D40", "Verlopen debiteur", "2019-01-01");

    EXPECT_EQ(data.LoadDocumentKind(1)->field("adk_description").asString(), "Oud document");
    EXPECT_EQ(data.LoadGroupKind(2)->field("dgk_name").asString(), "Oude groep");
    EXPECT_EQ(data.LoadGroupKind(3)->field("dgk_name").asString(), "Toekomstige groep");
    EXPECT_EQ(data.LoadRelation(40)->field("cn_lastname").asString(), "Verlopen debiteur");
    // An unknown id gives an empty result, not a nullptr; LoadRelation behaves differently for
    // unknown ids, see the lookup-order test.
    EXPECT_TRUE(data.LoadDocumentKind(99)->isEmpty());
    EXPECT_TRUE(data.LoadGroupKind(99)->isEmpty());
    EXPECT_EQ(data.GetRelationKindDescription(13), "Medewerker");
    EXPECT_EQ(data.GetRelationKindDescription(42), "");
}

// The picker's date rule differs by kind. For kinds 11 and 23 a relation is offered only when its
// date is null or sorts after today's bare date. Kind 13 also keeps today's date: "2020-03-05" is
// offered, while "2020-03-04 23:59:59" sorts before today and is not. For kind 1, only the region
// stored as the device id is offered.
TEST_F(MasterReads, ThePickerOffersTheRelationsOfAKindThatHaveNotExpired)
{
    // Late evening, to show that the clock time does not affect the date comparison.
    setNow(2020, 3, 5, 23, 0, 0);
    // The device id 7 becomes the region filter for kind 1. Relations in region 8 or with no
    // region are therefore left out.
    StoreConfigOption("7", "mobiledeviceid");
    struct Rel {
        int kind, id;
        DateText date;
        std::optional<int> region;
        bool offered;
    };
    const Rel rels[] = {
        {.kind = 11, .id = 1, .date = std::nullopt, .region = {}, .offered = true},
        {.kind = 11, .id = 2, .date = "2020-03-04", .region = {}, .offered = false},
        // expires today
        {.kind = 11, .id = 3, .date = "2020-03-05", .region = {}, .offered = false},
        {.kind = 11, .id = 4, .date = "2020-03-05 00:00:00", .region = {}, .offered = true},
        {.kind = 11, .id = 5, .date = "2020-03-06", .region = {}, .offered = true},
        // out of service today: still offered
        {.kind = 13, .id = 6, .date = "2020-03-05", .region = {}, .offered = true},
        {.kind = 13, .id = 7, .date = "2020-03-04", .region = {}, .offered = false},
        {.kind = 13, .id = 8, .date = "2020-03-04 23:59:59", .region = {}, .offered = false},
        {.kind = 13, .id = 9, .date = std::nullopt, .region = {}, .offered = true},
        {.kind = 23, .id = 10, .date = std::nullopt, .region = {}, .offered = true},
        {.kind = 23, .id = 11, .date = "2020-03-05", .region = {}, .offered = false},
        {.kind = 23, .id = 12, .date = "2021-01-01", .region = {}, .offered = true},
        {.kind = 1, .id = 13, .date = std::nullopt, .region = 7, .offered = true},
        {.kind = 1, .id = 14, .date = "2020-04-01", .region = 7, .offered = true},
        {.kind = 1, .id = 15, .date = "2020-03-01", .region = 7, .offered = false},
        // another region
        {.kind = 1, .id = 16, .date = std::nullopt, .region = 8, .offered = false},
        {.kind = 1, .id = 17, .date = std::nullopt, .region = std::nullopt, .offered = false},
    };
    // The relation number is "N" + (100 - id): id 1 gets N99 and id 17 gets N83. Every number has
    // two digits, so text order equals numeric order, and ordering by number reverses the id
    // order.
    for (const Rel& r : rels)
        master.relation(r.kind, r.id, "N" + std::to_string(100 - r.id), "Naam", r.date, r.region);

    // Each kind that has relations is checked against the rows flagged offered.
    for (const int kind : {1, 11, 13, 23}) {
        SCOPED_TRACE(kind);
        Ids expected;
        for (const Rel& r : rels)
            if (r.kind == kind && r.offered)
                expected.push_back(r.id);
        auto q = data.LoadRelationsPerType(kind);
        // A known kind must return a statement, even when it has no matching rows.
        ASSERT_TRUE(q);
        // In relation number order, which here runs against the ids.
        Ids got = column(*q, "rel_id");
        // The reversed range is ascending only if got is non-increasing, which is what number
        // order gives here.
        EXPECT_TRUE(std::is_sorted(got.rbegin(), got.rend()));
        // Sorted before comparing, because only the set of ids is checked here.
        EXPECT_EQ(sorted(got), expected);
    }

    // Without the device filter every region's project is offered.
    data.setDevicetype(0);
    // With the filter off, regions 8 and null join 13 and 14. Project 15 stays out because its
    // date, 1 March, has passed.
    EXPECT_EQ(sorted(column(*data.LoadRelationsPerType(1), "rel_id")), (Ids{13, 14, 16, 17}));
    // Unknown kinds give nullptr, unlike the empty statement of the by-id kind lookups.
    EXPECT_EQ(data.LoadRelationsPerType(99), nullptr);
    EXPECT_EQ(data.LoadRelationsPerType(0), nullptr);
}

// One id can exist in several relation tables; the first table in the search order wins. Id 100 is
// both a debtor and a project, and the project is returned. Id 200 is an expired employee and a
// prospect, and the employee is returned, so expiry plays no part. Id 400 is a debtor before a
// prospect.
TEST_F(MasterReads, ARelationIsLookedUpInProjectsDebtorsEmployeesProspectsInThatOrder)
{
    master.relation(11, 100, "D100", "Debiteur");
    master.relation(1, 100, "P100", "Project", std::nullopt, 7);
    master.relation(23, 200, "R200", "Prospect");
    master.relation(13, 200, "E200", "Medewerker", "2001-01-01");
    master.relation(23, 300, "R300", "Prospect");
    master.relation(11, 400, "D400", "Debiteur");
    master.relation(23, 400, "R400", "Prospect");
    struct Case {
        std::int64_t id;
        std::int64_t kind; // 0: found nowhere
        const char* number;
    };
    // Ids 999 and -1 are in no table and give nullptr.
    const Case cases[] = {
        {100, 1, "P100"}, {200, 13, "E200"}, {300, 23, "R300"}, {400, 11, "D400"}, {999, 0, ""}, {-1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto q = data.LoadRelation(c.id);
        if (c.kind == 0) {
            EXPECT_EQ(q, nullptr);
            continue;
        }
        ASSERT_TRUE(q);
        // rel_kind_id shows which table the row came from.
        EXPECT_EQ(q->field("rel_kind_id").asInteger(), c.kind);
        // The number tells apart rows that share an id across tables.
        EXPECT_EQ(q->field("cn_more_id").asString(), c.number);
    }
}

// The check looks at the current window of the permission between document kind and relation kind,
// not at the relation's own date. Relation 10 expired in 2019 and still fits document kind 1. A
// relation found in two tables fits when either kind is allowed, as relation 40 under document
// kind 3 shows.
TEST_F(MasterReads, ARelationFitsADocumentKindThatCurrentlyAllowsItsKind)
{
    setNow(2020, 3, 5);
    // Kind 99 is registered as a relation kind, although no relation is stored under it.
    for (const int kind : {1, 11, 13, 23, 99})
        master.relationKind(kind, "Soort " + std::to_string(kind));
    master.documentKindRelation(1, 1, 11, "2020-01-01");               // debtors allowed
    master.documentKindRelation(2, 1, 13, "2019-01-01", "2020-01-01"); // employees no longer
    // Document kind 1 also allows kind 99; the check must still answer for its other cases.
    master.documentKindRelation(3, 1, 99, "2020-01-01");               // a kind without a table
    master.documentKindRelation(4, 3, 23, "2020-01-01");
    master.documentKindRelation(5, 3, 1, "2020-01-01");
    // Expired on 1 June 2019, before today.
    master.relation(11, 10, "D10", "Verlopen debiteur", "2019-06-01");
    master.relation(13, 20, "E20", "Medewerker");
    master.relation(1, 30, "P30", "Project", std::nullopt, 7);
    master.relation(1, 40, "P40", "Project", std::nullopt, 7);
    master.relation(23, 40, "R40", "Prospect");
    struct Case {
        std::int64_t relation, documentKind;
        bool fits;
    };
    // Document kind 2 has no permission rows at all, so nothing fits it.
    const Case cases[] = {
        {10, 1, true},                   // expired, but of an allowed kind
        {20, 1, false},                  // its kind's permission has ended
        {30, 1, false},                  // projects are not allowed
        {999, 1, false}, {10, 2, false}, // a document kind that allows nothing
        {30, 3, true},   {40, 3, true},  // in projects and prospects, both allowed
        {10, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.relation) + " with " + std::to_string(c.documentKind));
        EXPECT_EQ(data.CheckRelationAvailableForDocumentKind(c.relation, c.documentKind), c.fits);
    }
}

// ---- Statements for the question list ----

TEST_F(MasterReads, QuestionListStatementsAreHandedOutUnopened)
{
    using Make = TdmData::QueryPtr (TdmData::*)();
    // Each factory takes no arguments and returns a prepared statement that is not opened or
    // executed; callers bind its parameters and then open or execute it.
    const Make makes[] = {&TdmData::LoadAllGroupKindQuestions,
                          &TdmData::LoadCurrentElement,
                          &TdmData::LoadCurrentAnswerGroup,
                          &TdmData::LoadAnswerGroupAnswers,
                          &TdmData::GetElementId,
                          &TdmData::InsertElement,
                          &TdmData::UpdateElement,
                          &TdmData::DeleteElement,
                          &TdmData::InsertElementAmount,
                          &TdmData::UpdateElementAmount};
    for (const Make make : makes) {
        auto q = (data.*make)();
        ASSERT_TRUE(q);
        // On failure the statement's SQL is printed to show which factory it came from.
        EXPECT_FALSE(q->active()) << q->sql();
        EXPECT_FALSE(q->sql().empty());
    }
}

// Only list entries that are in their window and whose question has a nonzero answer group are
// read, ordered by the entry's fourth argument. Question 2 (10) comes before question 1 (20).
// Question 3 has answer group 0 and is left out. Entry 4 ended in February. Question 5 is on list
// 8.
TEST_F(MasterReads, QuestionsAnswerGroupsAndVisibleAnswersAreReadInListOrder)
{
    setNow(2020, 3, 5);
    master.answerGroup(1, "Radio");
    master.question(1, "Dak dicht?", 1);
    master.question(2, "Goten schoon?", 1, 1);
    master.question(3, "Zonder antwoordgroep", 0);
    master.question(4, "Verlopen", 1);
    master.question(5, "Andere lijst", 1);
    master.questionListEntry(1, 7, 1, 20, "2020-01-01");
    master.questionListEntry(2, 7, 2, 10, "2020-01-01");
    master.questionListEntry(3, 7, 3, 5, "2020-01-01");
    master.questionListEntry(4, 7, 4, 1, "2020-01-01", "2020-02-01");
    master.questionListEntry(5, 8, 5, 1, "2020-01-01");
    auto questions = data.LoadAllGroupKindQuestions();
    questions->param("vqg_group_id", 7);
    questions->open();
    EXPECT_EQ(column(*questions, "vqs_id"), (Ids{2, 1}));
    // Question 2 is the only one given a fourth argument of 1.
    EXPECT_EQ(questions->field("vqs_show_amount").asInteger(), 1);

    // Also unopened: the answer group id is bound first, then the statement is opened.
    auto group = data.LoadCurrentAnswerGroup();
    group->param("ags_id", 1);
    group->open();
    EXPECT_EQ(group->field("ags_answer_component_kind").asString(), "Radio");

    // The visible flag counts as true in any letter case: "True", "TRUE" and "true" are shown,
    // while "false" and "" are not. The order follows the third argument, which is 1, 2, 3 for
    // answers 2, 3, 1. The fourth argument would put answer 3 first.
    master.answer(1, 1, 3, 3, "Misschien", "True");
    master.answer(2, 1, 1, 1, "Ja", "TRUE");
    master.answer(3, 1, 2, 0, "Nee", "true");
    master.answer(4, 1, 0, 9, "Verborgen", "false");
    master.answer(5, 1, 0, 9, "Leeg", "");
    master.answer(6, 2, 0, 9, "Andere groep", "true");
    auto answers = data.LoadAnswerGroupAnswers();
    answers->param("ans_answer_group", 1);
    answers->open();
    // Answer 6 belongs to answer group 2 and is not read.
    EXPECT_EQ(column(*answers, "ans_id"), (Ids{2, 3, 1}));
}

TEST_F(MasterReads, AnswerRowsAreInsertedUpdatedAndDeletedThroughTheStatements)
{
    // One lookup statement is rebound and reopened for each search. Document -1 and group -2 keep
    // the rows apart from any other report.
    auto lookup = data.LoadCurrentElement();
    auto find = [&](std::int64_t question) {
        lookup->param("ves_document_id", -1).param("ves_group_id", -2).param("ves_question_id", question);
        lookup->open();
        return !lookup->isEmpty();
    };

    // NextElementId reads this statement for the next free negative id; on the empty table it
    // gives -1.
    auto elementId = data.GetElementId();
    auto insert = data.InsertElement();
    insert->param("ves_id", TdmData::NextElementId(*elementId))
        .param("ves_document_id", -1)
        .param("ves_group_id", -2)
        .param("ves_question_id", 10)
        .param("ves_answer_id", 4)
        .param("ves_answer_value", 2.5)
        .param("ves_answer_text", "Ja")
        .param("ves_answer_group", 1)
        .param("ves_answered_date", DateTime::fromParts({2020, 3, 5, 8, 0, 0, 0}));
    // The insert must produce the row found below, with id -1.
    insert->execute();
    ASSERT_TRUE(find(10));
    EXPECT_EQ(lookup->field("ves_id").asInteger(), -1);
    EXPECT_EQ(TdmData::StoredAnswerId(*lookup), std::optional<std::int64_t>(4));
    // The date is stored as text to the second.
    EXPECT_EQ(lookup->field("ves_answered_date").asString(), "2020-03-05 08:00:00");

    auto update = data.UpdateElement();
    // The parameters are named, so ves_id can be bound last.
    update->param("ves_answer_id", 0)
        .param("ves_answer_value", 0.0)
        .param("ves_answer_text", "Nee")
        .param("ves_answer_group", 1)
        .param("ves_answered_date", DateTime::fromParts({2020, 3, 5, 9, 0, 0, 0}))
        .param("ves_id", -1);
    update->execute();
    ASSERT_TRUE(find(10));
    EXPECT_EQ(lookup->field("ves_answer_text").asString(), "Nee");
    // A stored 0 is an answer.
    EXPECT_EQ(TdmData::StoredAnswerId(*lookup), std::optional<std::int64_t>(0));

    auto insertAmount = data.InsertElementAmount();
    // The smallest id is now -1, so this row gets -2.
    insertAmount->param("ves_id", TdmData::NextElementId(*elementId))
        .param("ves_document_id", -1)
        .param("ves_group_id", -2)
        .param("ves_question_id", 11)
        .param("ves_amount", 3);
    insertAmount->execute();
    auto updateAmount = data.UpdateElementAmount();
    // Sets the amount to 0 on row -2, which must be stored as 0 and not as null.
    updateAmount->param("ves_amount", 0).param("ves_id", -2);
    updateAmount->execute();
    ASSERT_TRUE(find(11));
    EXPECT_EQ(lookup->field("ves_id").asInteger(), -2);
    EXPECT_FALSE(lookup->field("ves_amount").isNull());
    EXPECT_EQ(lookup->field("ves_amount").asInteger(), 0);
    // A row that holds only an amount has no chosen answer.
    EXPECT_EQ(TdmData::StoredAnswerId(*lookup), std::nullopt);

    auto remove = data.DeleteElement();
    // Deletes only row -1; the amount row must survive.
    remove->param("ves_id", -1);
    remove->execute();
    EXPECT_FALSE(find(10));
    // The lookup is now empty, and an empty lookup also reports no answer.
    EXPECT_EQ(TdmData::StoredAnswerId(*lookup), std::nullopt);
    EXPECT_TRUE(find(11));
}

// The next id is the smallest stored id minus one, even when that id is positive. So {5, 9} gives
// 4 and {1} gives 0, while an empty table gives -1. AddDocumentGroup in the report tests behaves
// differently and never returns a positive id.
TEST_F(MasterReads, ANewAnswerIdIsTheSmallestIdMinusOneWithoutClamp)
{
    struct Case {
        const char* ids;
        std::int64_t next;
    };
    const Case cases[] = {{"", -1}, {"(-3), (4)", -4}, {"(5), (9)", 4}, {"(1)", 0}, {"(0)", -1}};
    auto elementId = data.GetElementId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        // The table is cleared for each case, so only that case's ids count.
        fx.exec("delete from tbl_visitreport_elements");
        // An empty id list skips the insert and leaves the table empty.
        if (*c.ids)
            fx.exec(std::string("insert into tbl_visitreport_elements (ves_id) values ") + c.ids);
        EXPECT_EQ(TdmData::NextElementId(*elementId), c.next);
    }
}
