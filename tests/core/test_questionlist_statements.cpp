// The question list's reads and writes through the report data module's statements, on a profile
// database: the questions with their answer groups and stored rows, and the answer rows that answers
// and amounts share.
#include "core/platform/Errors.h"
#include "core/reports/QuestionlistStatements.h"
#include "support/QuestionlistData.h"
#include "support/ReportDataFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;
using questionlist::AnswerControl;

namespace {

// Each test constructs a new fixture: the question list's rows are loaded, the statements are
// wired to the report data module, and the list is pointed at the report and group under which
// stored answer rows are written and looked up.
struct QuestionlistStatements : ReportDataTest {
    TQuestionlistStatements list;

    QuestionlistStatements()
    {
        // The question list's rows must exist before any statement reads them, so they are loaded
        // ahead of the wiring.
        fx.exec(questionlistSql());
        WireToReportData(list, data);
        // DocumentId and ExtraId decide which stored rows belong to this list; the lookup test
        // shows that a row of another report or another group is not found.
        list.DocumentId = ql::kReport;
        list.ExtraId = ql::kGroup;
    }

    // ReadQuestions fills the given vector; a fresh one is passed on each call, so earlier plans
    // never mix in.
    std::vector<TQuestionPlan> read(std::int64_t questionList)
    {
        std::vector<TQuestionPlan> plans;
        list.ReadQuestions(questionList, plans);
        return plans;
    }

    // Callers pass columns and values that each start with a comma and come in matching order,
    // e.g. ", ves_amount" with ", 4".
    void storeRow(int id, int question, const std::string& columns, const std::string& values)
    {
        storeAnswerRow(fx.connection->DbCon, id, question, columns, values);
    }
    // The row reads back as id|answer id|value|text|answer group|answered date|amount, with "-"
    // for a null field, and as an empty string once the row is deleted.
    std::string row(int question) { return answerRow(fx.connection->DbCon, question); }
};

} // namespace

TEST_F(QuestionlistStatements, TheQuestionsAreReadInListOrderWithTheirGroupsAnswersAndStoredRows)
{
    // Rows -1, -2 and -3 give three of the eight questions a stored answer, so the other five must
    // come back without one.
    storeRow(-1, ql::kButtons, ", ves_answer_id, ves_answer_value, ves_answer_text", ", 12, 0, 'Nee'");
    storeRow(-2, ql::kDecimal, ", ves_answer_value, ves_answer_text", ", 0.1, '0.1'");
    storeRow(-3, ql::kAmount, ", ves_amount", ", 4");
    const auto plans = read(1);
    ASSERT_EQ(plans.size(), 8u);

    std::vector<std::int64_t> ids;
    for (const auto& p : plans)
        ids.push_back(p.questionId);
    // The plans come back in list order, one per question, with ids 101 to 108.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{101, 102, 103, 104, 105, 106, 107, 108}));
    const AnswerControl controls[] = {AnswerControl::Choice, AnswerControl::Choice, AnswerControl::Number,
                                      AnswerControl::Number, AnswerControl::Open,   AnswerControl::Date,
                                      AnswerControl::Time,   AnswerControl::Choice};
    for (size_t i = 0; i < plans.size(); ++i) {
        SCOPED_TRACE(plans[i].questionId);
        EXPECT_EQ(plans[i].control, controls[i]);
        // Only the amount question shows an amount field; every other plan must have showAmount
        // false.
        EXPECT_EQ(plans[i].showAmount, plans[i].questionId == ql::kAmount);
    }

    const TQuestionPlan& buttons = plans[0];
    EXPECT_EQ(buttons.caption, "Is de ruimte schoon?");
    ASSERT_EQ(buttons.answers.size(), 3u); // the hidden answer is left out
    EXPECT_EQ(buttons.answers[2].caption, "NVT");
    // The value is compared exactly, so 0.1 must come back as the same double that was written.
    EXPECT_EQ(buttons.answers[2].value, 0.1);
    ASSERT_TRUE(buttons.stored);
    EXPECT_EQ(buttons.stored->id, -1);
    // The answer id 12 written into row -1 comes back as the stored answerId.
    EXPECT_EQ(buttons.stored->answerId, ql::kNee);

    // The combo's answers come in ans_index order, not id order.
    ASSERT_EQ(plans[1].answers.size(), 4u);
    EXPECT_EQ(plans[1].answers[0].id, ql::kYellow);
    // No row was written for this question, so stored stays empty.
    EXPECT_FALSE(plans[1].stored);

    const TQuestionPlan& whole = plans[2];
    EXPECT_EQ(whole.group.minimum, 0);
    EXPECT_EQ(whole.group.maximum, 500);
    EXPECT_EQ(whole.group.start, 10);
    // A group without a decimals setting leaves decimals empty, and a missing value type reads as
    // an empty string.
    EXPECT_EQ(whole.group.decimals, std::nullopt);
    EXPECT_EQ(whole.group.valueType, "");
    EXPECT_TRUE(whole.answers.empty()); // answers are read for choices only

    ASSERT_TRUE(plans[3].stored);
    // Row -2 wrote 0.1 as its answer value; it reads back unchanged, under the group's FLOAT value
    // type.
    EXPECT_EQ(plans[3].stored->answerValue, 0.1);
    EXPECT_EQ(plans[3].group.valueType, "FLOAT");
    EXPECT_EQ(plans[4].group.maximum, 10.5);

    const TQuestionPlan& amount = plans[7];
    // The amount 4 comes from ves_amount of row -3, a row that holds no answer id.
    EXPECT_EQ(amount.amount, 4);
    ASSERT_TRUE(amount.stored);
    EXPECT_EQ(amount.stored->answerId, std::nullopt);
}

TEST_F(QuestionlistStatements, ABuildStopsAtAnUnknownKindAndLeavesOutAQuestionWhoseAnswerGroupIsMissing)
{
    // plans is the number of plans the vector holds after the throw; answerGroupNotFound tells
    // whether the error is the derived TAnswerGroupNotFound.
    struct Case {
        const char* sql;
        const char* message;
        bool answerGroupNotFound;
        std::size_t plans;
    };
    // Question 105's answer group gets an unknown kind, then loses its row.
    const Case cases[] = {
        {"update tbl_answer_groups set ags_answer_component_kind='slider' where ags_id=5",
         "Error maken lijst Error antwoord component: slider niet gevonden!", false, 4},
        {"delete from tbl_answer_groups where ags_id=5",
         "Antwoordgroep niet gevonden, deze vraag wordt niet getoond: Bijzonderheden", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The cases run in order on the same database: the second deletes the group row that the
        // first gave an unknown kind.
        fx.exec(c.sql);
        std::vector<TQuestionPlan> plans;
        try {
            // Both cases throw, yet the plans built until then stay in the vector: 4 when the
            // build stops at question 105, 7 when only 105 is left out.
            list.ReadQuestions(1, plans);
            ADD_FAILURE() << "no error";
        } catch (const platform::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(dynamic_cast<const TAnswerGroupNotFound*>(&e) != nullptr, c.answerGroupNotFound);
        }
        // The questions before it; with a missing answer group also those after it.
        EXPECT_EQ(plans.size(), c.plans);
        for (const TQuestionPlan& plan : plans)
            EXPECT_NE(plan.questionId, ql::kOpen);
    }
}

TEST_F(QuestionlistStatements, AnAnswerIsInsertedOnceAndThenUpdatedWithDoubleValues)
{
    // setNow fixes the answered date that the store writes, so the whole row can be compared.
    setNow(2021, 6, 15, 10, 30);
    // With no row yet, the first store inserts one that gets id -1.
    list.StoreAnswer(ql::kDecimal, {0, 0.1, "0.1", 4});
    EXPECT_EQ(row(ql::kDecimal), "-1|0|0.1|0.1|4|2021-06-15 10:30:00|-");
    setNow(2021, 6, 15, 11, 0);
    // A second store for the same question updates row -1: the answer fields and the date are
    // replaced, and the id stays.
    list.StoreAnswer(ql::kDecimal, {3, 2.5, "2.5", 4});
    EXPECT_EQ(row(ql::kDecimal), "-1|3|2.5|2.5|4|2021-06-15 11:00:00|-");
    // Another question gets its own row, numbered -2 after -1.
    list.StoreAnswer(ql::kWhole, {7, 7, "7", 3});
    EXPECT_EQ(row(ql::kWhole).substr(0, 3), "-2|");
    EXPECT_EQ(
        scalar("select count(*) from tbl_visitreport_elements where ves_document_id=-5 and ves_group_id=-3"),
        2);
}

TEST_F(QuestionlistStatements, AnAmountAndAnAnswerShareOneRowInEitherOrder)
{
    setNow(2021, 6, 15, 10, 30);
    for (const bool amountFirst : {true, false}) {
        SCOPED_TRACE(amountFirst ? "amount first" : "answer first");
        // Clearing the table lets each order start without a row, so both must end in row -1.
        fx.exec("delete from tbl_visitreport_elements");
        if (amountFirst) {
            list.StoreAmount(ql::kAmount, 3);
            // An amount stored first makes a row whose answer fields are all null.
            EXPECT_EQ(row(ql::kAmount), "-1|-|-|-|-|-|3");
            list.StoreAnswer(ql::kAmount, {ql::kAmountJa, 1, "Ja", 8});
        } else {
            list.StoreAnswer(ql::kAmount, {ql::kAmountJa, 1, "Ja", 8});
            list.StoreAmount(ql::kAmount, 3);
        }
        // In either order the result is one row holding both the answer and the amount.
        EXPECT_EQ(row(ql::kAmount), "-1|31|1|Ja|8|2021-06-15 10:30:00|3");
        // Storing amount 0 keeps the row and writes 0; it does not remove the answer.
        list.StoreAmount(ql::kAmount, 0);
        EXPECT_EQ(row(ql::kAmount), "-1|31|1|Ja|8|2021-06-15 10:30:00|0");
    }
}

TEST_F(QuestionlistStatements, RemovingAnAnswerKeepsAnAmountAndDeletesAnEmptyRow)
{
    struct Case {
        const char* name;
        const char* amount;
        // after is the expected row; an empty string means the row is gone.
        std::string after;
    };
    const Case cases[] = {
        {"with an amount", "5", "-1|-|-|-|-|-|5"},
        {"with amount 0", "0", ""},
        {"without an amount", "NULL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.exec("delete from tbl_visitreport_elements");
        storeRow(-1, ql::kAmount,
                 ", ves_answer_id, ves_answer_value, ves_answer_text, ves_answer_group, ves_answered_date, "
                 "ves_amount",
                 std::string(", 31, 1, 'Ja', 8, '2021-06-15 10:30:00', ") + c.amount);
        const auto stored = list.LookupStored(ql::kAmount);
        ASSERT_TRUE(stored);
        // RemoveAnswer clears the answer fields; the row stays only when a nonzero amount is left,
        // so 0 and null both delete it.
        list.RemoveAnswer(*stored);
        EXPECT_EQ(row(ql::kAmount), c.after);
    }
}

TEST_F(QuestionlistStatements, TheLookupFindsOnlyTheRowOfTheReportGroupAndQuestion)
{
    // Each row differs from the list's own in exactly one of report, group or question.
    fx.exec("insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id, "
            "ves_answer_text) values (-1, -5, -4, 105, 'andere groep'), (-2, -6, -3, 105, 'ander verslag'), "
            "(-3, -5, -3, 106, 'andere vraag')");
    // None of the three matches, so before the store the question has no stored row.
    EXPECT_FALSE(list.LookupStored(ql::kOpen));
    list.StoreAnswer(ql::kOpen, {0, 0, "eigen", 5});
    const auto stored = list.LookupStored(ql::kOpen);
    ASSERT_TRUE(stored);
    // The new row takes id -4, below the three rows already present.
    EXPECT_EQ(stored->id, -4);
    EXPECT_EQ(stored->answerText, "eigen");
    // Four rows in all: the store added one and changed none of the others.
    EXPECT_EQ(scalar("select count(*) from tbl_visitreport_elements"), 4);
}
