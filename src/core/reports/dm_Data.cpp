/*
 * Holds the SQL for visit reports in the current profile database. Reads either return open
 * queries or statements that callers bind and run themselves. Every write first refuses a report
 * that has a commit record, either by report id or by looking up the report that owns a group,
 * appointment or answer row. Writes that remove data, by deleting a row or emptying a text, then
 * truncate the write-ahead log through emptyLog, and other writes retry any truncation that had to
 * wait. The question list's statements are built here and handed over by WireToReportData.
 */
#include "core/reports/dm_Data.h"

#include "core/data/CommitRecords.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"

#include <algorithm>
#include <initializer_list>
#include <strings.h>
#include <utility>

// Starts as null; nothing in this file assigns it.
TdmData* dmData = nullptr;

namespace {

using QueryPtr = TdmData::QueryPtr;

std::string idText(std::int64_t id)
{
    return std::to_string(id);
}

// Today's date as the validity columns are compared with it: "yyyy-mm-dd".
std::string today()
{
    return platform::clock().now().toDbText().substr(0, 10);
}

QueryPtr statement(const std::string& sql)
{
    // Left unopened, because callers bind parameters and then open or execute it themselves.
    return CurrentDatabaseConnection().CreateQry(sql, false);
}

QueryPtr openQuery(const std::string& sql)
{
    // Callers read this result at once (eof, isEmpty, field), so it comes back open.
    return CurrentDatabaseConnection().CreateQry(sql, true);
}

// A statement whose validity windows compare with :today, bound to today's date.
QueryPtr datedStatement(const std::string& sql)
{
    auto qry = statement(sql);
    // The date is bound when the statement is made, not when it runs, so a statement that is kept
    // keeps that day.
    qry->param("today", today());
    return qry;
}

QueryPtr openDated(const std::string& sql)
{
    auto qry = datedStatement(sql);
    qry->open();
    return qry;
}

void executeSql(const std::string& sql)
{
    statement(sql)->execute();
}

// Runs a write with its named parameters.
void executeWith(const std::string& sql,
                 std::initializer_list<std::pair<const char*, platform::Value>> params)
{
    auto qry = statement(sql);
    // Each pair binds one named parameter; the Value variant carries integers, text or Null alike.
    for (const auto& [name, value] : params)
        qry->param(name, value);
    qry->execute();
}

// A moment as the data layer stores it.
platform::Value moment(const platform::DateTime& value)
{
    return value.toDbText();
}

// "<column> <direction>" for an order clause; the column must be one of the table's own columns and the
// direction "asc" or "desc".
std::string checkedOrder(const std::string& table, const std::string& column, const std::string& direction)
{
    // A column is accepted only if the table really has it, compared ignoring case, and the
    // table's own spelling goes into the SQL. Example: "VRS_ID" with "DESC" gives the quoted
    // vrs_id followed by " desc"; an unknown column or a direction such as "up" is refused.
    const auto columns = CurrentDatabaseConnection().DbCon.columnNames(table);
    const auto found = std::find_if(columns.begin(), columns.end(), [&](const std::string& c) {
        return strcasecmp(c.c_str(), column.c_str()) == 0;
    });
    if (found == columns.end())
        throw platform::Error("Ongeldige sorteerkolom: " + column);
    std::string dir = direction;
    std::transform(dir.begin(), dir.end(), dir.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (dir != "asc" && dir != "desc")
        throw platform::Error("Ongeldige sorteerrichting: " + direction);
    return platform::quoteIdentifier(*found) + " " + dir;
}

// The table of a relation kind, or nullptr for a kind that has none.
const char* relationTable(std::int64_t kind)
{
    // These are the same four kinds, in the same order, as RelationKinds.
    switch (kind) {
    case 1:
        return "tbl_projects";
    case 11:
        return "tbl_debtors";
    case 13:
        return "tbl_employees";
    case 23:
        return "tbl_prospects";
    default:
        return nullptr;
    }
}

// The id for a new group: the smallest id when it is 0 or below, minus 1.
std::int64_t nextGroupId()
{
    return GetMinColumn("tbl_document_groups", "dgs_id") - 1;
}

// Shared by AddDocumentGroup and CreateGroups.
const char* const kInsertGroup =
    "insert into tbl_document_groups (dgs_id, dgs_group_kind, dgs_document_id, dgs_name) values (:dgs_id, "
    ":dgs_group_kind, :dgs_document_id, :dgs_name);";

// Removes the report's groups and every answer of the report or of those groups.
void deleteGroupsOfReport(std::int64_t documentId)
{
    const std::string id = idText(documentId);
    // Answers go first because the subquery finds the report's groups through tbl_document_groups;
    // deleting the groups first would leave their answers behind.
    executeSql("DELETE FROM tbl_visitreport_elements where ves_document_id=" + id +
               " or ves_group_id in (select dgs_id from tbl_document_groups where dgs_document_id=" + id +
               ")");
    executeSql("DELETE FROM tbl_document_groups where dgs_document_id=" + id);
}

platform::Connection& profileDatabase()
{
    return CurrentDatabaseConnection().DbCon;
}

// ---- What a removal leaves in the write-ahead log ----

// After a write to the current profile database. A removal (a row deleted, a text emptied) empties the
// log, so that the page as it was before the removal is not left readable beside the database; any other
// store empties it only when the connection says that an earlier attempt could not. A log that cannot be
// emptied now (another connection still reads an older state or writes, or the removal runs inside a
// transaction) is emptied by the next store through this module, or when the profile closes.
void emptyLog(bool removal)
{
    platform::Connection& con = profileDatabase();
    // A write that removes nothing returns at once, unless a truncation is still flagged as
    // pending on the connection.
    if (!removal && !con.logKeepsRemoved())
        return;
    // Inside a transaction the truncation waits, and the flag makes the next call outside one
    // perform it. Example: DeleteGroup's inner element delete only sets the flag, and
    // DeleteGroup's own call after the commit truncates.
    if (con.inTransaction())
        con.setLogKeepsRemoved(true);
    else
        platform::truncateWriteAheadLog(con);
}

// Whether writing the values empties a text that the row with key = id holds now. Only the columns whose
// new value is empty text are read.
bool emptiesText(const char* table, const char* key, std::int64_t id,
                 std::initializer_list<std::pair<const char*, const std::string*>> columns)
{
    std::string held;
    // Example: an empty Contact with a non-empty report text gives "length(vrs_contact) > 0". With
    // both empty it gives "length(vrs_contact) > 0 or length(vrs_conversation_report) > 0".
    for (const auto& [column, value] : columns)
        if (value->empty())
            held += std::string(held.empty() ? "" : " or ") + "length(" + column + ") > 0";
    // No column is being emptied, so no read is needed.
    if (held.empty())
        return false;
    platform::Connection& con = profileDatabase();
    if (!con.connected())
        con.open();
    // The table and column names come from the callers' fixed literals, and only the id is a
    // parameter.
    platform::Query& q = con.cachedQuery(std::string("select 1 from ") + table + " where " + key +
                                         " = :id and (" + held + ")");
    q.param("id", id);
    q.open();
    const bool holds = !q.eof();
    // Closed after reading so the next call can open the cached statement again.
    q.close();
    return holds;
}

// Raises awaitingOfficeText when the report has a commit record.
void refuseWhileAwaitingOffice(std::int64_t reportId)
{
    if (hasCommitRecord(profileDatabase(), reportId))
        throw platform::Error(awaitingOfficeText(reportId));
}

// The report that a detail row belongs to: sql selects it as "report" by :id. A row that is not there
// belongs to no report.
void refuseWhileOwnerAwaitsOffice(const char* sql, std::int64_t id)
{
    platform::Connection& con = profileDatabase();
    if (!con.connected())
        con.open();
    platform::Query& q = con.cachedQuery(sql);
    q.param("id", id);
    q.open();
    // A missing row or a NULL report leaves nothing to check, so the write goes ahead.
    const std::optional<std::int64_t> report =
        q.eof() || q.field("report").isNull() ? std::nullopt : std::optional(q.field("report").asInteger());
    q.close();
    if (report)
        refuseWhileAwaitingOffice(*report);
}

void refuseWhileGroupOwnerAwaitsOffice(std::int64_t groupId)
{
    refuseWhileOwnerAwaitsOffice(
        "select dgs_document_id as report from tbl_document_groups where dgs_id = :id", groupId);
}

void refuseWhileAppointmentOwnerAwaitsOffice(std::int64_t appointmentId)
{
    refuseWhileOwnerAwaitsOffice(
        "select vas_document_id as report from tbl_visitreport_appointments where vas_id = :id",
        appointmentId);
}

// A write statement of answer rows that refuses, when it runs, a report awaiting the office's answer: the
// report is the bound ves_document_id, or else the report of the row with the bound ves_id.
QueryPtr answerWrite(const std::string& sql)
{
    auto qry = statement(sql);
    // The hook runs before every execute of the statement, with whatever parameters are bound at
    // that moment.
    qry->setBeforeExecute([](const platform::Query& q) {
        // This is no removal in itself; it only retries a truncation left pending by an earlier
        // write.
        emptyLog(false);
        // Inserts bind the report id directly, while the updates and the delete bind only ves_id
        // and need the lookup below. A bound report id that is not an integer skips both checks.
        if (const platform::Value* report = q.boundParam("ves_document_id")) {
            if (const auto* id = std::get_if<std::int64_t>(report))
                refuseWhileAwaitingOffice(*id);
            return;
        }
        if (const platform::Value* element = q.boundParam("ves_id"))
            if (const auto* id = std::get_if<std::int64_t>(element))
                refuseWhileOwnerAwaitsOffice(
                    "select ves_document_id as report from tbl_visitreport_elements where ves_id = :id", *id);
    });
    return qry;
}

} // namespace

void TdmData::EmptyLogAfterRemoval()
{
    // Static, so it can be stored as the question list's AfterRemoval callback; every call counts
    // as a removal.
    emptyLog(true);
}

TdmData::TdmData()
{
    DataModuleCreate();
}

void TdmData::DataModuleCreate()
{
    // The value 1 selects the region-filtered project query in LoadRelationsPerType.
    fdevicetype = 1;
}

// ---- Reports that await the office's answer ----

bool TdmData::AwaitsOffice(std::int64_t reportId)
{
    // This is the same commit-record test the write refusals use.
    return hasCommitRecord(profileDatabase(), reportId);
}

std::int64_t TdmData::NextVisitReportId()
{
    // Takes the lower of the two and steps below it, so a new id lies below every report in the
    // table and every recorded one. Example: a smallest vrs_id of -3 and a lowest recorded id of
    // -7 give -8.
    return std::min(GetMinColumn("tbl_visitreport_sendque", "vrs_id"),
                    lowestRecordedReportId(profileDatabase())) -
           1;
}

// ---- Reads ----

QueryPtr TdmData::LoadDocumentRelationKinds(std::int64_t documentId)
{
    // A relation kind is valid when its link starts on or before today and ends after today or
    // never.
    return openDated("select * from tbl_relation_kinds where rtk_id in (select dkr_relation_kind_id from "
                     "tbl_document_kind_relations where dkr_document_kind_id=" +
                     idText(documentId) +
                     " and dkr_start_date <=:today and (dkr_end_date>:today or dkr_end_date is null));");
}

QueryPtr TdmData::LoadRelationsPerType(std::int64_t relationKind)
{
    // Employees stay listed through their leaving day (>=), whereas the other relations drop out
    // on their expiry day (>).
    switch (relationKind) {
    case 1:
        // Only fdevicetype 1 adds the filter on the device's region code.
        if (fdevicetype == 1)
            return openDated(
                "select * from tbl_projects where (rel_vervaldatum>:today or rel_vervaldatum is null) "
                "and \r\nregioncode=(select conf_value from configurations where "
                "conf_key=\"mobiledeviceid\") order by cn_more_id asc");
        return openDated(
            "select * from tbl_projects where (rel_vervaldatum>:today or rel_vervaldatum is null) "
            "order by cn_more_id asc");
    case 11:
        return openDated(
            "select * from tbl_debtors where (rel_vervaldatum>:today or rel_vervaldatum is null) "
            "order by cn_more_id asc");
    case 13:
        return openDated(
            "select * from tbl_employees where (we_datum_uit_dienst>=:today or we_datum_uit_dienst "
            "is null) order by cn_more_id asc");
    case 23:
        return openDated(
            "select * from tbl_prospects where (rel_vervaldatum>:today or rel_vervaldatum is null) "
            "order by cn_more_id asc");
    default:
        return nullptr;
    }
}

QueryPtr TdmData::LoadRelation(std::int64_t id)
{
    // Kinds are tried in RelationKinds' order and the first table holding the id wins, so an id
    // present in two tables gives the earlier kind's row.
    for (const std::int64_t kind : RelationKinds()) {
        auto qry = RelationByIdStatement(kind);
        qry->param("id", static_cast<long long>(id));
        qry->open();
        if (!qry->isEmpty())
            return qry;
    }
    // Returned when none of the tables holds the id.
    return nullptr;
}

const std::vector<std::int64_t>& TdmData::RelationKinds()
{
    static const std::vector<std::int64_t> kinds{1, 11, 13, 23};
    return kinds;
}

namespace {

std::string relationSelect(std::int64_t relationKind)
{
    // An unknown kind raises rather than building SQL from a null table name.
    const char* table = relationTable(relationKind);
    if (!table)
        throw platform::Error("Geen relatietabel voor relatiesoort " + std::to_string(relationKind));
    return std::string("select * from ") + table;
}

} // namespace

QueryPtr TdmData::RelationByIdStatement(std::int64_t relationKind)
{
    // Prepared but not opened; LoadRelation binds :id and opens it for each kind.
    return statement(relationSelect(relationKind) + " where rel_id=:id");
}

QueryPtr TdmData::LoadRelations(std::int64_t relationKind, const std::vector<std::int64_t>& ids)
{
    const char* table = relationTable(relationKind);
    if (!table)
        throw platform::Error("Geen relatietabel voor relatiesoort " + std::to_string(relationKind));
    // The ids go as one JSON array: a key lookup per id, however many reports refer to each relation.
    std::string list = "[";
    for (const std::int64_t id : ids)
        list += (list.size() > 1 ? "," : "") + std::to_string(id);
    list += "]";
    // json_each yields one row per array element, with the element in i.value.
    auto qry = statement(std::string("select r.* from json_each(:ids) i join ") + table +
                         " r on r.rel_id = i.value");
    qry->param("ids", list);
    qry->open();
    return qry;
}

QueryPtr TdmData::LoadDocumentKind(std::int64_t id)
{
    return openQuery("select * from tbl_app_document_kinds where adk_id=" + idText(id));
}

QueryPtr TdmData::LoadDocumentKinds()
{
    return openDated("select * from tbl_app_document_kinds where adk_start_date <=:today and "
                     "(adk_end_date>:today or adk_end_date is null)");
}

QueryPtr TdmData::LoadVisitReports(const std::string& order, const std::string& ascendDescend)
{
    return openQuery("select * from tbl_visitreport_sendque order by " +
                     checkedOrder("tbl_visitreport_sendque", order, ascendDescend));
}

QueryPtr TdmData::LoadVisitReport(std::int64_t id)
{
    return openQuery("select * from tbl_visitreport_sendque where vrs_id=" + idText(id));
}

QueryPtr TdmData::LoadGroup(std::int64_t id)
{
    return openQuery("select * from tbl_document_groups where dgs_id=" + idText(id));
}

QueryPtr TdmData::LoadGroupKinds(std::int64_t documentKindId)
{
    return openDated(
        "select * from tbl_document_group_kinds where dgk_document_kind_id=" + idText(documentKindId) +
        " and dgk_start_date<=:today and (dgk_end_date >:today or dgk_end_date is null)");
}

QueryPtr TdmData::LoadGroupKind(std::int64_t id)
{
    return openQuery("select * from tbl_document_group_kinds where dgk_id=" + idText(id));
}

QueryPtr TdmData::LoadVisitreportGroups(std::int64_t documentId)
{
    // Joined with the group kinds so the groups come back in dgk_index order.
    auto qry =
        openQuery("select * from tbl_document_groups, tbl_document_group_kinds where dgs_group_kind=dgk_id "
                  "and dgs_document_id=" +
                  idText(documentId) + " order by dgk_index");
    // Groups are created on first load when a report has none, unless it awaits the office. The
    // query is opened again to see the new rows. A document kind with no valid group kinds stays
    // empty and is tried again on every load.
    if (qry->isEmpty() && !AwaitsOffice(documentId)) {
        CreateGroups(documentId);
        qry->open();
    }
    return qry;
}

QueryPtr TdmData::LoadVisitreportAppointments(std::int64_t documentId, const std::string& MainOrder,
                                              const std::string& AscDesc)
{
    return openQuery(
        "select * from tbl_visitreport_appointments where vas_document_id=" + idText(documentId) +
        " order by " + checkedOrder("tbl_visitreport_appointments", MainOrder, AscDesc));
}

QueryPtr TdmData::LoadAppointment(std::int64_t id)
{
    return openQuery("select * from tbl_visitreport_appointments where vas_id=" + idText(id));
}

std::string TdmData::GetRelationKindDescription(std::int64_t id)
{
    auto qry = openQuery("select * from tbl_relation_kinds where rtk_id=" + idText(id) + ";");
    // An unknown kind gives empty text.
    if (qry->eof())
        return {};
    return qry->field("rtk_description").asString();
}

// ---- Statements for the question list ----

QueryPtr TdmData::LoadAllGroupKindQuestions()
{
    // Today is bound once: the question list keeps the statement for one question list.
    return datedStatement(
        "SELECT * FROM tbl_visitreport_questions, tbl_visitreport_question_group WHERE "
        "vqg_group_id=:vqg_group_id AND  vqg_start_date<=:today AND (vqg_end_date is null OR "
        "vqg_end_date > :today) AND vqg_question_id=vqs_id AND vqs_answer_group IS NOT NULL "
        "ORDER BY vqg_index asc");
}

QueryPtr TdmData::LoadCurrentElement()
{
    // Matched on report, group and question; ves_group_id is the list's extra key.
    return statement("SELECT * FROM tbl_visitreport_elements WHERE ves_document_id=:ves_document_id AND "
                     "ves_group_id=:ves_group_id AND ves_question_id=:ves_question_id;");
}

QueryPtr TdmData::LoadCurrentAnswerGroup()
{
    return statement("SELECT * FROM tbl_answer_groups WHERE ags_id=:ags_id;");
}

QueryPtr TdmData::LoadAnswerGroupAnswers()
{
    // Returns only the visible answers, in index order.
    return statement("SELECT * FROM tbl_answers WHERE ans_answer_group=:ans_answer_group AND "
                     "Upper(ans_visible)=\"TRUE\" ORDER BY ans_index ASC;");
}

QueryPtr TdmData::GetElementId()
{
    // Aliased back to ves_id because NextElementId reads the field under that name.
    return statement("SELECT MIN(ves_id) AS ves_id FROM tbl_visitreport_elements");
}

QueryPtr TdmData::InsertElement()
{
    // The parameter names must equal the TQuestionlistFields names set by WireToReportData.
    // answerWrite adds the checks that run before each execute.
    return answerWrite(
        "INSERT INTO tbl_visitreport_elements(ves_id, ves_document_id, ves_group_id, ves_question_id, "
        "ves_answer_id, ves_answer_value, ves_answer_text, ves_answer_group, ves_answered_date) "
        "VALUES(:ves_id, :ves_document_id, :ves_group_id, :ves_question_id, :ves_answer_id, "
        ":ves_answer_value, :ves_answer_text, :ves_answer_group, :ves_answered_date);");
}

QueryPtr TdmData::UpdateElement()
{
    return answerWrite(
        "UPDATE tbl_visitreport_elements SET ves_answer_id=:ves_answer_id, "
        "ves_answer_value=:ves_answer_value, ves_answer_text=:ves_answer_text, "
        "ves_answer_group=:ves_answer_group, ves_answered_date=:ves_answered_date WHERE ves_id=:ves_id;");
}

QueryPtr TdmData::DeleteElement()
{
    // Binds only ves_id, so the refusal check has to look up the row's report.
    return answerWrite("DELETE FROM tbl_visitreport_elements where ves_id=:ves_id;");
}

QueryPtr TdmData::InsertElementAmount()
{
    // Binds ves_document_id, so the hook checks the report directly without a lookup.
    return answerWrite("INSERT INTO tbl_visitreport_elements(ves_id, ves_document_id, ves_group_id, "
                       "ves_question_id,ves_amount) VALUES(:ves_id, :ves_document_id, :ves_group_id, "
                       ":ves_question_id, :ves_amount);");
}

QueryPtr TdmData::UpdateElementAmount()
{
    return answerWrite("UPDATE tbl_visitreport_elements SET ves_amount=:ves_amount WHERE ves_id=:ves_id;");
}

QueryPtr TdmData::ClearElementAnswer()
{
    // ves_amount is left as it is; this is the removal RemoveAnswer uses when the row holds an
    // amount.
    return answerWrite(
        "UPDATE tbl_visitreport_elements SET ves_answer_id=NULL, ves_answer_value=NULL, "
        "ves_answer_text=NULL, ves_answer_group=NULL, ves_answered_date=NULL WHERE ves_id=:ves_id;");
}

std::int64_t TdmData::NextElementId(platform::Query& elementId)
{
    elementId.open();
    // MIN over no rows gives one row holding NULL, hence -1 for an empty table. Example: a
    // smallest id of 5 gives 4, and -4 gives -5.
    if (elementId.eof() || elementId.field("ves_id").isNull())
        return -1;
    return elementId.field("ves_id").asInteger() - 1;
}

std::optional<std::int64_t> TdmData::StoredAnswerId(const platform::Query& answeredElement)
{
    // A closed statement or one without a current row means there is no stored answer.
    if (!answeredElement.active() || answeredElement.eof())
        return std::nullopt;
    const platform::Field f = answeredElement.field("ves_answer_id");
    if (f.isNull())
        return std::nullopt;
    return f.asInteger();
}

// ---- Writes ----

void TdmData::AddVisitReport(std::int64_t id, std::int64_t DocumentKind, std::int64_t Relation)
{
    // A record left with this id must never act on the new report.
    refuseWhileAwaitingOffice(id);
    // Read once so the plan date and the week come from the same moment. Example: 15 March 2024
    // falls in ISO week 11 and gives 202411; weeks below 10 give five digits, such as 20245.
    const platform::DateTime now = platform::clock().now();
    // The calendar year followed by the ISO week without a leading zero: 1 January 2021 gives 202153.
    const std::int64_t week = std::stoll(std::to_string(now.year()) + std::to_string(now.isoWeek()));
    executeWith(
        "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_local_made, "
        "vrs_plan_date, vrs_week) values (:vrs_id, :vrs_document_kind, :vrs_relation, :vrs_local_made, "
        ":vrs_plan_date, :vrs_week);",
        {{"vrs_id", id},
         {"vrs_document_kind", DocumentKind},
         {"vrs_relation", Relation},
         {"vrs_local_made", std::int64_t(1)},
         {"vrs_plan_date", moment(now)},
         {"vrs_week", week}});
    // An insert removes nothing, so this call only retries a pending truncation.
    emptyLog(false);
}

void TdmData::UpdateVisitReport(std::int64_t documentId, std::int64_t Relation, std::int64_t DocumentKind,
                                std::int64_t Status, const std::string& Contact,
                                const std::string& ConversationReport, const std::string& Longitude,
                                const std::string& Latitude, const std::string& signCustomer,
                                const std::string& signController, const platform::DateTime& FinishDate,
                                std::optional<std::int64_t> deviceID)
{
    refuseWhileAwaitingOffice(documentId);
    // Measured before the update, while the old texts are still there to be found.
    const bool removal = emptiesText("tbl_visitreport_sendque", "vrs_id", documentId,
                                     {{"vrs_contact", &Contact},
                                      {"vrs_conversation_report", &ConversationReport},
                                      {"vrs_signcustomer", &signCustomer},
                                      {"vrs_signcontroller", &signController}});
    // coalesce keeps the stored device id when deviceID is empty and its parameter is bound as
    // Null.
    executeWith(
        "UPDATE tbl_visitreport_sendque SET vrs_relation=:vrs_relation, "
        "vrs_document_kind=:vrs_document_kind, "
        "vrs_conversation_report=:vrs_conversation_report, vrs_contact=:vrs_contact, vrs_state=:vrs_state, "
        "vrs_datetime_ready=:vrs_datetime_ready, vrs_signcustomer=:vrs_signcustomer, "
        "vrs_signcontroller=:vrs_signcontroller, vrs_longitude=:vrs_longitude, vrs_latitude=:vrs_latitude, "
        "vrs_remotedevice_id=coalesce(:vrs_remotedevice_id, vrs_remotedevice_id) WHERE vrs_id=:vrs_id",
        {{"vrs_relation", Relation},
         {"vrs_document_kind", DocumentKind},
         {"vrs_conversation_report", ConversationReport},
         {"vrs_contact", Contact},
         {"vrs_state", Status},
         {"vrs_datetime_ready", moment(FinishDate)},
         {"vrs_signcustomer", signCustomer},
         {"vrs_signcontroller", signController},
         {"vrs_longitude", Longitude},
         {"vrs_latitude", Latitude},
         {"vrs_remotedevice_id", deviceID ? platform::Value(*deviceID) : platform::Value(platform::Null{})},
         {"vrs_id", documentId}});
    emptyLog(removal);
}

namespace {

// Writes one column of a report row; column is one of the fixed names below.
void updateReportColumn(std::int64_t documentId, const char* column, const platform::Value& value)
{
    refuseWhileAwaitingOffice(documentId);
    // Only text can be emptied, so an integer value such as the status never counts as a removal.
    const auto* text = std::get_if<std::string>(&value);
    const bool removal =
        text && emptiesText("tbl_visitreport_sendque", "vrs_id", documentId, {{column, text}});
    executeWith("UPDATE tbl_visitreport_sendque SET " + std::string(column) + "=:value WHERE vrs_id=:vrs_id",
                {{"value", value}, {"vrs_id", documentId}});
    emptyLog(removal);
}

} // namespace

void TdmData::UpdateVisitReportContact(std::int64_t documentId, const std::string& Contact)
{
    updateReportColumn(documentId, "vrs_contact", Contact);
}

void TdmData::UpdateVisitReportConversationReport(std::int64_t documentId,
                                                  const std::string& ConversationReport)
{
    updateReportColumn(documentId, "vrs_conversation_report", ConversationReport);
}

void TdmData::UpdateVisitReportSignCustomer(std::int64_t documentId, const std::string& signCustomer)
{
    updateReportColumn(documentId, "vrs_signcustomer", signCustomer);
}

void TdmData::UpdateVisitReportSignController(std::int64_t documentId, const std::string& signController)
{
    updateReportColumn(documentId, "vrs_signcontroller", signController);
}

void TdmData::UpdateVisitReportStatus(std::int64_t documentId, std::int64_t Status)
{
    updateReportColumn(documentId, "vrs_state", Status);
}

std::int64_t TdmData::AddDocumentGroup(std::int64_t documentId, std::int64_t groupKindId,
                                       const std::string& GroupName)
{
    refuseWhileAwaitingOffice(documentId);
    const std::int64_t id = nextGroupId();
    executeWith(kInsertGroup, {{"dgs_id", id},
                               {"dgs_group_kind", groupKindId},
                               {"dgs_document_id", documentId},
                               {"dgs_name", GroupName}});
    emptyLog(false);
    // The caller receives the new group's id.
    return id;
}

void TdmData::UpdateGroup(std::int64_t groupId, std::int64_t GroupKind, std::int64_t State,
                          const std::string& GroupName, const std::string& Remarks)
{
    // The owning report is found through the group row; a group that is not in the table skips the
    // check.
    refuseWhileGroupOwnerAwaitsOffice(groupId);
    const bool removal = emptiesText("tbl_document_groups", "dgs_id", groupId,
                                     {{"dgs_name", &GroupName}, {"dgs_remark", &Remarks}});
    executeWith("UPDATE tbl_document_groups SET dgs_group_kind=:dgs_group_kind, dgs_state=:dgs_state, "
                "dgs_name=:dgs_name, dgs_remark=:dgs_remark WHERE dgs_id=:dgs_id",
                {{"dgs_group_kind", GroupKind},
                 {"dgs_state", State},
                 {"dgs_name", GroupName},
                 {"dgs_remark", Remarks},
                 {"dgs_id", groupId}});
    emptyLog(removal);
}

void TdmData::AddAppointment(std::int64_t AppointmentId, std::int64_t documentId,
                             const std::string& description, const std::string& person,
                             const platform::DateTime& date)
{
    refuseWhileAwaitingOffice(documentId);
    // Appointments take their id from the caller, unlike groups, whose id comes from nextGroupId.
    executeWith(
        "insert into tbl_visitreport_appointments (vas_id, vas_document_id, vas_description, vas_person, "
        "vas_date) values (:vas_id, :vas_document_id, :vas_description, :vas_person, :vas_date);",
        {{"vas_id", AppointmentId},
         {"vas_document_id", documentId},
         {"vas_description", description},
         {"vas_person", person},
         {"vas_date", moment(date)}});
    emptyLog(false);
}

void TdmData::UpdateAppointment(std::int64_t AppointmentId, const std::string& description,
                                const std::string& person, const platform::DateTime& date)
{
    // The owning report is found through the appointment row.
    refuseWhileAppointmentOwnerAwaitsOffice(AppointmentId);
    const bool removal = emptiesText("tbl_visitreport_appointments", "vas_id", AppointmentId,
                                     {{"vas_description", &description}, {"vas_person", &person}});
    executeWith(
        "update tbl_visitreport_appointments set vas_description=:vas_description, vas_person=:vas_person, "
        "vas_date=:vas_date where vas_id=:vas_id",
        {{"vas_description", description},
         {"vas_person", person},
         {"vas_date", moment(date)},
         {"vas_id", AppointmentId}});
    emptyLog(removal);
}

void TdmData::DeleteVisitReport(std::int64_t id)
{
    // The refusal comes before the transaction, so a refused delete changes nothing.
    refuseWhileAwaitingOffice(id);
    platform::Transaction tx(CurrentDatabaseConnection().DbCon);
    // Answers and groups go first, then appointments, then the report row itself, all committed
    // together.
    deleteGroupsOfReport(id);
    executeSql("DELETE FROM tbl_visitreport_appointments where vas_document_id=" + idText(id));
    executeSql("DELETE FROM tbl_visitreport_sendque where vrs_id=" + idText(id));
    tx.commit();
    // The log still holds the report as it was before the delete overwrote it with zeros.
    emptyLog(true);
}

void TdmData::DeleteAllDocumentGroups(std::int64_t documentId)
{
    refuseWhileAwaitingOffice(documentId);
    platform::Transaction tx(CurrentDatabaseConnection().DbCon);
    deleteGroupsOfReport(documentId);
    tx.commit();
    // Truncates after the commit, once the deletes are no longer inside a transaction.
    emptyLog(true);
}

void TdmData::ChangeDocumentKind(std::int64_t documentId, const std::function<void()>& storeReport)
{
    refuseWhileAwaitingOffice(documentId);
    platform::Transaction tx(CurrentDatabaseConnection().DbCon);
    deleteGroupsOfReport(documentId);
    // storeReport's writes share the transaction with the group deletion, and the commit is
    // reached only if storeReport returns.
    storeReport();
    tx.commit();
    emptyLog(true);
}

void TdmData::DeleteGroup(std::int64_t id)
{
    refuseWhileGroupOwnerAwaitsOffice(id);
    platform::Transaction tx(CurrentDatabaseConnection().DbCon);
    // Repeats the owner check and, because it runs inside the transaction, only flags the log for
    // truncation.
    DeleteAllGroupElements(id);
    executeSql("DELETE FROM tbl_document_groups where dgs_id=" + idText(id));
    tx.commit();
    emptyLog(true);
}

void TdmData::DeleteAppointment(std::int64_t id)
{
    refuseWhileAppointmentOwnerAwaitsOffice(id);
    // No transaction is open here, so emptyLog can truncate at once.
    executeSql("DELETE FROM tbl_visitreport_appointments where vas_id=" + idText(id));
    emptyLog(true);
}

void TdmData::DeleteAllGroupElements(std::int64_t groupId)
{
    refuseWhileGroupOwnerAwaitsOffice(groupId);
    // Bound by group id through executeWith rather than answerWrite, so only the group check above
    // guards it.
    executeWith("DELETE FROM tbl_visitreport_elements WHERE ves_group_id=:ves_group_id;",
                {{"ves_group_id", groupId}});
    // Inside DeleteGroup's transaction the log is emptied after its commit.
    emptyLog(true);
}

// ---- Composite operations ----

bool TdmData::CheckRelationAvailableForDocumentKind(std::int64_t relationId, std::int64_t documentKindId)
{
    bool result = false;
    auto kinds = LoadDocumentRelationKinds(documentKindId);
    // The loop goes through every kind even after a match; the result is true if any kind's table
    // holds the relation for this document kind.
    for (; !kinds->eof(); kinds->next()) {
        const char* table = relationTable(kinds->field("rtk_id").asInteger());
        // Kinds without one of the four relation tables are skipped.
        if (!table)
            continue;
        auto qry = openQuery(std::string("select * from ") + table +
                             ", tbl_document_kind_relations where rel_kind_id=dkr_relation_kind_id and "
                             "dkr_document_kind_id=" +
                             idText(documentKindId) + " and rel_id=" + idText(relationId));
        if (!qry->isEmpty())
            result = true;
    }
    return result;
}

void TdmData::CreateGroups(std::int64_t documentId)
{
    // Makes one group for each group kind valid today for the report's document kind. It does not
    // check for a commit record itself; LoadVisitreportGroups checks AwaitsOffice before calling
    // it.
    platform::Transaction tx(CurrentDatabaseConnection().DbCon);
    auto insert = statement(kInsertGroup);
    auto kinds = openDated("select * from tbl_document_group_kinds, tbl_visitreport_sendque where "
                           "vrs_document_kind=dgk_document_kind_id and vrs_id=" +
                           idText(documentId) +
                           " and dgk_start_date<=:today and (dgk_end_date >:today or dgk_end_date is null)");
    for (; !kinds->eof(); kinds->next()) {
        // nextGroupId is read before each insert and sees the previous one, so with a smallest id
        // of -3 the groups get -4, -5 and so on.
        insert->param("dgs_id", nextGroupId())
            .param("dgs_name", kinds->field("dgk_name").asString())
            .param("dgs_document_id", documentId)
            .param("dgs_group_kind", kinds->field("dgk_id").asInteger());
        insert->execute();
    }
    tx.commit();
}

std::int64_t TdmData::CountReportsNotAtOffice(platform::Connection& profileDb)
{
    // Counts on the connection passed in, not the profile database: reports made on the device
    // (vrs_local_made 1) or with a state of 2 or above.
    platform::Query count(profileDb, "select count(*) as reports from tbl_visitreport_sendque where "
                                     "vrs_local_made=1 or vrs_state>=2");
    count.open();
    return count.field("reports").asInteger();
}
