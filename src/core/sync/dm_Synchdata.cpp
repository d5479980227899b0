/*
 * Holds the reports that are ready for upload in a memory table and, each time the report cursor
 * moves, reloads that report's appointments, groups and elements through statements prepared on
 * the connection. SetConnection discards the statements; Load creates them when missing, reads the
 * reports and moves to the first one. First and Next both end in memSyncVisitAfterScroll, which
 * fills the three detail tables. CopyCurrentReport puts the report under the cursor into the
 * one-row table memSyncVisit.
 */
#include "core/sync/dm_Synchdata.h"

#include "core/platform/Errors.h"

namespace {

using platform::Query;

// The upload code of a report: 1 when it was made on the device, 2 when it came from the office; null
// when editstate lacks that code.
const char* const kReportsSql =
    "select vs.vrs_id, vs.vrs_document_kind, vs.vrs_remotedevice_id, vs.vrs_conversation_report, "
    "vs.vrs_state, vs.vrs_signcustomer, vs.vrs_signcontroller, vs.vrs_contact, vs.vrs_relation, "
    "vs.vrs_longitude, vs.vrs_latitude, vs.vrs_local_made, vs.vrs_datetime_ready, vs.vrs_week, "
    "vs.vrs_plan_date, (select max(e.editstate) from editstate e where e.editstate = "
    "CASE WHEN vs.vrs_local_made=1 THEN 1 ELSE 2 END) as editstate "
    "from tbl_visitreport_sendque vs where vs.vrs_state >= 2 order by vs.vrs_id";

// Detail rows always carry code 1.
#define DETAIL_CODE "(select max(e.editstate) from editstate e where e.editstate=1) as editstate "

// The parameter name must match the one that memSyncVisitAfterScroll binds for appointments.
const char* const kAppointmentsSql =
    "select a.vas_id, a.vas_description, a.vas_person, a.vas_date, a.vas_document_id, " DETAIL_CODE
    "from tbl_visitreport_appointments a where a.vas_document_id=:vas_document_id order by a.vas_id";

const char* const kDocumentGroupsSql =
    "select dgs.dgs_id, dgs.dgs_document_id, dgs.dgs_state, dgs.dgs_group_kind, dgs.dgs_name, "
    "dgs.dgs_remark, " DETAIL_CODE
    "from tbl_document_groups dgs where dgs.dgs_document_id=:dgs_document_id order by dgs.dgs_id";

// The parameter is named vrs_id although it filters on ves_document_id; memSyncVisitAfterScroll
// binds it under that name.
const char* const kElementsSql =
    "select ves.ves_id, ves.ves_document_id, ves.ves_question_id, ves.ves_answer_id, ves.ves_answer_value, "
    "ves.ves_answer_text, ves.ves_answer_group, ves.ves_editstate, ves.ves_answered_date, ves.ves_remark, "
    "ves.ves_amount, ves.ves_total_amount, ves.ves_group_id, " DETAIL_CODE
    "from tbl_visitreport_elements ves where ves.ves_document_id=:vrs_id order by ves.ves_id";

#undef DETAIL_CODE

MemoryField integer(const char* name)
{
    return {name, FieldKind::Integer};
}
MemoryField memo(const char* name)
{
    return {name, FieldKind::WideMemo};
}

} // namespace

struct TdmSynchData::Statements {
    // Each query keeps the connection it was built on, so the statements must go before the
    // connection is replaced, which SetConnection does.
    explicit Statements(platform::Connection& con)
        : appointments(con, kAppointmentsSql), groups(con, kDocumentGroupsSql), elements(con, kElementsSql)
    {
        appointments.prepare();
        groups.prepare();
        elements.prepare();
    }
    Query appointments;
    Query groups;
    Query elements;
};

std::vector<MemoryField> TdmSynchData::VisitReportFields()
{
    return {integer("vrs_id"),
            integer("vrs_document_kind"),
            integer("vrs_remotedevice_id"),
            memo("vrs_conversation_report"),
            integer("vrs_state"),
            memo("vrs_signcustomer"),
            memo("vrs_signcontroller"),
            memo("vrs_contact"),
            integer("vrs_relation"),
            memo("vrs_longitude"),
            memo("vrs_latitude"),
            integer("vrs_local_made"),
            memo("vrs_datetime_ready"),
            integer("editstate"),
            integer("vrs_week"),
            memo("vrs_plan_date")};
}

std::vector<MemoryField> TdmSynchData::AppointmentFields()
{
    return {integer("editstate"), integer("vas_id"), memo("vas_description"),
            memo("vas_person"),   memo("vas_date"),  integer("vas_document_id")};
}

std::vector<MemoryField> TdmSynchData::DocumentGroupFields()
{
    return {integer("editstate"),      integer("dgs_id"), integer("dgs_document_id"), integer("dgs_state"),
            integer("dgs_group_kind"), memo("dgs_name"),  memo("dgs_remark")};
}

std::vector<MemoryField> TdmSynchData::ElementFields()
{
    // ves_answer_value is the only Float field in any of the four lists.
    return {integer("ves_id"),
            integer("ves_document_id"),
            integer("ves_question_id"),
            integer("ves_answer_id"),
            {"ves_answer_value", FieldKind::Float},
            memo("ves_answer_text"),
            integer("ves_answer_group"),
            integer("ves_editstate"),
            integer("editstate"),
            memo("ves_answered_date"),
            memo("ves_remark"),
            integer("ves_amount"),
            integer("ves_total_amount"),
            integer("ves_group_id")};
}

// memSyncVisit gets the same fields as memVisitReports, so CopyCurrentReport can copy a row field
// by field, by index.
TdmSynchData::TdmSynchData()
    : memVisitReports(VisitReportFields()), memAppointments(AppointmentFields()),
      memDocumentGroups(DocumentGroupFields()), memElements(ElementFields()),
      memSyncVisit(VisitReportFields())
{
}

TdmSynchData::~TdmSynchData() = default;

void TdmSynchData::SetConnection(platform::Connection* Value)
{
    // Empties tables that were filled from the old connection before that connection is dropped.
    Close();
    // The next Load prepares fresh statements on the new connection.
    m_statements.reset();
    fConnection = Value;
}

void TdmSynchData::Load()
{
    if (!fConnection)
        throw platform::Error("The upload data has no database connection");
    // Statements are prepared only once per connection and are reused by later Loads.
    if (!m_statements)
        m_statements = std::make_unique<Statements>(*fConnection);
    // The report query is built and opened anew on each Load and closes when it goes out of scope
    // after loadFrom.
    Query reports(*fConnection, kReportsSql);
    reports.open();
    memVisitReports.loadFrom(reports);
    // Active is set before First, which loads the details of the first report.
    m_active = true;
    First();
}

void TdmSynchData::Close()
{
    memVisitReports.clear();
    memAppointments.clear();
    memDocumentGroups.clear();
    memElements.clear();
    m_active = false;
}

void TdmSynchData::First()
{
    memVisitReports.first();
    memSyncVisitAfterScroll();
}

void TdmSynchData::Next()
{
    memVisitReports.next();
    memSyncVisitAfterScroll();
}

std::optional<std::int64_t> TdmSynchData::CurrentReportId() const
{
    if (memVisitReports.eof())
        return std::nullopt;
    // Field 0 is vrs_id, the first field of VisitReportFields.
    const platform::Field id(memVisitReports.value(memVisitReports.recNo(), 0));
    if (id.isNull())
        return std::nullopt;
    return id.asInteger();
}

void TdmSynchData::memSyncVisitAfterScroll()
{
    const std::optional<std::int64_t> id = CurrentReportId();
    // When the cursor is past the end, the id is null, or Load has not run, the detail tables are
    // left as they were.
    if (!id || !m_statements)
        return;
    // The query is closed before its parameter is bound and again after loading, so the same
    // prepared query can be run again for the next report.
    const auto reload = [](Query& q, MemoryTable& table, const char* param, std::int64_t value) {
        table.clear();
        q.close();
        q.param(param, value);
        q.open();
        table.loadFrom(q);
        q.close();
    };
    reload(m_statements->appointments, memAppointments, "vas_document_id", *id);
    reload(m_statements->groups, memDocumentGroups, "dgs_document_id", *id);
    reload(m_statements->elements, memElements, "vrs_id", *id);
}

void TdmSynchData::CopyCurrentReport()
{
    // Emptied first, so memSyncVisit has no row when the cursor is past the end.
    memSyncVisit.clear();
    if (memVisitReports.eof())
        return;
    std::vector<platform::Value> row;
    for (size_t f = 0; f < memVisitReports.fields().size(); ++f)
        row.push_back(memVisitReports.value(memVisitReports.recNo(), f));
    memSyncVisit.appendRow(std::move(row));
    memSyncVisit.first();
}
