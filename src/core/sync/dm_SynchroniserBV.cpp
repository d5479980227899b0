#include "core/sync/dm_SynchroniserBV.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "core/sync/dm_Synchdata.h"
#include "core/sync/unRemDatasetUpload.h"
#include "core/sync/un_KzSyncThread.h"

using nlohmann::json;

namespace {

std::string t(const std::string& s)
{
    return translatestr(s);
}

void appendPairs(json& Dataset, std::initializer_list<std::pair<const char*, std::string>> pairs)
{
    for (const auto& [name, value] : pairs)
        Dataset.push_back(createParameter(name, value));
}

// Runs one upload step; an exception becomes an error-list entry and an exception with the step's text.
template <typename Step> auto guardedStep(TdmSynchroniserD10& sync, const char* word, Step step)
{
    try {
        return step();
    } catch (const std::exception& e) {
        const std::string text = t("Fout bij synchronisatie") + t(word) + " " + e.what();
        sync.ErrorCallback(text);
        throw platform::Error(text);
    }
}

} // namespace

TdmSynchData& TdmSynchroniserBV::data()
{
    TdmSynchData* d = m_data ? m_data : dmSynchData;
    if (!d)
        throw platform::Error("No upload data loaded");
    return *d;
}

void TdmSynchroniserBV::getSynParamsVisitreports(json& Dataset) const
{
    appendPairs(Dataset, {{"ismaster", "true"},
                          {"primary", "vrs_id"},
                          {"ack", "vrs_id"},
                          {"delfkey", "true"},
                          {"autoid", "gn_visitreport_sendque"},
                          {"transaction", TransactionId()}});
}

void TdmSynchroniserBV::getSynParamsAppointments(json& Dataset) const
{
    appendPairs(Dataset, {{"master", "tbl_visitreport_sendque"},
                          {"primary", "vas_id"},
                          {"foreignkey", "vas_document_id=vrs_id"},
                          {"ack", "vas_id"},
                          {"delfkey", "false"},
                          {"autoid", "gn_visitreport_appointments"},
                          {"transaction", TransactionId()}});
}

void TdmSynchroniserBV::getSynParamsDocumentGroups(json& Dataset) const
{
    appendPairs(Dataset, {{"ismaster", "true"},
                          {"master", "tbl_visitreport_sendque"},
                          {"primary", "dgs_id"},
                          {"foreignkey", "dgs_document_id=vrs_id"},
                          {"ack", "dgs_id"},
                          {"delfkey", "false"},
                          {"autoid", "gn_document_groups"},
                          {"transaction", TransactionId()}});
}

void TdmSynchroniserBV::getSynParamsElements(json& Dataset) const
{
    appendPairs(Dataset, {{"master", "tbl_document_groups"},
                          {"primary", "ves_id"},
                          {"foreignkey", "ves_group_id=dgs_id"},
                          {"ack", "ves_id"},
                          {"delfkey", "false"},
                          {"autoid", "gn_visitreport_elements"},
                          {"transaction", TransactionId()}});
}

void TdmSynchroniserBV::StoreRemoteDataSets()
{
    SetConnectionParametersD101();
    TdsServerHadromClient& proxy = dsServerHadromClient();
    TdmSynchData& d = data();
    if (!d.Active())
        d.Load();
    else
        d.First();
    while (!d.Eof()) {
        reportPass(d, proxy);
        d.Next();
    }
}

bool TdmSynchroniserBV::codesPresent(const MemoryTable& table, const std::string& what)
{
    const int code = table.fieldIndex("editstate");
    for (size_t row = 0; row < table.recordCount(); ++row)
        if (code < 0 || std::holds_alternative<platform::Null>(table.value(row, static_cast<size_t>(code)))) {
            ErrorCallback("Geen uploadcode in editstate voor " + what);
            return false;
        }
    return true;
}

void TdmSynchroniserBV::reportPass(TdmSynchData& d, TdsServerHadromClient& proxy)
{
    d.CopyCurrentReport();
    const std::int64_t reportId = d.CurrentReportId().value_or(0);
    Dellists().clear();
    platform::Activity& activity = platform::activity();
    activity.showActivity(t("Upload") + ":" + t("Bezoekverslagen"));
    ErrorList().clear();
    struct Cleanup {
        TdmSynchroniserBV& sync;
        platform::Activity& activity;
        ~Cleanup()
        {
            sync.Dellists().clear();
            activity.hideActivity();
        }
    } cleanup{*this, activity};

    // A failure to start is the proxy's own message.
    setTransactionId(proxy.StartTransaction(AccountId(), DeviceId(), ""));

    platform::Connection* con = Connection();
    if (!con)
        throw platform::Error("The upload has no database connection");
    // Key updates and deletes of this pass; committed only after the server confirmed its commit.
    platform::Transaction local(*con);
    bool committed = false;
    try {
        std::optional<json> reply;
        if (codesPresent(d.memSyncVisit, "tbl_visitreport_sendque"))
            reply = guardedStep(*this, "Bezoekverslagen", [&] {
                return StoreRemoteDataset(
                    proxy, "tbl_visitreport_sendque", "tbl_visitreport_sendque", "vrs_id", "", d.memSyncVisit,
                    true, [this](json& a) { getSynParamsVisitreports(a); }, &getDelListVisitreports);
            });
        if (syncOK() && !reply)
            ErrorCallback("Geen antwoord op het bezoekverslag " + std::to_string(reportId));
        if (syncOK()) {
            sendDetails(d, proxy);
            if (syncOK())
                checkAllAcknowledged(reportId);
            if (syncOK())
                committed = commitOnServer(proxy);
        }
        if (committed)
            local.commit();
    } catch (const std::exception& e) {
        local.rollback();
        if (!committed)
            rollBackOnServer(proxy);
        throw platform::Error(t("Fout bij terugsturen data") + " " + e.what());
    }
    if (!committed) {
        local.rollback();
        if (const std::string failure = rollBackOnServer(proxy); !failure.empty())
            ErrorCallback("Error on rollback " + failure);
    }
}

std::string TdmSynchroniserBV::rollBackOnServer(TdsServerHadromClient& proxy)
{
    try {
        proxy.RollBackTransaction(AccountId(), DeviceId(), TransactionId());
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

void TdmSynchroniserBV::sendDetails(TdmSynchData& d, TdsServerHadromClient& proxy)
{
    platform::Activity& activity = platform::activity();
    activity.showActivity(t("Upload") + " : " + t("Afspraken"));
    if (codesPresent(d.memAppointments, "tbl_visitreport_appointments"))
        guardedStep(*this, "Afspraken", [&] {
            return StoreRemoteDataset(
                proxy, "tbl_visitreport_appointments", "tbl_visitreport_appointments", "vas_id", "vas_id",
                d.memAppointments, true, [this](json& a) { getSynParamsAppointments(a); },
                &getDelListAppointments);
        });
    if (!syncOK())
        return;
    activity.showActivity(t("Upload : Groepen"));
    if (codesPresent(d.memDocumentGroups, "tbl_document_groups"))
        guardedStep(*this, "Groepen", [&] {
            return StoreRemoteDataset(
                proxy, "tbl_document_groups", "tbl_document_groups", "dgs_id", "", d.memDocumentGroups, true,
                [this](json& a) { getSynParamsDocumentGroups(a); }, &getDelListDocumentGroups);
        });
    if (!syncOK())
        return;
    activity.showActivity(t("Upload") + " : " + t("Elementen"));
    if (codesPresent(d.memElements, "tbl_visitreport_elements"))
        guardedStep(*this, "Elementen", [&] {
            return StoreRemoteDataset(
                proxy, "tbl_visitreport_elements", "tbl_visitreport_elements", "ves_id", "", d.memElements,
                true, [this](json& a) { getSynParamsElements(a); }, &getDelListElements);
        });
    if (!syncOK())
        return;
    activity.showActivity(t("Verwijderen verzonden data"));
    try {
        DeleteRecords();
    } catch (const std::exception& e) {
        const std::string text = t("Fout bij verwijderen records") + " " + e.what();
        ErrorCallback(text);
        throw platform::Error(text);
    }
}

void TdmSynchroniserBV::checkAllAcknowledged(std::int64_t reportId)
{
    static const char* const kLeft =
        "select (select count(*) from tbl_visitreport_sendque where vrs_id=:id) + "
        "(select count(*) from tbl_visitreport_appointments where vas_document_id=:id) + "
        "(select count(*) from tbl_document_groups where dgs_document_id=:id) + "
        "(select count(*) from tbl_visitreport_elements where ves_document_id=:id) as leftover";
    platform::Query q(*Connection(), kLeft);
    q.param("id", reportId);
    q.open();
    const std::int64_t left = q.field("leftover").asInteger();
    if (left != 0)
        ErrorCallback("De server heeft " + std::to_string(left) + " regel(s) van bezoekverslag " +
                      std::to_string(reportId) + " niet bevestigd");
}

bool TdmSynchroniserBV::commitOnServer(TdsServerHadromClient& proxy)
{
    std::string failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            proxy.CommitTransaction(AccountId(), DeviceId(), TransactionId());
            return true;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    ErrorCallback("Error on commit " + failure);
    return false;
}
