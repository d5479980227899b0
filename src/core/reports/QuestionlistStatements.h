#pragma once
// The question list's data side: the statements it is handed, the column names it is told, and the reads
// and writes it runs with them. It knows no table or column by itself: every column name is also the name
// of the statement parameter that carries it. The statements are prepared once and reused with new
// parameter values for every question.
//
// Answers are stored the moment they change: one row per report, extra key (the report group) and question
// holds a question's answer and its amount; whichever comes first inserts the row, the other updates it.
// Clearing an answer keeps an amount on the row (its answer columns become NULL); a row left with neither
// answer nor amount is deleted.
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "core/screens/QuestionlistRules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TdmData;

// The column names (and parameter names) the list reads and writes.
struct TQuestionlistFields {
    // Answer rows.
    std::string ElementIdField;
    std::string ElementDocumentIdField;
    std::string ElementExtraIdField; // when empty, the extra key is neither looked up nor written
    std::string ElementQuestionIdField;
    std::string ElementAnswerIdField;
    std::string ElementAnswerValueField;
    std::string ElementAnswerGroupField;
    std::string ElementAnswerTextField;
    std::string ElementAnsweredDateField;
    std::string ElementAmountField;
    std::string ElementEditstateField;   // not used by the list
    std::string ElementRemarkField;      // not used by the list
    std::string ElementTotalAmountField; // not used by the list
    // Questions.
    std::string QuestionIdField;
    std::string QuestionGroupIdField;
    std::string QuestionCaptionField;
    std::string QuestionAnswerGroupIdField;
    std::string QuestionShowAmountField;
    // Answers of an answer group.
    std::string AnswerIdField;
    std::string AnswerIndexField; // not used by the list (the answers statement orders by it)
    std::string AnswerGroupIdField;
    std::string AnswerValueField;
    std::string AnswerCaptionField;
    std::string AnswerVisibleField; // not used by the list (the answers statement filters on it)
    // Answer groups.
    std::string AnswerGroupsIdField;
    std::string AnswerGroupsComponentTypeField;
    std::string AnswerGroupsMinField;
    std::string AnswerGroupsMaxField;
    std::string AnswerGroupsStartValueField;
    std::string AnswerGroupsIncrementValueField;
    std::string AnswerGroupsValueTypeField;
    std::string AnswerGroupsDecimalsField;
};

// The stored answer row of one question.
struct TStoredElement {
    std::int64_t id = 0;
    std::optional<std::int64_t> answerId;
    std::optional<double> answerValue;
    std::optional<std::string> answerText;
    std::optional<std::int64_t> amount;
    // True when the row holds an amount other than 0.
    bool holdsAmount() const { return amount && *amount != 0; }
};

struct TAnswerGroupRow {
    std::int64_t id = 0;
    std::string kind; // the kind text that selects the answer control
    std::optional<double> minimum, maximum, start, increment;
    std::string valueType;
    std::optional<std::int64_t> decimals;
};

struct TAnswerRow {
    std::int64_t id = 0;
    std::int64_t answerGroup = 0;
    double value = 0;
    std::string caption;
};

// Everything one question's row is built from.
struct TQuestionPlan {
    std::int64_t questionId = 0;
    std::string caption;
    bool showAmount = false;
    std::int64_t amount = 0; // the stored amount, 0 without one
    questionlist::AnswerControl control = questionlist::AnswerControl::Choice;
    TAnswerGroupRow group;
    std::vector<TAnswerRow> answers; // choice questions only
    std::optional<TStoredElement> stored;
};

// Questions whose answer group is not on the device (the office removed it): the message has a line per
// question that names it; the other questions are read.
class TAnswerGroupNotFound : public platform::Error {
public:
    using platform::Error::Error;
};

// What an answer control writes into the answer columns.
struct TElementAnswer {
    std::int64_t answerId = 0;
    double value = 0;
    std::string text;
    std::int64_t answerGroup = 0;
};

class TQuestionlistStatements {
public:
    using QueryPtr = std::unique_ptr<platform::Query>;

    TQuestionlistFields Fields;
    std::int64_t DocumentId = 0;
    std::int64_t ExtraId = 0;

    // The statements (owned). Reads: Questions (by QuestionGroupIdField), AnsweredElements (by question,
    // report and extra key), AnswerGroups (by AnswerGroupsIdField), Answers (by AnswerGroupIdField),
    // ElementId (smallest ElementIdField). Writes: InsertElement, UpdateElement, DeleteElement,
    // InsertElementAmount, UpdateElementAmount, and ClearElementAnswer (answer columns to NULL by id).
    QueryPtr Questions, AnsweredElements, AnswerGroups, Answers;
    QueryPtr InsertElement, UpdateElement, DeleteElement, InsertElementAmount, UpdateElementAmount;
    QueryPtr ElementId, ClearElementAnswer;
    // Runs after an answer was removed (RemoveAnswer), so that what it held does not stay readable in
    // the database's files; may be empty.
    std::function<void()> AfterRemoval;
    // Frees every statement; they must go before their database closes.
    void FreeStatements();

    // Reads the questions of a question list with their answer groups, answers and stored rows, inside one
    // transaction, appending one plan per question in the list's order. A failure raises
    // "Error maken lijst " followed by its message (an unknown answer-control kind among them); the plans
    // of the questions before it stay in out. A question whose answer group is not found is left out: the
    // others are read, and then TAnswerGroupNotFound names each question left out.
    void ReadQuestions(std::int64_t questionGroupId, std::vector<TQuestionPlan>& out);

    // The question's stored answer row, or nothing.
    std::optional<TStoredElement> LookupStored(std::int64_t questionId);
    // The id for a new answer row: the smallest id minus 1, or -1 for an empty table (no clamp at 0).
    std::int64_t GetElementId();

    // Inserts the question's row with this answer, or updates the answer of its stored row.
    void StoreAnswer(std::int64_t questionId, const TElementAnswer& answer);
    void StoreAnswer(std::int64_t questionId, const std::optional<TStoredElement>& stored,
                     const TElementAnswer& answer);
    // Removes a stored answer: the row goes, unless it holds an amount, whose row then keeps only the
    // amount.
    void RemoveAnswer(const TStoredElement& stored);
    // Inserts the question's row with only the keys and this amount, or updates the amount of its row.
    void StoreAmount(std::int64_t questionId, std::int64_t amount);

private:
    TQuestionPlan readQuestion();
    void lookupAnswerGroup(std::int64_t answerGroupId);
    std::vector<TAnswerRow> readAnswers(std::int64_t answerGroupId);
    // Sets the report, extra key and question parameters of a statement.
    void setKeys(platform::Query& q, std::int64_t questionId) const;
    static platform::Query& need(const QueryPtr& q, const char* name);
    static void openPrepared(platform::Query& q);
};

// Wires a list to the report's answer rows as the group editor uses it: the column names of the answer,
// question, answer and answer-group tables ("ves_id", "vqs_id", "ans_id", "ags_id" and so on) and a new
// statement of the report data module for each statement.
void WireToReportData(TQuestionlistStatements& list, TdmData& data);
