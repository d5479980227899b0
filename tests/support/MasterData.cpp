/*
 * Writes master data rows into a profile database through the fixture's connection. Each public
 * method builds a list of values named after the statement's placeholders and passes it to insert,
 * which binds them by name and runs the statement once. An empty date is stored as NULL. relation
 * picks the table from the relation kind.
 */
#include "support/MasterData.h"

#include "core/platform/Errors.h"

namespace testing_support {

namespace {

// An empty optional becomes SQL NULL; otherwise the date is bound as the given text.
platform::Value dateValue(const DateText& d)
{
    return d ? platform::Value(*d) : platform::Value(platform::Null{});
}

// Widens int arguments to std::int64_t before they become a Value.
platform::Value intValue(std::int64_t v)
{
    return platform::Value(v);
}

} // namespace

// Each name must match a ":name" placeholder in sql; binding goes through platform::Query on the
// fixture's DbCon.
void MasterData::insert(const std::string& sql,
                        const std::vector<std::pair<std::string, platform::Value>>& values)
{
    platform::Query q(m_fixture.connection->DbCon, sql);
    for (const auto& [name, value] : values)
        q.param(name, value);
    q.execute();
}

// end defaults to nullopt and is then stored as NULL.
void MasterData::documentKind(int adkId, const std::string& description, DateText start, DateText end)
{
    insert("insert into tbl_app_document_kinds (adk_id, adk_description, adk_start_date, adk_end_date) "
           "values (:id, :d, :s, :e)",
           {{"id", intValue(adkId)}, {"d", description}, {"s", dateValue(start)}, {"e", dateValue(end)}});
}

// documentKind and relationKind are the ids of rows in those tables, stored in
// dkr_document_kind_id and dkr_relation_kind_id.
void MasterData::documentKindRelation(int dkrId, int documentKind, int relationKind, DateText start,
                                      DateText end)
{
    insert("insert into tbl_document_kind_relations (dkr_id, dkr_document_kind_id, dkr_relation_kind_id, "
           "dkr_start_date, dkr_end_date) values (:id, :dk, :rk, :s, :e)",
           {{"id", intValue(dkrId)},
            {"dk", intValue(documentKind)},
            {"rk", intValue(relationKind)},
            {"s", dateValue(start)},
            {"e", dateValue(end)}});
}

void MasterData::relationKind(int rtkId, const std::string& description)
{
    insert("insert into tbl_relation_kinds (rtk_id, rtk_description) values (:id, :d)",
           {{"id", intValue(rtkId)}, {"d", description}});
}

// documentKind and questionList are stored as the ids of the linked rows; index goes into
// dgk_index.
void MasterData::groupKind(int dgkId, int documentKind, const std::string& name, int index, int questionList,
                           DateText start, DateText end)
{
    insert("insert into tbl_document_group_kinds (dgk_id, dgk_document_kind_id, dgk_name, dgk_index, "
           "dgk_questionlist_id, dgk_start_date, dgk_end_date) values (:id, :dk, :n, :i, :q, :s, :e)",
           {{"id", intValue(dgkId)},
            {"dk", intValue(documentKind)},
            {"n", name},
            {"i", intValue(index)},
            {"q", intValue(questionList)},
            {"s", dateValue(start)},
            {"e", dateValue(end)}});
}

// questionList is stored in vqg_group_id, and question in vqg_question_id.
void MasterData::questionListEntry(int vqgId, int questionList, int question, int index, DateText start,
                                   DateText end)
{
    insert("insert into tbl_visitreport_question_group (vqg_id, vqg_group_id, vqg_question_id, vqg_index, "
           "vqg_start_date, vqg_end_date) values (:id, :l, :q, :i, :s, :e)",
           {{"id", intValue(vqgId)},
            {"l", intValue(questionList)},
            {"q", intValue(question)},
            {"i", intValue(index)},
            {"s", dateValue(start)},
            {"e", dateValue(end)}});
}

// answerGroup 0 is stored as NULL and any other value as given; showAmount defaults to 0.
void MasterData::question(int vqsId, const std::string& text, int answerGroup, int showAmount)
{
    insert(
        "insert into tbl_visitreport_questions (vqs_id, vqs_inquery_text, vqs_answer_group, vqs_show_amount) "
        "values (:id, :t, :ag, :sa)",
        {{"id", intValue(vqsId)},
         {"t", text},
         {"ag", answerGroup ? intValue(answerGroup) : platform::Value(platform::Null{})},
         {"sa", intValue(showAmount)}});
}

void MasterData::answerGroup(int agsId, const std::string& componentKind)
{
    insert("insert into tbl_answer_groups (ags_id, ags_answer_component_kind) values (:id, :k)",
           {{"id", intValue(agsId)}, {"k", componentKind}});
}

// value is bound as a double; caption and visible are bound as text.
void MasterData::answer(int ansId, int answerGroup, int index, double value, const std::string& caption,
                        const std::string& visible)
{
    insert(
        "insert into tbl_answers (ans_id, ans_answer_group, ans_index, ans_value, ans_caption, ans_visible) "
        "values (:id, :ag, :i, :v, :c, :vis)",
        {{"id", intValue(ansId)},
         {"ag", intValue(answerGroup)},
         {"i", intValue(index)},
         {"v", value},
         {"c", caption},
         {"vis", visible}});
}

// The five shared values go to every table. date lands in rel_vervaldatum, except for kind 13
// where it lands in we_datum_uit_dienst.
void MasterData::relation(int kind, int relId, const std::string& number, const std::string& lastname,
                          DateText date, std::optional<int> regioncode)
{
    std::vector<std::pair<std::string, platform::Value>> values = {{"id", intValue(relId)},
                                                                   {"k", intValue(kind)},
                                                                   {"nr", number},
                                                                   {"ln", lastname},
                                                                   {"d", dateValue(date)}};
    switch (kind) {
    case 1:
        // Only kind 1 binds rc, so regioncode is ignored for every other kind.
        values.emplace_back("rc", regioncode ? intValue(*regioncode) : platform::Value(platform::Null{}));
        insert("insert into tbl_projects (rel_id, rel_kind_id, cn_more_id, cn_lastname, rel_vervaldatum, "
               "regioncode) "
               "values (:id, :k, :nr, :ln, :d, :rc)",
               values);
        return;
    case 11:
        insert("insert into tbl_debtors (rel_id, rel_kind_id, cn_more_id, cn_lastname, rel_vervaldatum) "
               "values (:id, :k, :nr, :ln, :d)",
               values);
        return;
    case 13:
        insert(
            "insert into tbl_employees (rel_id, rel_kind_id, cn_more_id, cn_lastname, we_datum_uit_dienst) "
            "values (:id, :k, :nr, :ln, :d)",
            values);
        return;
    case 23:
        insert("insert into tbl_prospects (rel_id, rel_kind_id, cn_more_id, cn_lastname, rel_vervaldatum) "
               "values (:id, :k, :nr, :ln, :d)",
               values);
        return;
    // Any other kind, such as 2, throws before anything is inserted.
    default:
        throw platform::Error("no relation table for kind " + std::to_string(kind));
    }
}

} // namespace testing_support
