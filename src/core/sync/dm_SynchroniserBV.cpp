#include "core/sync/dm_SynchroniserBV.h"

#include "core/data/CommitRecords.h"
#include "core/data/ReportName.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/JsonWriter.h"
#include "core/platform/Services.h"
#include "core/sync/dm_Synchdata.h"
#include "core/sync/unRemDatasetUpload.h"
#include "core/sync/un_KzSyncThread.h"

#include <algorithm>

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

// How the user is told of an entry of the upload core: in words of their own, the entry after them.
std::string readableEntry(const std::string& entry)
{
    if (entry.rfind("Error on sending ", 0) == 0)
        return t("het versturen mislukte") + " (" + entry + ")";
    if (entry.rfind("Error on updating local data ", 0) == 0)
        return t("het antwoord van het kantoor was niet te verwerken") + " (" + entry + ")";
    return entry;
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

// Turns SQLite's secure delete off for as long as it lives, and back to what it was after.
class UnerasedDeletes {
public:
    explicit UnerasedDeletes(platform::Connection& con) : m_con(con)
    {
        platform::Query current(con, "PRAGMA secure_delete");
        current.open();
        m_was = current.field("secure_delete").asInteger();
        con.execute("PRAGMA secure_delete = 0");
    }
    ~UnerasedDeletes()
    {
        try {
            m_con.execute("PRAGMA secure_delete = " + std::to_string(m_was));
        } catch (const std::exception&) {
        }
    }
    UnerasedDeletes(const UnerasedDeletes&) = delete;
    UnerasedDeletes& operator=(const UnerasedDeletes&) = delete;

private:
    platform::Connection& m_con;
    std::int64_t m_was = 1;
};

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
    m_refusedWhenSettled.clear();
    // Reports whose commit went unanswered in an earlier run are settled before anything is sent; the
    // list is read again when that removed any.
    if (settleRecordedCommits(proxy) || !d.Active())
        d.Load();
    else
        d.First();
    m_committed.clear();
    try {
        while (!d.Eof()) {
            // A report whose earlier transaction could not be settled is never sent again; one whose
            // commit the office refused just now waits for a later run.
            const std::int64_t reportId = d.CurrentReportId().value_or(0);
            if (!hasCommitRecord(*Connection(), reportId) &&
                std::find(m_refusedWhenSettled.begin(), m_refusedWhenSettled.end(), reportId) ==
                    m_refusedWhenSettled.end())
                reportPass(d, proxy);
            d.Next();
        }
    } catch (...) {
        // What the server confirmed leaves the device also when a later report ends the run; when that
        // fails too, the records stay and the next run settles them.
        try {
            removeCommittedReports(m_committed);
        } catch (const std::exception&) {
        }
        throw;
    }
    removeCommittedReports(m_committed);
}

bool TdmSynchroniserBV::textsWritable(TdmSynchData& d)
{
    const std::pair<const MemoryTable*, const char*> tables[] = {
        {&d.memSyncVisit, "tbl_visitreport_sendque"},
        {&d.memAppointments, "tbl_visitreport_appointments"},
        {&d.memDocumentGroups, "tbl_document_groups"},
        {&d.memElements, "tbl_visitreport_elements"},
    };
    for (const auto& [table, name] : tables)
        for (size_t row = 0; row < table->recordCount(); ++row)
            for (size_t field = 0; field < table->fields().size(); ++field) {
                const auto* text = std::get_if<std::string>(&table->value(row, field));
                if (text && !platform::writableText(*text)) {
                    ErrorCallback(t("een opgeslagen tekst is geen geldige UTF-8:") + " " + name + "." +
                                  table->fields()[field].name);
                    return false;
                }
            }
    return true;
}

void TdmSynchroniserBV::tellNotSent(std::int64_t reportId)
{
    std::string reasons;
    for (const std::string& entry : ErrorList())
        reasons += (reasons.empty() ? "" : "; ") + readableEntry(entry);
    message(notSentText(reportId, reasons));
}

std::string TdmSynchroniserBV::notSentText(std::int64_t reportId, const std::string& reasons)
{
    return ReportName(reportId) + " " + t("is niet naar het kantoor verzonden en blijft op dit apparaat:") +
           " " + reasons;
}

bool TdmSynchroniserBV::codesPresent(const MemoryTable& table, const std::string& what)
{
    const int code = table.fieldIndex("editstate");
    for (size_t row = 0; row < table.recordCount(); ++row)
        if (code < 0 || std::holds_alternative<platform::Null>(table.value(row, static_cast<size_t>(code)))) {
            ErrorCallback(t("een regel heeft geen uploadcode in de tabel editstate:") + " " + what);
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

    // A text that cannot be written fails every upload of the report: nothing is started.
    if (!textsWritable(d)) {
        tellNotSent(reportId);
        return;
    }
    // A failure to start is the proxy's own message.
    setTransactionId(proxy.StartTransaction(AccountId(), DeviceId(), ""));

    bool complete = false;
    try {
        platform::Connection* con = Connection();
        if (!con)
            throw platform::Error("The upload has no database connection");
        // The key updates and deletes that the replies call for are made here to check that the server
        // acknowledged every row; they are undone again. The report leaves the device only once the
        // server has confirmed its commit. What they delete comes back, so it is not overwritten with
        // zeros first; the removal that counts does that.
        const UnerasedDeletes unerased(*con);
        platform::Transaction local(*con);
        std::optional<json> reply;
        if (codesPresent(d.memSyncVisit, "tbl_visitreport_sendque"))
            reply = guardedStep(*this, "Bezoekverslagen", [&] {
                return StoreRemoteDataset(
                    proxy, "tbl_visitreport_sendque", "tbl_visitreport_sendque", "vrs_id", "", d.memSyncVisit,
                    true, [this](json& a) { getSynParamsVisitreports(a); }, &getDelListVisitreports);
            });
        if (syncOK() && !reply)
            ErrorCallback(t("het kantoor gaf geen antwoord op het bezoekverslag"));
        if (syncOK()) {
            sendDetails(d, proxy);
            if (syncOK())
                checkAllAcknowledged(reportId);
        }
        complete = syncOK();
        local.rollback();
        // From here on the report may be on the server: the record lets a later run find out.
        if (complete)
            recordCommit(reportId);
    } catch (const std::exception& e) {
        rollBackOnServer(proxy);
        throw platform::Error(t("Fout bij terugsturen data") + " " + e.what());
    }
    if (!complete) {
        if (const OfficeAnswer rollback = rollBackOnServer(proxy); rollback.kind == OfficeAnswer::Failed)
            ErrorCallback(t("het terugdraaien op het kantoor mislukte:") + " " + rollback.text);
        tellNotSent(reportId);
        return;
    }
    finishCommit(proxy, reportId);
}

void TdmSynchroniserBV::finishCommit(TdsServerHadromClient& proxy, std::int64_t reportId)
{
    const OfficeAnswer commit = commitOnServer(proxy);
    if (commit.kind == OfficeAnswer::Done) {
        // Removed with the others at the end of the run, in one local transaction; until then its record
        // keeps it from being sent again.
        m_committed.push_back(reportId);
        return;
    }
    if (commit.kind == OfficeAnswer::Refused) {
        notStored(reportId, commit.text);
        return;
    }
    // A rollback that the server confirms shows that the transaction was still open, so never committed;
    // one that it answers as a refused commit says with its cause that it was not committed either.
    const OfficeAnswer rollback = rollBackOnServer(proxy);
    if (rollback.kind == OfficeAnswer::Failed)
        throw platform::Error(unsettledText(reportId, commit.text));
    notStored(reportId, rollback.kind == OfficeAnswer::Refused ? rollback.text : commit.text);
}

void TdmSynchroniserBV::notStored(std::int64_t reportId, const std::string& cause)
{
    try {
        forgetCommit(reportId);
    } catch (const std::exception&) {
        // The next run asks the server, which answers again that it did not store it.
    }
    ErrorCallback(t("het kantoor heeft de verzending niet vastgelegd:") + " " + cause);
    tellNotSent(reportId);
}

TdmSynchroniserBV::OfficeAnswer TdmSynchroniserBV::askOffice(const std::function<void()>& call)
{
    try {
        call();
        return {OfficeAnswer::Done, {}};
    } catch (const std::exception& e) {
        return answerOf(e);
    }
}

TdmSynchroniserBV::OfficeAnswer TdmSynchroniserBV::answerOf(const std::exception& failure)
{
    // Only the office's own error reply says that it refused the commit; anything else leaves it unknown.
    const std::string text = failure.what();
    if (dynamic_cast<const platform::RestServerError*>(&failure) && text.rfind(kCommitRefused, 0) == 0)
        return {OfficeAnswer::Refused, text.substr(std::string(kCommitRefused).size())};
    return {OfficeAnswer::Failed, text};
}

std::string TdmSynchroniserBV::unsettledText(std::int64_t reportId, const std::string& cause)
{
    return t("Fout bij terugsturen data") + " " +
           translatestr("Niet bekend of de server Bezoekverslag %s heeft opgeslagen; het blijft op dit "
                        "apparaat, gesloten voor wijzigingen, en de volgende synchronisatie handelt het af",
                        ReportIdText(reportId)) +
           " (" + cause + ")";
}

bool TdmSynchroniserBV::settleRecordedCommits(TdsServerHadromClient& proxy)
{
    platform::Connection& con = *Connection();
    // A record acts on its own report only: one whose report is gone has nothing left to settle.
    dropOrphanedCommitRecords(con);
    std::vector<std::int64_t> committed;
    for (const CommitRecord& record : commitRecords(con)) {
        // Asked under the account and device that sent it (a record of an older version: the current ones).
        const int account = record.accountId.value_or(AccountId());
        const int device = record.deviceId.value_or(DeviceId());
        try {
            proxy.CommitTransaction(account, device, record.transactionId);
            committed.push_back(record.reportId);
        } catch (const platform::RestServerError& e) {
            const OfficeAnswer answer = answerOf(e);
            if (answer.kind == OfficeAnswer::Refused) {
                // Not stored: the report is open again and waits for a later run.
                forgetCommit(record.reportId);
                m_refusedWhenSettled.push_back(record.reportId);
                message(notSentText(record.reportId, t("het kantoor heeft de verzending niet vastgelegd:") +
                                                         " " + answer.text));
                continue;
            }
            // The office answered but did not say whether it has the report: it stays closed and is not sent.
            if (std::string(e.what()).rfind(kUnknownTransaction, 0) != 0) {
                message(ReportName(record.reportId) + " " +
                        t("blijft gesloten voor wijzigingen: het kantoor zegt niet of het is aangekomen") +
                        " (" + t("Account") + " " + std::to_string(account) + ", " + t("Device") + " " +
                        std::to_string(device) + ": " + e.what() + ")");
                continue;
            }
            // Never committed, or rolled back: the report is sent again as usual.
            forgetCommit(record.reportId);
        } catch (const std::exception& e) {
            throw platform::Error(unsettledText(record.reportId, e.what()));
        }
    }
    removeCommittedReports(committed);
    return !committed.empty();
}

void TdmSynchroniserBV::recordCommit(std::int64_t reportId)
{
    writeCommitRecord(*Connection(), reportId, TransactionId(), AccountId(), DeviceId());
}

void TdmSynchroniserBV::forgetCommit(std::int64_t reportId)
{
    deleteCommitRecord(*Connection(), reportId);
}

void TdmSynchroniserBV::removeCommittedReports(const std::vector<std::int64_t>& reportIds)
{
    if (reportIds.empty())
        return;
    // Exactly the rows that the passes sent: each report and what it selected by the report's id.
    static const char* const kDeletes[] = {
        "delete from tbl_visitreport_elements where ves_document_id=:id",
        "delete from tbl_document_groups where dgs_document_id=:id",
        "delete from tbl_visitreport_appointments where vas_document_id=:id",
        "delete from tbl_visitreport_sendque where vrs_id=:id",
    };
    try {
        platform::Connection& con = *Connection();
        // The undone checks turned the zeroing off for a while: the removal that counts has it on.
        platform::useSecureDelete(con);
        platform::Transaction remove(con);
        for (const std::int64_t reportId : reportIds) {
            for (const char* sql : kDeletes) {
                platform::Query& q = con.cachedQuery(sql);
                q.param("id", reportId);
                q.execute();
            }
            deleteCommitRecord(con, reportId);
        }
        remove.commit();
        // The log still holds the earlier states of the pages that the removal overwrote with zeros, and
        // what the undone checks spilled into it. When a reader keeps it, closing the profile tries again.
        platform::truncateWriteAheadLog(con);
    } catch (const std::exception& e) {
        std::string ids;
        for (const std::int64_t id : reportIds)
            ids += (ids.empty() ? "" : ", ") + ReportIdText(id);
        const char* const text =
            reportIds.size() == 1
                ? "Bezoekverslag %s staat op de server maar kon niet van dit apparaat worden verwijderd; de "
                  "volgende synchronisatie doet dat"
                : "Bezoekverslagen %s staan op de server maar konden niet van dit apparaat worden "
                  "verwijderd; "
                  "de volgende synchronisatie doet dat";
        throw platform::Error(t("Fout bij terugsturen data") + " " + translatestr(text, ids) + " (" +
                              e.what() + ")");
    }
}

TdmSynchroniserBV::OfficeAnswer TdmSynchroniserBV::rollBackOnServer(TdsServerHadromClient& proxy)
{
    return askOffice([&] { proxy.RollBackTransaction(AccountId(), DeviceId(), TransactionId()); });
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
    platform::Query& q = Connection()->cachedQuery(kLeft);
    q.param("id", reportId);
    q.open();
    const std::int64_t left = q.field("leftover").asInteger();
    q.close();
    if (left != 0)
        ErrorCallback(t("regels die het kantoor niet bevestigde:") + " " + std::to_string(left));
}

TdmSynchroniserBV::OfficeAnswer TdmSynchroniserBV::commitOnServer(TdsServerHadromClient& proxy)
{
    const auto commit = [&] { proxy.CommitTransaction(AccountId(), DeviceId(), TransactionId()); };
    const OfficeAnswer first = askOffice(commit);
    return first.kind == OfficeAnswer::Failed ? askOffice(commit) : first;
}
