/*
 * Provides test rows for the question list and helpers that read or write one answer row of the
 * report's group. questionlistSql returns a fixed script whose ids match the ql constants.
 * answerRow flattens a stored element row into a pipe-joined string for comparison. storeAnswerRow
 * inserts one element row, filling the report and group keys from those constants.
 */
#include "support/QuestionlistData.h"

#include <initializer_list>

namespace testing_support {

std::string questionlistSql()
{
    // Kind 72 ends on 2020-01-01, before the others start. Answer 14 has its visible flag off, and
    // the flags come in the spellings 'true', 'TRUE' and 'false'. In group 2, ans_index order (24
    // first) differs from id order (21 first). Question 102 has a NULL show_amount and 108 has 1.
    return R"(
insert into tbl_app_document_kinds (adk_id, adk_description, adk_start_date) values (7, 'Onderhoud', '2020-01-01');
insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_state) values (-5, 7, 100, 0);
insert into tbl_document_group_kinds (dgk_id, dgk_document_kind_id, dgk_name, dgk_index, dgk_questionlist_id,
    dgk_start_date, dgk_end_date) values
    (70, 7, 'Algemeen', 1, 1, '2020-01-01', NULL),
    (71, 7, 'Veiligheid', 2, 2, '2020-01-01', NULL),
    (72, 7, 'Vervallen', 3, 2, '2019-01-01', '2020-01-01');
insert into tbl_document_groups (dgs_id, dgs_document_id, dgs_group_kind, dgs_name, dgs_state, dgs_remark)
    values (-3, -5, 70, 'Algemeen', 1, 'Eerste bezoek');
insert into tbl_answer_groups (ags_id, ags_answer_component_kind, ags_min_value, ags_max_value, ags_start_value,
    ags_increment_value, ags_value_type, ags_decimals) values
    (1, 'Tekst', NULL, NULL, NULL, NULL, NULL, NULL),
    (2, 'Tekst', NULL, NULL, NULL, NULL, NULL, NULL),
    (3, 'Getal', 0, 500, 10, 1, NULL, NULL),
    (4, 'Cijfer', -20, 150, 20, 0.5, 'FLOAT', 1),
    (5, 'Open', NULL, 10.5, NULL, NULL, NULL, NULL),
    (6, 'Datum', NULL, NULL, NULL, NULL, NULL, NULL),
    (7, 'Tijd', NULL, NULL, NULL, NULL, NULL, NULL),
    (8, 'Tekst', NULL, NULL, NULL, NULL, NULL, NULL),
    (9, 'Tekst', NULL, NULL, NULL, NULL, NULL, NULL);
insert into tbl_answers (ans_id, ans_answer_group, ans_index, ans_value, ans_caption, ans_visible) values
    (11, 1, 1, 1, 'Ja', 'true'), (12, 1, 2, 0, 'Nee', 'true'), (13, 1, 3, 0.1, 'NVT', 'TRUE'),
    (14, 1, 4, 0, 'Verborgen', 'false'),
    (24, 2, 1, 4, 'Geel met zwarte strepen', 'true'), (21, 2, 2, 1, 'Rood zoals de brandweer', 'true'),
    (22, 2, 3, 2, 'Groen zoals het gras', 'true'), (23, 2, 4, 3, 'Blauw zoals de lucht', 'true'),
    (31, 8, 1, 1, 'Ja', 'true'), (32, 8, 2, 0, 'Nee', 'true'),
    (41, 9, 1, 1, 'Ja', 'true'), (42, 9, 2, 0, 'Nee', 'true');
insert into tbl_visitreport_questions (vqs_id, vqs_inquery_text, vqs_answer_group, vqs_show_amount) values
    (101, 'Is de ruimte schoon?', 1, 0),
    (102, 'Welke kleur heeft de deur?', 2, NULL),
    (103, 'Aantal aanwezige personen', 3, 0),
    (104, 'Temperatuur in de ruimte', 4, 0),
    (105, 'Bijzonderheden', 5, 0),
    (106, 'Datum laatste controle', 6, 0),
    (107, 'Tijdstip van aankomst', 7, 0),
    (108, 'Zijn er gebreken gevonden?', 8, 1),
    (201, 'Brandblusser aanwezig?', 9, 0);
insert into tbl_visitreport_question_group (vqg_id, vqg_group_id, vqg_question_id, vqg_index, vqg_start_date) values
    (1, 1, 101, 1, '2020-01-01'), (2, 1, 102, 2, '2020-01-01'), (3, 1, 103, 3, '2020-01-01'),
    (4, 1, 104, 4, '2020-01-01'), (5, 1, 105, 5, '2020-01-01'), (6, 1, 106, 6, '2020-01-01'),
    (7, 1, 107, 7, '2020-01-01'), (8, 1, 108, 8, '2020-01-01'),
    (9, 2, 201, 1, '2020-01-01');
)";
}

std::string answerRow(platform::Connection& con, int question)
{
    platform::Query q(con, "select * from tbl_visitreport_elements where ves_question_id=:q");
    q.param("q", question);
    q.open();
    // A missing row gives an empty string, while a row with every column NULL gives
    // "-|-|-|-|-|-|-".
    if (q.eof())
        return {};
    std::string out;
    // The columns are joined in this fixed order. For example, id 1, answer 11 and value 1 with
    // the rest NULL give "1|11|1|-|-|-|-".
    for (const char* c : {"ves_id", "ves_answer_id", "ves_answer_value", "ves_answer_text",
                          "ves_answer_group", "ves_answered_date", "ves_amount"}) {
        if (!out.empty())
            out += "|";
        out += q.field(c).isNull() ? "-" : q.field(c).asString();
    }
    return out;
}

void storeAnswerRow(platform::Connection& con, int id, int question, const std::string& columns,
                    const std::string& values)
{
    // The columns and values are pasted into the SQL as they are, so each must begin with a comma.
    // For example, id 1, question 108, ", ves_amount" and ", 4" give "(ves_id, ves_document_id,
    // ves_group_id, ves_question_id, ves_amount) values (1, -5, -3, 108, 4)".
    con.execute(
        "insert into tbl_visitreport_elements (ves_id, ves_document_id, ves_group_id, ves_question_id" +
        columns + ") values (" + std::to_string(id) + ", " + std::to_string(ql::kReport) + ", " +
        std::to_string(ql::kGroup) + ", " + std::to_string(question) + values + ")");
}

} // namespace testing_support
