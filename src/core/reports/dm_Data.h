#pragma once
// The report data module: every statement with which the screens and the question list read and write
// reports, groups, answers and appointments, and read the relations and the question master data.
// All statements run on the current profile database (dmDatabaseConnection->DbCon).
//
// A report that awaits the office's answer to its upload (it has a commit record, see
// core/data/CommitRecords.h) is closed to changes: every write to it, its groups, answers, appointments
// and signatures raises awaitingOfficeText and changes nothing, also through the question list's
// statements. A new report never takes an id that a record holds.
//
// No file of the profile keeps what the user removes: after a removal (a report, group, answer or
// appointment deleted, a text or signature emptied, a group kind or document kind change that deletes
// answers or groups) the write-ahead log, which still holds the pages as they were before the secure
// delete overwrote them, is copied into the database and cut to nothing (platform::truncateWriteAheadLog).
// When another connection keeps the log meanwhile, each later write through this module tries again, and
// the connection module does when the profile closes. A text overwritten with other text is no removal.
//
// Master rows are offered only inside their validity window, compared as text with today's date
// ("yyyy-mm-dd", from the program's clock): a start date is valid when it is at most today, an end
// date when it is after today or null. Lookups by id apply no window.
#include "core/platform/Database.h"
#include "core/platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TdmData {
public:
    using QueryPtr = std::unique_ptr<platform::Query>;

    TdmData();
    TdmData(const TdmData&) = delete;
    TdmData& operator=(const TdmData&) = delete;

    // 1 limits the projects of LoadRelationsPerType to the device's region; set to 1 on creation.
    int devicetype() const { return fdevicetype; }
    void setDevicetype(int value) { fdevicetype = value; }

    // ---- Reports that await the office's answer ----

    // True while the report has a commit record: it is then closed to changes.
    bool AwaitsOffice(std::int64_t reportId);
    // The id for a new report made on the device: one below the smallest report id when that is 0 or
    // below, and below every id that a commit record holds.
    std::int64_t NextVisitReportId();

    // ---- Reads that hand back an open query (the caller owns it) ----

    // The relation kinds that the document kind currently allows.
    QueryPtr LoadDocumentRelationKinds(std::int64_t documentId);
    // The relations of one kind that the relation picker offers; null for a kind without a relation table.
    QueryPtr LoadRelationsPerType(std::int64_t relationKind);
    // The relation with this id from the first of projects, debtors, employees, prospects that has it;
    // null when none has it.
    QueryPtr LoadRelation(std::int64_t id);
    // The relation kinds with a relation table, in the order a relation id is looked up in them.
    static const std::vector<std::int64_t>& RelationKinds();
    // Unopened statement that finds a relation of this kind by :id (for lookups of many ids).
    QueryPtr RelationByIdStatement(std::int64_t relationKind);
    // The relations of this kind among the given ids (no id twice), in one select (for the build of the
    // report list).
    QueryPtr LoadRelations(std::int64_t relationKind, const std::vector<std::int64_t>& ids);
    QueryPtr LoadDocumentKind(std::int64_t id);
    QueryPtr LoadDocumentKinds();
    // order: a column of tbl_visitreport_sendque; ascendDescend: "asc" or "desc". Anything else raises.
    QueryPtr LoadVisitReports(const std::string& order, const std::string& ascendDescend);
    QueryPtr LoadVisitReport(std::int64_t id);
    QueryPtr LoadGroup(std::int64_t id);
    QueryPtr LoadGroupKinds(std::int64_t documentKindId);
    QueryPtr LoadGroupKind(std::int64_t id);
    // The report's groups joined with their kinds, in dgk_index order. A report without listed groups
    // first gets one group per currently valid group kind of its document kind, unless it awaits the
    // office's answer.
    QueryPtr LoadVisitreportGroups(std::int64_t documentId);
    // MainOrder: a column of tbl_visitreport_appointments; AscDesc: "asc" or "desc". Anything else raises.
    QueryPtr LoadVisitreportAppointments(std::int64_t documentId, const std::string& MainOrder,
                                         const std::string& AscDesc);
    QueryPtr LoadAppointment(std::int64_t id);
    // The kind's description, or empty text when there is no such kind.
    std::string GetRelationKindDescription(std::int64_t id);
    // The reports of a profile database whose present state the office has not confirmed, read on that
    // database's own connection (any profile, not only the current one): every report made on this device
    // (it leaves the device once the office confirmed it) and every report from the office that the next
    // upload sends (status 2 and above).
    static std::int64_t CountReportsNotAtOffice(platform::Connection& profileDb);

    // ---- Unopened statements for the question list (it sets the parameters, runs and frees them) ----
    // The writes among them refuse a report that awaits the office's answer when they run.

    QueryPtr LoadAllGroupKindQuestions(); // :vqg_group_id
    QueryPtr LoadCurrentElement();        // :ves_document_id, :ves_group_id, :ves_question_id
    QueryPtr LoadCurrentAnswerGroup();    // :ags_id
    QueryPtr LoadAnswerGroupAnswers();    // :ans_answer_group
    QueryPtr GetElementId();              // result column ves_id, null for an empty table
    QueryPtr InsertElement();
    QueryPtr UpdateElement();
    QueryPtr DeleteElement();
    QueryPtr InsertElementAmount();
    QueryPtr UpdateElementAmount();
    // Empties the answer columns of a row that keeps its amount: :ves_id.
    QueryPtr ClearElementAnswer();

    // Runs the GetElementId statement: the id for a new answer row, the smallest id minus 1, or -1 for
    // an empty table. Not clamped at 0.
    static std::int64_t NextElementId(platform::Query& elementId);
    // The chosen answer of the current row of the LoadCurrentElement statement; nothing when there is no
    // row or its ves_answer_id is null (a row that holds only an amount).
    static std::optional<std::int64_t> StoredAnswerId(const platform::Query& answeredElement);

    // ---- Writes ----

    // Stores a new report made on the device, planned now, with the week code of today.
    void AddVisitReport(std::int64_t id, std::int64_t DocumentKind, std::int64_t Relation);
    // Writes the report row. Without a device number the row keeps the one it has.
    void UpdateVisitReport(std::int64_t documentId, std::int64_t Relation, std::int64_t DocumentKind,
                           std::int64_t Status, const std::string& Contact,
                           const std::string& ConversationReport, const std::string& Longitude,
                           const std::string& Latitude, const std::string& signCustomer,
                           const std::string& signController, const platform::DateTime& FinishDate,
                           std::optional<std::int64_t> deviceID);
    // One input of the report editor, stored when the user finishes it: only that column of the report
    // row is written; the rest of the row (ready date, coordinates) waits for UpdateVisitReport.
    void UpdateVisitReportContact(std::int64_t documentId, const std::string& Contact);
    void UpdateVisitReportConversationReport(std::int64_t documentId, const std::string& ConversationReport);
    void UpdateVisitReportSignCustomer(std::int64_t documentId, const std::string& signCustomer);
    void UpdateVisitReportSignController(std::int64_t documentId, const std::string& signController);
    // The status alone, as the editor stores a status that the upload does not take the moment it is
    // pressed.
    void UpdateVisitReportStatus(std::int64_t documentId, std::int64_t Status);
    // Returns the new group's id (the next negative local id).
    std::int64_t AddDocumentGroup(std::int64_t documentId, std::int64_t groupKindId,
                                  const std::string& GroupName);
    void UpdateGroup(std::int64_t groupId, std::int64_t GroupKind, std::int64_t State,
                     const std::string& GroupName, const std::string& Remarks);
    void AddAppointment(std::int64_t AppointmentId, std::int64_t documentId, const std::string& description,
                        const std::string& person, const platform::DateTime& date);
    void UpdateAppointment(std::int64_t AppointmentId, const std::string& description,
                           const std::string& person, const platform::DateTime& date);

    // Deletes remove the dependent rows with their parent, in one transaction, so that a later row that
    // is given the same local id never inherits them.
    void DeleteVisitReport(std::int64_t id);               // with its appointments, groups and answers
    void DeleteAllDocumentGroups(std::int64_t documentId); // with the report's answers
    // A new document kind for a report: deletes the report's groups with their answers and runs
    // storeReport (which writes the report row) in one transaction. When storeReport raises, nothing is
    // deleted and the error passes on.
    void ChangeDocumentKind(std::int64_t documentId, const std::function<void()>& storeReport);
    void DeleteGroup(std::int64_t id); // with its answers
    void DeleteAppointment(std::int64_t id);
    void DeleteAllGroupElements(std::int64_t groupId);

    // Empties the current profile database's log after a removal that did not go through this module's
    // writes (the question list's removal of an answer); see the top of this file.
    static void EmptyLogAfterRemoval();

    // True when the relation may be used with the document kind: it is in the table of a relation kind
    // that the document kind currently allows (the relation's own dates do not matter).
    bool CheckRelationAvailableForDocumentKind(std::int64_t relationId, std::int64_t documentKindId);

private:
    void DataModuleCreate();
    // Makes the report's default groups, all or none.
    void CreateGroups(std::int64_t documentId);

    int fdevicetype = 0;
};

// Created by the main screen.
extern TdmData* dmData;
