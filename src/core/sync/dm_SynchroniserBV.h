#pragma once
// The synchroniser of the visit-report program: its upload sends every finished report to the office
// server, each in a server transaction of its own, and removes from the device exactly what the
// server committed.
//
// One pass per report, in the order of their ids:
//   start a server transaction; send the report row, then its appointments, groups and answers, each
//   as one upload array with its pairs (see the getSynParams callbacks); delete the acknowledged rows;
//   commit on the server, then locally.
// The key updates and deletes of a pass run in one local transaction that is committed only after
// the server confirmed its commit, and rolled back otherwise; the report, its appointments, groups
// and answers are then all still on the device, unchanged, and the next run sends them again. A pass
// commits only when every row it sent was acknowledged. When the commit's reply is lost the pass asks
// once more (the server confirms a repeated commit of a committed transaction). A pass that obtained
// a transaction and did not commit it rolls it back on the server.
//
// Failures recorded in the error list (a refused or unreadable upload, a row without upload code, an
// incomplete acknowledgement, an unconfirmed commit) end that pass and the run goes on with the next
// report. An exception inside a pass ends the run with "Fout bij terugsturen data " + the cause; a
// failing StartTransaction ends it with the proxy's own message.
#include "core/sync/dm_SynchroniserD10.h"

#include <optional>
#include <string>

class TdmSynchData;

class TdmSynchroniserBV : public TdmSynchroniserD10 {
public:
    using TdmSynchroniserD10::TdmSynchroniserD10;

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
    // Records an error when a row of the table has no upload code.
    bool codesPresent(const MemoryTable& table, const std::string& what);
    // Records an error when a row that the pass sent is still on the device after the deletes.
    void checkAllAcknowledged(std::int64_t reportId);
    // CommitTransaction, asked once more when its reply does not come; true when confirmed.
    bool commitOnServer(TdsServerHadromClient& proxy);
    // RollBackTransaction; the failure's message, or empty text.
    std::string rollBackOnServer(TdsServerHadromClient& proxy);

    TdmSynchData* m_data = nullptr;
};
