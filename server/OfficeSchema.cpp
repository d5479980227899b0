/*
 * Keeps the server's fixed table knowledge in function-local static vectors that are built on
 * first use, and turns it into the DDL text returned by schemaSql. Each master table is generated
 * with account_id, changed_at, an index on both, and four triggers. The triggers keep changed_at
 * current and keep the deletions table in step with inserts, deletes and key changes. Upload
 * tables get account_id, device_id and received_at instead. dataSets derives two sets from each
 * master table, and the find functions return pointers into these vectors that stay valid for the
 * life of the program.
 */
#include "OfficeSchema.h"

#include "core/platform/Database.h"

#include <algorithm>
#include <cctype>

namespace office {

namespace {

// Short aliases of the column kinds, used only to keep the table lists below compact.
constexpr auto I = ColumnKind::Integer;
constexpr auto R = ColumnKind::Real;
constexpr auto T = ColumnKind::Text;

// Text, and any value outside the three enumerators, falls through to TEXT.
const char* sqlType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Integer:
        return "INTEGER";
    case ColumnKind::Real:
        return "REAL";
    case ColumnKind::Text:
        break;
    }
    return "TEXT";
}

std::string q(const std::string& name)
{
    return platform::quoteIdentifier(name);
}

// A text literal of a name from this file (no quotes inside).
std::string lit(const std::string& name)
{
    // Gives the table_name value written by the triggers, so deletions stores t.name exactly as
    // spelled in masterTables.
    return "'" + name + "'";
}

std::string columnList(const TableDef& t)
{
    std::string sql;
    // Each column begins with a comma, so the caller must write one column first. For
    // tbl_relation_kinds this adds the quoted rtk_id INTEGER and rtk_description TEXT after
    // account_id, each on its own line.
    for (const ColumnDef& c : t.columns)
        sql += ",\n  " + q(c.name) + " " + sqlType(c.kind);
    return sql;
}

// Master rows carry their account and the server time of their last change; triggers keep that
// time and record deleted keys, so that edits made directly in the database reach the devices too.
std::string masterTableSql(const TableDef& t)
{
    const std::string name = q(t.name), key = q(t.key), tn = lit(t.name);
    // SQLite's current local time as text in the form YYYY-MM-DD HH:MM:SS; stamps in this form
    // compare as text in time order.
    const std::string now = "datetime('now','localtime')";
    // The key is unique per account only, so two accounts may share an adk_id. The default stamps
    // every insert that names no changed_at.
    std::string sql = "CREATE TABLE IF NOT EXISTS " + name + " (\n  account_id INTEGER NOT NULL" +
                      columnList(t) + ",\n  changed_at TEXT NOT NULL DEFAULT (" + now +
                      "),\n  PRIMARY KEY (account_id, " + key + ")\n);\n";
    sql += "CREATE INDEX IF NOT EXISTS " + q(t.name + "_changed") + " ON " + name +
           " (account_id, changed_at);\n";
    // Fires only when an update left changed_at as it was, and then stamps the row with the
    // current time; an update that sets changed_at itself keeps its value. The WHERE clause uses
    // NEW's key, so it still finds the row after a key change.
    sql += "CREATE TRIGGER IF NOT EXISTS " + q(t.name + "_touch") + " AFTER UPDATE ON " + name +
           " WHEN NEW.changed_at IS OLD.changed_at BEGIN UPDATE " + name + " SET changed_at = " + now +
           " WHERE account_id = NEW.account_id AND " + key + " = NEW." + key + "; END;\n";
    // A key change counts as deleting the old key and inserting the new one. For example, changing
    // rtk_id 11 to 12 records 11 in deletions for this account and removes any record for 12, so a
    // device drops the old row and receives the new one.
    sql += "CREATE TRIGGER IF NOT EXISTS " + q(t.name + "_rekey") + " AFTER UPDATE OF " + key + " ON " +
           name + " WHEN NEW." + key + " IS NOT OLD." + key +
           " BEGIN INSERT OR REPLACE INTO deletions (account_id, table_name, key_value, deleted_at) VALUES"
           " (OLD.account_id, " +
           tn + ", OLD." + key + ", " + now +
           ");"
           " DELETE FROM deletions WHERE account_id = NEW.account_id AND table_name = " +
           tn + " AND key_value = NEW." + key + "; END;\n";
    // INSERT OR REPLACE on the deletions key keeps one record per key, carrying the time of its
    // last deletion.
    sql += "CREATE TRIGGER IF NOT EXISTS " + q(t.name + "_deleted") + " AFTER DELETE ON " + name +
           " BEGIN INSERT OR REPLACE INTO deletions (account_id, table_name, key_value, deleted_at) VALUES"
           " (OLD.account_id, " +
           tn + ", OLD." + key + ", " + now + "); END;\n";
    // A key inserted again after a delete loses its deletion record, so it does not appear in both
    // the changed set and the deleted set.
    sql += "CREATE TRIGGER IF NOT EXISTS " + q(t.name + "_inserted") + " AFTER INSERT ON " + name +
           " BEGIN DELETE FROM deletions WHERE account_id = NEW.account_id AND table_name = " + tn +
           " AND key_value = NEW." + key + "; END;\n";
    return sql;
}

// Upload tables have no changed_at and no triggers. Their own key alone is the primary key, so a
// key is unique across all accounts and devices, unlike in the master tables.
std::string uploadTableSql(const TableDef& t)
{
    std::string sql = "CREATE TABLE IF NOT EXISTS " + q(t.name) +
                      " (\n  account_id INTEGER NOT NULL,\n"
                      "  device_id INTEGER NOT NULL,\n  received_at TEXT NOT NULL" +
                      columnList(t) + ",\n  PRIMARY KEY (" + q(t.key) + ")\n);\n";
    return sql;
}

} // namespace

// The four-iterator std::equal returns false when the lengths differ, so "abc" and "ABCD" differ.
// Bytes reach tolower as unsigned char, which keeps bytes above 127 valid arguments.
bool sameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

int TableDef::columnIndex(const std::string& column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (sameName(columns[i].name, column))
            return static_cast<int>(i);
    return -1;
}

// Built once on the first call and never changed afterwards, which keeps valid the TableDef
// pointers held by dataSets and returned by findMasterTable.
const std::vector<TableDef>& masterTables()
{
    static const std::vector<TableDef> tables = {
        {"tbl_app_document_kinds",
         "adk_id",
         {{"adk_id", I}, {"adk_description", T}, {"adk_start_date", T}, {"adk_end_date", T}}},
        {"tbl_document_kind_relations",
         "dkr_id",
         {{"dkr_id", I},
          {"dkr_document_kind_id", I},
          {"dkr_relation_kind_id", I},
          {"dkr_start_date", T},
          {"dkr_end_date", T}}},
        {"tbl_relation_kinds", "rtk_id", {{"rtk_id", I}, {"rtk_description", T}}},
        {"tbl_document_group_kinds",
         "dgk_id",
         {{"dgk_id", I},
          {"dgk_document_kind_id", I},
          {"dgk_name", T},
          {"dgk_index", I},
          {"dgk_questionlist_id", I},
          {"dgk_start_date", T},
          {"dgk_end_date", T}}},
        {"tbl_visitreport_question_group",
         "vqg_id",
         {{"vqg_id", I},
          {"vqg_group_id", I},
          {"vqg_question_id", I},
          {"vqg_index", I},
          {"vqg_start_date", T},
          {"vqg_end_date", T}}},
        {"tbl_visitreport_questions",
         "vqs_id",
         {{"vqs_id", I}, {"vqs_inquery_text", T}, {"vqs_answer_group", I}, {"vqs_show_amount", I}}},
        {"tbl_answer_groups",
         "ags_id",
         {{"ags_id", I},
          {"ags_answer_component_kind", T},
          {"ags_min_value", R},
          {"ags_max_value", R},
          {"ags_start_value", R},
          {"ags_increment_value", R},
          {"ags_value_type", T},
          {"ags_decimals", I}}},
        {"tbl_answers",
         "ans_id",
         {{"ans_id", I},
          {"ans_answer_group", I},
          {"ans_index", I},
          {"ans_value", R},
          {"ans_caption", T},
          {"ans_visible", T}}},
        {"tbl_projects",
         "rel_id",
         {{"rel_id", I},
          {"rel_kind_id", I},
          {"cn_more_id", T},
          {"cn_lastname", T},
          {"rel_vervaldatum", T},
          {"regioncode", I}}},
        {"tbl_debtors",
         "rel_id",
         {{"rel_id", I}, {"rel_kind_id", I}, {"cn_more_id", T}, {"cn_lastname", T}, {"rel_vervaldatum", T}}},
        {"tbl_employees",
         "rel_id",
         {{"rel_id", I},
          {"rel_kind_id", I},
          {"cn_more_id", T},
          {"cn_lastname", T},
          {"cn_firstname", T},
          {"pe_voorvoegsels", T},
          {"cn_searchname", T},
          {"we_datum_uit_dienst", T}}},
        {"tbl_prospects",
         "rel_id",
         {{"rel_id", I}, {"rel_kind_id", I}, {"cn_more_id", T}, {"cn_lastname", T}, {"rel_vervaldatum", T}}},
    };
    return tables;
}

const std::vector<UploadTableDef>& uploadTables()
{
    // A reference names a column, the upload table whose key it holds, and that key; for example,
    // ves_group_id holds a dgs_id of tbl_document_groups. Every reference points to a table
    // earlier in this list, and tbl_visitreport_sendque refers to none.
    static const std::vector<UploadTableDef> tables = {
        {{"tbl_visitreport_sendque",
          "vrs_id",
          {{"vrs_id", I},
           {"vrs_document_kind", I},
           {"vrs_relation", I},
           {"vrs_local_made", I},
           {"vrs_plan_date", T},
           {"vrs_week", I},
           {"vrs_conversation_report", T},
           {"vrs_contact", T},
           {"vrs_state", I},
           {"vrs_datetime_ready", T},
           {"vrs_signcustomer", T},
           {"vrs_signcontroller", T},
           {"vrs_longitude", T},
           {"vrs_latitude", T},
           {"vrs_remotedevice_id", I},
           {"vrs_workorder_id", T}}},
         "gn_visitreport_sendque",
         {}},
        {{"tbl_visitreport_appointments",
          "vas_id",
          {{"vas_id", I},
           {"vas_document_id", I},
           {"vas_description", T},
           {"vas_person", T},
           {"vas_date", T}}},
         "gn_visitreport_appointments",
         {{"vas_document_id", "tbl_visitreport_sendque", "vrs_id"}}},
        {{"tbl_document_groups",
          "dgs_id",
          {{"dgs_id", I},
           {"dgs_document_id", I},
           {"dgs_group_kind", I},
           {"dgs_name", T},
           {"dgs_state", I},
           {"dgs_remark", T}}},
         "gn_document_groups",
         {{"dgs_document_id", "tbl_visitreport_sendque", "vrs_id"}}},
        {{"tbl_visitreport_elements",
          "ves_id",
          {{"ves_id", I},
           {"ves_document_id", I},
           {"ves_group_id", I},
           {"ves_question_id", I},
           {"ves_answer_id", I},
           {"ves_answer_value", R},
           {"ves_answer_text", T},
           {"ves_answer_group", I},
           {"ves_answered_date", T},
           {"ves_amount", I},
           {"ves_total_amount", I},
           {"ves_remark", T},
           {"ves_editstate", I}}},
         "gn_visitreport_elements",
         {{"ves_group_id", "tbl_document_groups", "dgs_id"},
          {"ves_document_id", "tbl_visitreport_sendque", "vrs_id"}}},
    };
    return tables;
}

const std::vector<DataSetDef>& dataSets()
{
    // Runs once, on first use, and fills the vector with the twelve change sets followed by the
    // twelve deletion sets. Every table named below is in masterTables, so no set gets a null
    // table.
    static const std::vector<DataSetDef> sets = [] {
        const std::vector<std::pair<std::string, std::string>> names = {
            {"DocumentKinds", "tbl_app_document_kinds"},
            {"DocumentKindRelations", "tbl_document_kind_relations"},
            {"RelationKinds", "tbl_relation_kinds"},
            {"GroupKinds", "tbl_document_group_kinds"},
            {"QuestionGroups", "tbl_visitreport_question_group"},
            {"Questions", "tbl_visitreport_questions"},
            {"AnswerGroups", "tbl_answer_groups"},
            {"Answers", "tbl_answers"},
            {"Projects", "tbl_projects"},
            {"Debtors", "tbl_debtors"},
            {"Employees", "tbl_employees"},
            {"Prospects", "tbl_prospects"},
        };
        std::vector<DataSetDef> out;
        // Answers, for example, reads tbl_answers with deletions false and the parameter
        // changedsince.
        for (const auto& [set, table] : names)
            out.push_back({set, findMasterTable(table), false, "changedsince"});
        // AnswersDeleted reads the same table with deletions true and the parameter deletedsince.
        for (const auto& [set, table] : names)
            out.push_back({set + "Deleted", findMasterTable(table), true, "deletedsince"});
        return out;
    }();
    return sets;
}

const TableDef* findMasterTable(const std::string& name)
{
    // Exact, case-sensitive match, unlike findUploadTable.
    for (const TableDef& t : masterTables())
        if (t.name == name)
            return &t;
    return nullptr;
}

const UploadTableDef* findUploadTable(const std::string& name)
{
    // Matches with sameName, so the case of the name does not matter.
    for (const UploadTableDef& t : uploadTables())
        if (sameName(t.table.name, name))
            return &t;
    return nullptr;
}

const DataSetDef* findDataSet(const std::string& name)
{
    // Exact and case-sensitive: a set name must be spelled as in dataSets.
    for (const DataSetDef& s : dataSets())
        if (s.name == name)
            return &s;
    return nullptr;
}

std::string schemaSql()
{
    // The deletions key (account_id, table_name, key_value) is what lets the triggers' INSERT OR
    // REPLACE keep one record per key. CREATE TABLE IF NOT EXISTS leaves an existing table
    // unchanged, so a column added here reaches no database that already has that table.
    std::string sql = R"(
CREATE TABLE IF NOT EXISTS accounts (
  account_id INTEGER PRIMARY KEY,
  name TEXT
);
CREATE TABLE IF NOT EXISTS devices (
  account_id INTEGER NOT NULL REFERENCES accounts (account_id),
  device_id INTEGER NOT NULL,
  name TEXT,
  PRIMARY KEY (account_id, device_id)
);
CREATE TABLE IF NOT EXISTS generators (
  name TEXT PRIMARY KEY,
  value INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS deletions (
  account_id INTEGER NOT NULL,
  table_name TEXT NOT NULL,
  key_value INTEGER NOT NULL,
  deleted_at TEXT NOT NULL,
  PRIMARY KEY (account_id, table_name, key_value)
);
CREATE TABLE IF NOT EXISTS acknowledgements (
  account_id INTEGER NOT NULL,
  device_id INTEGER NOT NULL,
  kind TEXT NOT NULL,
  item_id INTEGER NOT NULL,
  acknowledged_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS committed_transactions (
  transaction_id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL,
  device_id INTEGER NOT NULL,
  committed_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS refused_transactions (
  transaction_id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL,
  device_id INTEGER NOT NULL,
  status INTEGER NOT NULL,
  cause TEXT NOT NULL,
  refused_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS backups (
  account_id INTEGER NOT NULL,
  device_id INTEGER NOT NULL,
  file_name TEXT NOT NULL,
  size INTEGER NOT NULL,
  received_at TEXT NOT NULL
);
)";
    // The master tables with their triggers follow the fixed tables, and the upload tables come
    // last, each group in the order of its list.
    for (const TableDef& t : masterTables())
        sql += masterTableSql(t);
    for (const UploadTableDef& t : uploadTables())
        sql += uploadTableSql(t.table);
    return sql;
}

} // namespace office
