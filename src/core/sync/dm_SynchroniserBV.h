#pragma once
// The synchroniser of the visit-report program: its upload sends every finished report to the office
// server, each in a server transaction of its own, and removes from the device exactly what the
// server committed.
//
// One pass per report, in the order of their ids:
//   start a server transaction; send the report row, then its appointments, groups and answers, each
//   as one upload array with its pairs (see the getSynParams callbacks); check that every row sent was
//   acknowledged; commit on the server. The committed reports are removed from the device at the end.
// The key updates and deletes that the replies call for run in a local transaction that only checks
// the acknowledgements and is undone again: nothing leaves the device before the server confirmed
// its commit. A pass whose uploads were all acknowledged records its transaction id, with the account and
// device it was sent under, under the key "pendingcommit_<report id>" of the Configurations table
// (committed on its own, see CommitRecords.h) before it asks for the commit; until the record is settled the
// report is closed to changes. The reports whose commit was confirmed leave the device together with their
// records in one local transaction at the end of the run (also when a later report ends the run). When the
// commit is neither confirmed nor refused (its reply is lost, or the office answers otherwise) the pass asks
// once more (the server confirms a repeated commit of a committed transaction). A commit that the office
// refuses (its reply begins with kCommitRefused: it rolled the transaction back whole, and answers so to
// every later commit or rollback of it) is not stored: the record goes and the report stays on the device,
// open, for a later run. A pass that got neither rolls the transaction back on the server; when the server
// confirms that rollback, or answers it as a refused commit, the record goes, otherwise it stays and the pass
// ends the run with an error message. Each run first settles the recorded transactions (a record whose
// report is no longer on the device is dropped without asking): it asks the server to commit each one again,
// under the record's account and device whatever the settings have become; on confirmation the report is
// removed without being sent again, on "Unknown transaction" (never committed, or rolled back) the record
// goes and the report is sent as usual, on a refused commit the record goes and the report waits, open, for
// the next run, which the message callback says. Any other refusal leaves the report closed and unsent,
// tells it through the message callback, and the run goes on; a failure without the office's answer ends
// the run before anything is sent. So a report is on the server once, whatever became of the replies and
// the settings.
//
// Failures recorded in the error list (a refused or unreadable upload, a row without upload code, an
// incomplete acknowledgement, a refused commit) end that pass and the run goes on with the next
// report; a report with a text that is no valid UTF-8 is not started at all. Each such report is told
// through the message callback, in Dutch words through translatestr: "Bezoekverslag <id as the list
// shows it> is niet naar het kantoor verzonden en blijft op dit apparaat: <the pass's errors>". An exception
// inside a pass ends the run with "Fout bij terugsturen data " + the cause; a failing StartTransaction ends
// it with the proxy's own message. A commit whose outcome stays unknown ends it with "Fout bij terugsturen
// data Niet bekend of de server Bezoekverslag <id as the list shows it> heeft opgeslagen; ..." and the
// cause, and a failing removal of committed reports names them the same way; these texts pass through
// translatestr as well.
#include "core/sync/dm_SynchroniserD10.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TdmSynchData;

class TdmSynchroniserBV : public TdmSynchroniserD10 {
public:
    using TdmSynchroniserD10::TdmSynchroniserD10;

    // How the office server's error reply begins for a transaction it does not know.
    static constexpr const char* kUnknownTransaction = "Unknown transaction";
    // How it begins for a transaction whose commit the office refused; the office's cause follows.
    static constexpr const char* kCommitRefused = "Commit refused: ";

    // The upload of the ready reports of dmSynchData (or of the module given here).
    void StoreRemoteDataSets() override;
    void setSynchData(TdmSynchData* data) { m_data = data; }

    // The pairs appended to each upload array, with the transaction id of the moment.
    void getSynParamsVisitreports(nlohmann::json& Dataset) const;
    void getSynParamsAppointments(nlohmann::json& Dataset) const;
    void getSynParamsDocumentGroups(nlohmann::json& Dataset) const;
    void getSynParamsElements(nlohmann::json& Dataset) const;
    // The delete rule of each table: "<table>=<key column>".
    static std::vector<std::string> getDelListVisitreports() { return {"tbl_visitreport_sendque=vrs_id"}; }
    static std::vector<std::string> getDelListAppointments()
    {
        return {"tbl_visitreport_appointments=vas_id"};
    }
    static std::vector<std::string> getDelListDocumentGroups() { return {"tbl_document_groups=dgs_id"}; }
    static std::vector<std::string> getDelListElements() { return {"tbl_visitreport_elements=ves_id"}; }

protected:
    bool AcknowledgesVisitReports() const override { return true; }

private:
    TdmSynchData& data();
    // One report pass: sent, acknowledged and committed on both sides, or rolled back on both.
    void reportPass(TdmSynchData& data, TdsServerHadromClient& proxy);
    // Sends the details and deletes what was acknowledged; a step that records an error ends it.
    void sendDetails(TdmSynchData& data, TdsServerHadromClient& proxy);
    // Records an error when a text of the report or its details is no valid UTF-8.
    bool textsWritable(TdmSynchData& data);
    // Tells through the message callback that the report was not sent, with the pass's errors.
    void tellNotSent(std::int64_t reportId);
    static std::string notSentText(std::int64_t reportId, const std::string& reasons);
    // Records an error when a row of the table has no upload code.
    bool codesPresent(const MemoryTable& table, const std::string& what);
    // Records an error when a row that the pass sent is still on the device after the deletes.
    void checkAllAcknowledged(std::int64_t reportId);
    // What the office answered to a commit or rollback: done, the commit refused (text: the office's
    // cause), or neither (text: the failure's message).
    struct OfficeAnswer {
        enum Kind { Done, Refused, Failed } kind = Done;
        std::string text;
    };
    static OfficeAnswer askOffice(const std::function<void()>& call);
    static OfficeAnswer answerOf(const std::exception& failure);
    // CommitTransaction, asked once more when it is neither confirmed nor refused.
    OfficeAnswer commitOnServer(TdsServerHadromClient& proxy);
    OfficeAnswer rollBackOnServer(TdsServerHadromClient& proxy);
    // The commit of a recorded pass and what follows from its outcome.
    void finishCommit(TdsServerHadromClient& proxy, std::int64_t reportId);
    // A report whose commit the office did not store: its record goes, the pass tells the cause.
    void notStored(std::int64_t reportId, const std::string& cause);
    // Settles the transactions that earlier runs recorded; true when a report was removed.
    bool settleRecordedCommits(TdsServerHadromClient& proxy);
    void recordCommit(std::int64_t reportId);
    void forgetCommit(std::int64_t reportId);
    // Deletes the reports, their appointments, groups and answers and their records, in one transaction.
    void removeCommittedReports(const std::vector<std::int64_t>& reportIds);
    static std::string unsettledText(std::int64_t reportId, const std::string& cause);

    TdmSynchData* m_data = nullptr;
    // The reports of this run whose commit the server confirmed; they leave the device together.
    std::vector<std::int64_t> m_committed;
    // The reports whose recorded commit the office refused when this run settled it: sent by a later run.
    std::vector<std::int64_t> m_refusedWhenSettled;
};
