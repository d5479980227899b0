/*
 * Runs the question list's reads and writes against statements it is given, binding every value by
 * the column names held in Fields. ReadQuestions walks the Questions statement and builds one
 * TQuestionPlan per row. For each row it looks up the stored answer row, the answer group and, for
 * choice controls, the group's answers. The writes choose insert or update by whether a stored row
 * exists; RemoveAnswer chooses between clearing and deleting by the stored amount.
 * WireToReportData fills in the names and statements, and those names must equal the parameter
 * names in the statements' SQL.
 */
#include "core/reports/QuestionlistStatements.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "core/reports/dm_Data.h"

#include <initializer_list>

namespace {

std::optional<double> optionalFloat(const platform::Query& q, const std::string& name)
{
    const platform::Field f = q.field(name);
    if (f.isNull())
        return std::nullopt;
    return f.asFloat();
}

std::optional<std::int64_t> optionalInteger(const platform::Query& q, const std::string& name)
{
    const platform::Field f = q.field(name);
    if (f.isNull())
        return std::nullopt;
    return f.asInteger();
}

} // namespace

platform::Query& TQuestionlistStatements::need(const QueryPtr& q, const char* name)
{
    // A statement that was never set raises a platform::Error naming it, instead of being
    // dereferenced as null.
    if (!q)
        throw platform::Error(std::string("Geen statement voor ") + name);
    return *q;
}

void TQuestionlistStatements::openPrepared(platform::Query& q)
{
    // Preparing only once lets the same statement be reopened for each question with just its
    // parameters changed.
    if (!q.prepared())
        q.prepare();
    q.open();
}

void TQuestionlistStatements::setKeys(platform::Query& q, std::int64_t questionId) const
{
    q.param(Fields.ElementQuestionIdField, questionId).param(Fields.ElementDocumentIdField, DocumentId);
    // An empty extra-key name means the statements carry no such parameter, so none is bound.
    if (!Fields.ElementExtraIdField.empty())
        q.param(Fields.ElementExtraIdField, ExtraId);
}

void TQuestionlistStatements::FreeStatements()
{
    // Each of the eleven statements is reset; AfterRemoval, Fields and the ids are kept.
    for (QueryPtr* q :
         {&Questions, &AnsweredElements, &AnswerGroups, &Answers, &InsertElement, &UpdateElement,
          &DeleteElement, &InsertElementAmount, &UpdateElementAmount, &ElementId, &ClearElementAnswer})
        q->reset();
}

// ---- Reading the list ----

void TQuestionlistStatements::ReadQuestions(std::int64_t questionGroupId, std::vector<TQuestionPlan>& out)
{
    try {
        platform::Query& questions = need(Questions, "Questions");
        // All reads for the list run inside this one transaction, which is committed after the
        // last question.
        platform::Transaction tx(questions.connection());
        questions.param(Fields.QuestionGroupIdField, questionGroupId);
        openPrepared(questions);
        std::string missing;
        for (questions.first(); !questions.eof(); questions.next()) {
            // A missing answer group skips only this question: its message is collected and the
            // loop goes on.
            try {
                out.push_back(readQuestion());
            } catch (const TAnswerGroupNotFound& e) {
                // Messages are joined by newlines, one line per skipped question.
                missing += (missing.empty() ? "" : "\n") + std::string(e.what());
            }
        }
        // The commit comes before the collected messages are raised, so the plans already appended
        // stay in out.
        tx.commit();
        if (!missing.empty())
            throw TAnswerGroupNotFound(missing);
    } catch (const TAnswerGroupNotFound&) {
        // Rethrown as it is, so the std::exception handler below does not wrap it in the general
        // error text.
        throw;
    } catch (const std::exception& e) {
        throw platform::Error(std::string("Error maken lijst ") + e.what());
    }
}

TQuestionPlan TQuestionlistStatements::readQuestion()
{
    // Reads the current row of Questions as ReadQuestions positioned it; the lookups below use
    // other statements and leave that row in place.
    const platform::Query& questions = *Questions;
    TQuestionPlan plan;
    plan.questionId = questions.field(Fields.QuestionIdField).asInteger();
    // The stored row is looked up before the answer group, so the lookup happens even for a
    // question that is then skipped.
    plan.stored = LookupStored(plan.questionId);
    lookupAnswerGroup(questions.field(Fields.QuestionAnswerGroupIdField).asInteger());

    const platform::Query& group = *AnswerGroups;
    // AnswerGroups was opened by the call above; no row means the group id is not in the table.
    if (group.eof())
        throw TAnswerGroupNotFound(
            translatestr("Antwoordgroep niet gevonden, deze vraag wordt niet getoond:") + " " +
            questions.field(Fields.QuestionCaptionField).asString());
    plan.group.id = group.field(Fields.AnswerGroupsIdField).asInteger();
    plan.group.kind = group.field(Fields.AnswerGroupsComponentTypeField).asString();
    plan.group.minimum = optionalFloat(group, Fields.AnswerGroupsMinField);
    plan.group.maximum = optionalFloat(group, Fields.AnswerGroupsMaxField);
    plan.group.start = optionalFloat(group, Fields.AnswerGroupsStartValueField);
    plan.group.increment = optionalFloat(group, Fields.AnswerGroupsIncrementValueField);
    plan.group.valueType = group.field(Fields.AnswerGroupsValueTypeField).asString();
    plan.group.decimals = optionalInteger(group, Fields.AnswerGroupsDecimalsField);
    plan.control = questionlist::RequireControlForKind(plan.group.kind);
    // Only choice controls read an answer list; questions with other controls keep answers empty.
    if (plan.control == questionlist::AnswerControl::Choice)
        plan.answers = readAnswers(plan.group.id);

    plan.caption = questions.field(Fields.QuestionCaptionField).asString();
    // A NULL show-amount column counts as false, and only the value 1 shows the amount, so 2 does
    // not.
    plan.showAmount = !questions.field(Fields.QuestionShowAmountField).isNull() &&
                      questions.field(Fields.QuestionShowAmountField).asInteger() == 1;
    // The amount is copied only when it is both shown and stored; otherwise plan.amount stays 0.
    if (plan.showAmount && plan.stored && plan.stored->amount)
        plan.amount = *plan.stored->amount;
    return plan;
}

void TQuestionlistStatements::lookupAnswerGroup(std::int64_t answerGroupId)
{
    platform::Query& q = need(AnswerGroups, "AnswerGroups");
    q.param(Fields.AnswerGroupsIdField, answerGroupId);
    openPrepared(q);
}

std::vector<TAnswerRow> TQuestionlistStatements::readAnswers(std::int64_t answerGroupId)
{
    platform::Query& q = need(Answers, "Answers");
    q.param(Fields.AnswerGroupIdField, answerGroupId);
    openPrepared(q);
    std::vector<TAnswerRow> answers;
    // recordCount sizes the vector before the loop, and the answers keep the statement's own
    // order.
    answers.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        TAnswerRow a;
        a.id = q.field(Fields.AnswerIdField).asInteger();
        a.answerGroup = q.field(Fields.AnswerGroupIdField).asInteger();
        a.value = q.field(Fields.AnswerValueField).asFloat();
        a.caption = q.field(Fields.AnswerCaptionField).asString();
        answers.push_back(std::move(a));
    }
    return answers;
}

std::optional<TStoredElement> TQuestionlistStatements::LookupStored(std::int64_t questionId)
{
    platform::Query& q = need(AnsweredElements, "AnsweredElements");
    setKeys(q, questionId);
    openPrepared(q);
    // No row means the question has never been stored. If several rows match, only the first is
    // read.
    if (q.eof())
        return std::nullopt;
    TStoredElement s;
    s.id = q.field(Fields.ElementIdField).asInteger();
    s.answerId = optionalInteger(q, Fields.ElementAnswerIdField);
    s.answerValue = optionalFloat(q, Fields.ElementAnswerValueField);
    // A NULL text leaves answerText empty rather than holding an empty string.
    if (!q.field(Fields.ElementAnswerTextField).isNull())
        s.answerText = q.field(Fields.ElementAnswerTextField).asString();
    s.amount = optionalInteger(q, Fields.ElementAmountField);
    return s;
}

std::int64_t TQuestionlistStatements::GetElementId()
{
    // NextElementId opens the statement and returns the smallest id minus 1, so each new row takes
    // a lower id than any before it.
    return TdmData::NextElementId(need(ElementId, "ElementId"));
}

// ---- Writing ----

void TQuestionlistStatements::StoreAnswer(std::int64_t questionId, const TElementAnswer& answer)
{
    // Looks the stored row up first; the other overload lets a caller that already has the row
    // skip this read.
    StoreAnswer(questionId, LookupStored(questionId), answer);
}

void TQuestionlistStatements::StoreAnswer(std::int64_t questionId,
                                          const std::optional<TStoredElement>& stored,
                                          const TElementAnswer& answer)
{
    platform::Query& q =
        need(stored ? UpdateElement : InsertElement, stored ? "UpdateElement" : "InsertElement");
    if (stored) {
        // An update finds its row by id alone. An insert needs the report, extra key and question
        // keys plus a fresh id.
        q.param(Fields.ElementIdField, stored->id);
    } else {
        setKeys(q, questionId);
        q.param(Fields.ElementIdField, GetElementId());
    }
    // All answer columns are rewritten on every store, and the answered date is the clock's
    // current time.
    q.param(Fields.ElementAnswerIdField, answer.answerId)
        .param(Fields.ElementAnswerValueField, answer.value)
        .param(Fields.ElementAnswerTextField, answer.text)
        .param(Fields.ElementAnswerGroupField, answer.answerGroup)
        .param(Fields.ElementAnsweredDateField, platform::clock().now());
    q.execute();
}

void TQuestionlistStatements::RemoveAnswer(const TStoredElement& stored)
{
    // Example: a row with amount 3 has only its answer cleared and is kept; a row with amount 0 or
    // none is deleted.
    platform::Query& q = stored.holdsAmount() ? need(ClearElementAnswer, "ClearElementAnswer")
                                              : need(DeleteElement, "DeleteElement");
    q.param(Fields.ElementIdField, stored.id);
    q.execute();
    // The callback runs only after execute returns, since a failing statement raises before
    // reaching it.
    if (AfterRemoval)
        AfterRemoval();
}

void TQuestionlistStatements::StoreAmount(std::int64_t questionId, std::int64_t amount)
{
    const auto stored = LookupStored(questionId);
    // The same insert-or-update choice as StoreAnswer, but only the amount column is written, so
    // any stored answer is left untouched.
    platform::Query& q = stored ? need(UpdateElementAmount, "UpdateElementAmount")
                                : need(InsertElementAmount, "InsertElementAmount");
    if (stored) {
        q.param(Fields.ElementIdField, stored->id);
    } else {
        setKeys(q, questionId);
        q.param(Fields.ElementIdField, GetElementId());
    }
    q.param(Fields.ElementAmountField, amount);
    q.execute();
}

void WireToReportData(TQuestionlistStatements& list, TdmData& data)
{
    TQuestionlistFields& f = list.Fields;
    // Each name here is also the parameter name in TdmData's statements (":ves_id",
    // ":ves_document_id" and so on). Changing one side alone leaves a parameter unbound.
    f.ElementIdField = "ves_id";
    f.ElementDocumentIdField = "ves_document_id";
    // The extra key is the group id, so answers are kept per report group.
    f.ElementExtraIdField = "ves_group_id";
    f.ElementQuestionIdField = "ves_question_id";
    f.ElementAnswerIdField = "ves_answer_id";
    f.ElementAnswerValueField = "ves_answer_value";
    f.ElementEditstateField = "ves_editstate";
    f.ElementAnswerGroupField = "ves_answer_group";
    f.ElementAnswerTextField = "ves_answer_text";
    f.ElementAnsweredDateField = "ves_answered_date";
    f.ElementRemarkField = "ves_remark";
    f.ElementAmountField = "ves_amount";
    f.ElementTotalAmountField = "ves_total_amount";
    f.QuestionIdField = "vqs_id";
    f.QuestionGroupIdField = "vqg_group_id";
    f.QuestionCaptionField = "vqs_inquery_text";
    f.QuestionAnswerGroupIdField = "vqs_answer_group";
    f.QuestionShowAmountField = "vqs_show_amount";
    f.AnswerIdField = "ans_id";
    f.AnswerIndexField = "ans_index";
    f.AnswerGroupIdField = "ans_answer_group";
    f.AnswerValueField = "ans_value";
    f.AnswerCaptionField = "ans_caption";
    f.AnswerVisibleField = "ans_visible";
    f.AnswerGroupsMinField = "ags_min_value";
    f.AnswerGroupsMaxField = "ags_max_value";
    f.AnswerGroupsIdField = "ags_id";
    f.AnswerGroupsStartValueField = "ags_start_value";
    f.AnswerGroupsIncrementValueField = "ags_increment_value";
    f.AnswerGroupsValueTypeField = "ags_value_type";
    f.AnswerGroupsDecimalsField = "ags_decimals";
    f.AnswerGroupsComponentTypeField = "ags_answer_component_kind";

    // From here on the list owns each new statement.
    list.InsertElement = data.InsertElement();
    list.UpdateElement = data.UpdateElement();
    list.DeleteElement = data.DeleteElement();
    list.InsertElementAmount = data.InsertElementAmount();
    list.UpdateElementAmount = data.UpdateElementAmount();
    list.ClearElementAnswer = data.ClearElementAnswer();
    // After each removal, the write-ahead log is emptied through the data module.
    list.AfterRemoval = &TdmData::EmptyLogAfterRemoval;
    list.ElementId = data.GetElementId();
    list.Questions = data.LoadAllGroupKindQuestions();
    list.AnsweredElements = data.LoadCurrentElement();
    list.AnswerGroups = data.LoadCurrentAnswerGroup();
    list.Answers = data.LoadAnswerGroupAnswers();
}
