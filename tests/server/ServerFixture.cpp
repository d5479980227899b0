/*
 * Builds the JSON upload arrays that the tests send to the DatasetArray method: one each for a
 * report, its appointments, its document groups and their elements. Each public builder fixes its
 * table's column headers as [name, numeric code, type name] triples. It hands them to build, which
 * lays out the table name, key column, headers, rows and a "recstate" pair, then appends
 * name/value option pairs such as the master table, the foreign key link and the transaction id.
 * Group and element uploads get a state of 1 for every row from ones.
 */
#include "ServerFixture.h"

using nlohmann::json;

namespace testing_support {

namespace {

// Each (name, value) becomes a two-element array, kept in list order; an empty list gives an empty
// array, so build then appends nothing.
json pairs(const std::vector<std::pair<std::string, std::string>>& list)
{
    json out = json::array();
    for (const auto& [name, value] : list)
        out.push_back(json::array({name, value}));
    return out;
}

json build(const std::string& table, const std::string& key, const json& headers, const json& rows,
           const json& states, const json& extra)
{
    // The first five elements always come in this order, with the options after them; states is
    // placed as given and its length is not checked against rows here.
    json upload = json::array({table, key, headers, rows, json::array({"recstate", states})});
    for (const json& p : extra)
        upload.push_back(p);
    return upload;
}

// One 1 per row: three rows give [1,1,1], and an empty rows array gives [].
json ones(const json& rows)
{
    return json(std::vector<int>(rows.size(), 1));
}

} // namespace

json reportUpload(const std::string& tid, const json& rows, const json& states)
{
    const json headers = json::parse(R"([["vrs_id",1,"INTEGER"],["vrs_document_kind",1,"INTEGER"],
        ["vrs_relation",1,"INTEGER"],["vrs_state",1,"INTEGER"],["vrs_local_made",1,"INTEGER"],
        ["vrs_conversation_report",6,"MEMO"]])");
    // The report upload is a master with no foreign key; tid travels as the last option pair, so
    // every upload built with the same tid names the same transaction.
    return build("tbl_visitreport_sendque", "vrs_id", headers, rows, states,
                 pairs({{"ismaster", "true"},
                        {"primary", "vrs_id"},
                        {"ack", "vrs_id"},
                        {"delfkey", "true"},
                        {"autoid", "gn_visitreport_sendque"},
                        {"transaction", tid}}));
}

json appointmentUpload(const std::string& tid, const json& rows, const json& states)
{
    const json headers = json::parse(R"([["vas_id",1,"INTEGER"],["vas_document_id",1,"INTEGER"],
        ["vas_description",6,"MEMO"]])");
    // Appointments link vas_document_id to vrs_id: in the tests an appointment row with document
    // id -1 belongs to the report row with id -1 staged in the same transaction.
    return build("tbl_visitreport_appointments", "vas_id", headers, rows, states,
                 pairs({{"master", "tbl_visitreport_sendque"},
                        {"primary", "vas_id"},
                        {"foreignkey", "vas_document_id=vrs_id"},
                        {"ack", "vas_id"},
                        {"delfkey", "false"},
                        {"autoid", "gn_visitreport_appointments"},
                        {"transaction", tid}}));
}

json groupUpload(const std::string& tid, const json& rows)
{
    const json headers = json::parse(R"([["dgs_id",1,"INTEGER"],["dgs_document_id",1,"INTEGER"],
        ["dgs_group_kind",1,"INTEGER"],["dgs_name",6,"MEMO"]])");
    // Groups are marked both as a master, of the elements, and as a detail of the report.
    return build("tbl_document_groups", "dgs_id", headers, rows, ones(rows),
                 pairs({{"ismaster", "true"},
                        {"master", "tbl_visitreport_sendque"},
                        {"primary", "dgs_id"},
                        {"foreignkey", "dgs_document_id=vrs_id"},
                        {"ack", "dgs_id"},
                        {"delfkey", "false"},
                        {"autoid", "gn_document_groups"},
                        {"transaction", tid}}));
}

json elementUpload(const std::string& tid, const json& rows)
{
    const json headers = json::parse(R"([["ves_id",1,"INTEGER"],["ves_document_id",1,"INTEGER"],
        ["ves_group_id",1,"INTEGER"],["ves_question_id",1,"INTEGER"],["ves_answer_value",4,"DOUBLE"],
        ["ves_answer_text",6,"MEMO"]])");
    // Elements link to their group through ves_group_id=dgs_id, not to the report directly.
    return build("tbl_visitreport_elements", "ves_id", headers, rows, ones(rows),
                 pairs({{"master", "tbl_document_groups"},
                        {"primary", "ves_id"},
                        {"foreignkey", "ves_group_id=dgs_id"},
                        {"ack", "ves_id"},
                        {"delfkey", "false"},
                        {"autoid", "gn_visitreport_elements"},
                        {"transaction", tid}}));
}

} // namespace testing_support
