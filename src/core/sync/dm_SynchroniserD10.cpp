/*
 * Holds the shared synchroniser logic: it reads connection settings from the configurations table,
 * downloads the sets listed in remotesets into local tables, uploads local rows as JSON arrays,
 * and posts backup files. SynchronizeD101 runs the whole sequence: it applies the settings, runs
 * StoreRemoteDataSets (which a subclass must override) and then runs DownloadFDD101.
 * StoreRemoteDataset sends one upload, applies the key updates from the reply in a savepoint, and
 * collects the acknowledged deletes in fDelLists. DeleteRecords runs those deletes later, inside
 * the caller's open transaction. Each downloaded set is stored in its own local transaction and is
 * acknowledged only after that transaction has committed.
 */
#include "core/sync/dm_SynchroniserD10.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "core/platform/TcpProbe.h"
#include "core/sync/DataSetName.h"
#include "core/sync/DownloadStatement.h"
#include "core/sync/PreparedStatement.h"
#include "core/sync/RemoteDataset.h"
#include "core/sync/UploadReply.h"
#include "core/sync/unRemDatasetUpload.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <strings.h>

using nlohmann::json;
using platform::Query;

namespace {

// A failure of a whole set that was already reported in its own words.
class SetStopped : public platform::Error {
public:
    using Error::Error;
};

// Maps crudop 1, 2 and 3 to the syncevents columns for insert, update and delete; any other value
// throws, so a bad crudop never reaches the SQL text.
std::string timeColumn(int crudop)
{
    switch (crudop) {
    case 1:
        return "eventtime_ins";
    case 2:
        return "eventtime_upd";
    case 3:
        return "eventtime_del";
    default:
        throw platform::Error("Unknown operation " + std::to_string(crudop));
    }
}

// A local table name as part of a file name: no folders, no control characters.
std::string fileNamePart(const std::string& name)
{
    // Each control character, slash, backslash, colon and DEL becomes '_', so "a/b:c" gives
    // "a_b_c"; a name of "." or ".." becomes "_", which keeps the file inside the temp folder.
    std::string out;
    for (const unsigned char c : name)
        out += (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == 0x7f) ? '_' : static_cast<char>(c);
    return out == "." || out == ".." ? "_" : out;
}

void writeText(const std::string& path, const std::string& text)
{
    // The file is truncated, so only the latest failure of a table is kept; an ofstream that fails
    // to open throws nothing here.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

int toInt(std::int64_t value)
{
    // A value outside the int range becomes 0 instead of wrapping, so a crud of 4294967297 reads
    // as 0 and is later refused as an unknown crud.
    const bool fits = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    return fits ? static_cast<int>(value) : 0;
}

} // namespace

TdmSynchroniserD10::TdmSynchroniserD10(std::shared_ptr<platform::HttpTransport> transport)
    : m_rest(std::move(transport))
{
}

TdmSynchroniserD10::~TdmSynchroniserD10() = default;

TdsServerHadromClient& TdmSynchroniserD10::dsServerHadromClient()
{
    // The client is created on first use and then reused for every call of the synchroniser,
    // sharing the transport settings applied to m_rest.
    if (!FdsServerHadromClient)
        FdsServerHadromClient = std::make_unique<TdsServerHadromClient>(m_rest);
    return *FdsServerHadromClient;
}

platform::Connection& TdmSynchroniserD10::connection()
{
    // Every query goes through this check, so a synchroniser without a connection fails with this
    // message rather than dereferencing null.
    if (!fConnection)
        throw platform::Error("The synchroniser has no database connection");
    return *fConnection;
}

void TdmSynchroniserD10::message(const std::string& text) const
{
    // Without a callback the text is silently dropped.
    if (fOnMessageCallBack)
        fOnMessageCallBack(text);
}

// ---- configuration ------------------------------------------------------------------------------

std::string TdmSynchroniserD10::GetParameter(const std::string& conf)
{
    // A missing key gives an empty string, not an error.
    Query q(connection(), "select conf_value from configurations where conf_key=:conf");
    q.param("conf", conf);
    q.open();
    return q.eof() ? std::string() : q.field("conf_value").asString();
}

int TdmSynchroniserD10::integerParameter(const std::string& conf)
{
    const platform::Value text(GetParameter(conf));
    const std::int64_t value = platform::Field(text).asInteger();
    // The value is range-checked against int before the narrowing cast; an out-of-range value
    // throws with the original text quoted.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw platform::ConversionError("'" + std::get<std::string>(text) + "' is not a valid integer value");
    return static_cast<int>(value);
}

std::optional<TConnectionValue> TdmSynchroniserD10::UnusableConnectionValue()
{
    return ::UnusableConnectionValue(GetParameter("accountid"), GetParameter("mobiledeviceid"), GetHost(),
                                     GetPort(), GetTransport());
}

void TdmSynchroniserD10::SetConnectionParametersD101()
{
    // The settings are validated before any field is assigned, so a refusal leaves the earlier
    // host, port and account untouched.
    if (const std::optional<TConnectionValue> unusable = UnusableConnectionValue())
        throw platform::ConversionError(UnusableConnectionSettings(*unusable));
    fHost = GetHost();
    fPort = GetPort();
    fTransport = GetTransport();
    fDeviceId = GetDeviceId();
    fAccountId = GetAccount();
    const int port = platform::portFromText(fPort);
    m_rest.setHost(fHost);
    m_rest.setPort(port);
    m_rest.setProtocol(fTransport);
    // The port and host are kept separately for CheckHostConnected, which probes them directly
    // over TCP.
    m_tcpPort = port;
    m_tcpHost = fHost;
}

void TdmSynchroniserD10::SetConnectionParametersTaldix()
{
    // The support server's values come with the program and cannot be set on the device.
    if (::UnusableConnectionValue(GetParameter("accounttaldix"), GetParameter("deviceidtaldix"),
                                  GetParameter("hosttaldix"), GetParameter("porttaldix"),
                                  GetParameter("transporttaldix")))
        throw platform::ConversionError(translatestr(
            "De supportserver is niet ingesteld; de backup kan er niet naartoe worden verstuurd."));
    const std::string host = GetHostTaldix();
    const std::string port = GetPortTaldix();
    fDeviceIdTaldix = GetDeviceIdTaldix();
    fAccountIdTaldix = GetAccountTaldix();
    const std::string transport = GetTransportTaldix();
    // The office account and device are checked as well because SendFileTaldix puts them in the
    // file name.
    if (const std::optional<TConnectionValue> unusable =
            UnusableOfficeNumber(GetParameter("accountid"), GetParameter("mobiledeviceid")))
        throw platform::ConversionError(UnusableConnectionSettings(*unusable));
    fDeviceId = GetDeviceId();
    fAccountId = GetAccount();
    m_rest.setPort(platform::portFromText(port));
    m_rest.setHost(host);
    m_rest.setProtocol(transport);
}

bool TdmSynchroniserD10::CheckHostConnected()
{
    // Any failure, including unusable settings or a timeout within kHostTimeoutMs, returns false
    // instead of propagating.
    try {
        SetConnectionParametersD101();
        platform::probeTcp(m_tcpHost, m_tcpPort, kHostTimeoutMs, kHostTimeoutMs);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- synchronisation and download ---------------------------------------------------------------

void TdmSynchroniserD10::SynchronizeD101()
{
    SetConnectionParametersD101();
    fErrorlist.clear();
    // The guard empties the error list on every exit, including an exception, so no error recorded
    // in one run is left in the list for the next.
    struct ClearErrors {
        std::vector<std::string>& list;
        ~ClearErrors() { list.clear(); }
    } clearErrors{fErrorlist};
    // An exception from the upload propagates and skips the download.
    StoreRemoteDataSets();
    DownloadFDD101();
}

void TdmSynchroniserD10::StoreRemoteDataSets()
{
    // A subclass that does not override this makes every SynchronizeD101 fail before anything is
    // downloaded.
    throw platform::Error("Abstract Error");
}

void TdmSynchroniserD10::DownloadFDD101()
{
    platform::Activity& activity = platform::activity();
    activity.showActivity("Download");
    // The guard hides the activity indicator on every return path, including the early one after a
    // failed open.
    struct Hide {
        platform::Activity& activity;
        ~Hide() { activity.hideActivity(); }
    } hide{activity};

    m_downloadDeleted = false;
    // Store failures are de-duplicated per download, so clearing them here lets each failure be
    // shown again on the next download.
    m_storeFailures.clear();
    std::unique_ptr<Query> sets;
    try {
        sets = std::make_unique<Query>(connection(), "select * from remotesets order by callorder");
        sets->open();
    } catch (const std::exception& e) {
        message("Probleem bij openen remotesets : " + std::string(e.what()));
        return;
    }
    std::string setname;
    try {
        for (; !sets->eof(); sets->next()) {
            setname = sets->field("setname").asString();
            // Only sets whose skip field is 1 are downloaded; every other value passes over the
            // set.
            if (sets->field("skip").asInteger() != 1)
                continue;
            SyncSetFD101(setname, sets->field("localsetname").asString(),
                         sets->field("lastsyncevent").asString(), sets->field("syncpname").asString(),
                         sets->field("acknowledge").asString(), sets->field("ackcolumn").asString(),
                         toInt(sets->field("crud").asInteger()), sets->field("updateid").asString());
        }
    } catch (const std::exception& e) {
        message("Probleem bij ophalen data : " + setname + " " + e.what());
    }
    // What the office deleted (a relation's name and address) is overwritten with zeros in the database,
    // but the log still holds the pages as they were before: it is emptied into the database, as after a
    // removal by the user. When a reader keeps it, closing the profile tries again.
    if (m_downloadDeleted)
        platform::truncateWriteAheadLog(connection());
}

void TdmSynchroniserD10::SyncSetFD101(const std::string& SetName, const std::string& LocalSetname,
                                      const std::string& lastsyncevent, const std::string& syncpname,
                                      const std::string& acknowledge, const std::string& ackcolumn,
                                      int crudop, const std::string& updateid)
{
    message("Download : " + LocalSetname);
    // A crud outside 1..3 is reported and the set is skipped before any request is made.
    if (crudop < 1 || crudop > 3) {
        message("Onbekende crud : " + SetName + "-" + LocalSetname + " : " + std::to_string(crudop));
        return;
    }
    // With lastsyncevent "true" the request carries one pair {syncpname: since}; an empty stored
    // time falls back to kFirstSyncTime, so the first sync asks for everything since then.
    const bool keepsTime = lastsyncevent == "true";
    json parameters = json::array();
    if (keepsTime) {
        std::string since = GetLastSync(LocalSetname, crudop);
        if (since.empty())
            since = kFirstSyncTime;
        parameters.push_back(json::object({{syncpname, since}}));
    }
    // Taken before the request: what changes on the server while the set travels comes again next time.
    const platform::DateTime started = platform::clock().now();
    platform::HttpReply reply =
        dsServerHadromClient().GetDatasetReply(fAccountId, fDeviceId, SetName, parameters);
    std::optional<RemoteDataset> read;
    try {
        // An error reply raises RestError, which ends the download; a result that is no table skips the set.
        read = RemoteDataset::fromReply(reply.body);
        // Clears the reply once it has been parsed, so the raw body is not held while the rows are
        // stored.
        reply = {};
    } catch (const platform::ConversionError& e) {
        // Told like every other failure of the download: the caller shows what it collected.
        message(e.what());
        return;
    }
    // A reply that parsed to nothing or to a table without columns stores nothing and moves no
    // sync time.
    if (!read || read->columns().empty())
        return;
    const RemoteDataset& ds = *read;
    try {
        bool SyncOK = false;
        {
            platform::Transaction transaction(connection());
            std::int64_t deleted = 0;
            SyncOK = storeRows(ds, SetName, LocalSetname, crudop, updateid, deleted);
            // The sync time moves only when every row was stored; otherwise the next download asks
            // for the same period again, while the rows that did succeed are still committed.
            if (keepsTime && SyncOK)
                SetLastSync(LocalSetname, crudop, started);
            transaction.commit();
            // The flag is set only after the commit, so a rolled-back delete does not trigger the
            // log truncation.
            if (deleted > 0)
                m_downloadDeleted = true;
        }
        // Only rows that are stored for good are reported as received: the server may forget them then.
        if (acknowledge == "true" && SyncOK)
            acknowledgeRows(ds, ackcolumn);
    } catch (const SetStopped& e) {
        message(e.what());
    } catch (const std::exception& e) {
        // Named as the user knows the master data that is now out of date, once.
        const std::string line = "Fout by opslaan " + DataSetName(LocalSetname, SetName) + ": " + e.what();
        // An identical line, such as a repeated failure of the same set, is shown only once per
        // download.
        if (std::find(m_storeFailures.begin(), m_storeFailures.end(), line) != m_storeFailures.end())
            return;
        m_storeFailures.push_back(line);
        message(line);
    }
}

bool TdmSynchroniserD10::storeRows(const RemoteDataset& ds, const std::string& SetName,
                                   const std::string& LocalSetname, int crudop, const std::string& updateid,
                                   std::int64_t& deleted)
{
    std::vector<std::string> setColumns;
    for (const RemoteDataset::Column& c : ds.columns())
        setColumns.push_back(c.name);
    std::optional<std::string> condition;
    const int conditionColumn = ds.columnIndex(kDelCondition);
    // For deletes, the condition comes from the first row; an empty set gives an empty condition.
    if (crudop == 3 && conditionColumn >= 0) {
        // Read once, from the first row: every delete carries it.
        condition = ds.rowCount() ? ds.textCell(0, static_cast<size_t>(conditionColumn)) : std::string();
    }
    const DownloadStatement statement = downloadStatement(
        crudop, LocalSetname, connection().columnNames(LocalSetname), setColumns, updateid, condition);
    const std::string names = SetName + "-" + LocalSetname + " : ";
    std::unique_ptr<PreparedStatement> prepared;
    try {
        prepared = std::make_unique<PreparedStatement>(connection(), statement.sql);
    } catch (const std::exception& e) {
        // A failing insert is reported in its own words and stops only this set; other operations
        // rethrow and get the generic "Fout by opslaan" line.
        if (crudop == 1)
            throw SetStopped("Insert : " + names + e.what());
        throw;
    }

    bool SyncOK = true;
    for (size_t row = 0; row < ds.rowCount(); ++row) {
        // Separates a failure while binding from a failure while stepping, which the insert
        // message reports differently.
        bool bound = false;
        try {
            for (const size_t c : statement.boundColumns)
                ds.bindCell(*prepared, static_cast<int>(c + 1), row, c);
            bound = true;
            const int changed = prepared->step();
            if (crudop == 3)
                deleted += changed;
            continue;
        } catch (const std::exception& e) {
            // A failing row marks the set as incomplete but leaves the rows before and after it to
            // be stored.
            SyncOK = false;
            const std::string error = e.what();
            if (crudop == 1)
                writeFailure(LocalSetname, statement.sql + "\n" + error + "\n", error);
            else if (crudop == 2)
                writeFailure(LocalSetname, statement.sql, error);
            // A conflict clause, a trigger or a full disk that rolls back ends the whole transaction:
            // stop there. The set's own line says it, with this row's cause.
            if (!prepared->inTransaction())
                throw platform::Error(error);
            if (crudop == 1)
                message((bound ? "Insert m : " : "Insert m parameters : ") + names + error);
            else
                message((crudop == 2 ? "Update : " : "Delete : ") + names + error);
        }
    }
    return SyncOK;
}

void TdmSynchroniserD10::writeFailure(const std::string& LocalSetname, const std::string& sql,
                                      const std::string& error) const
{
    // Diagnostics only: a file that cannot be written never stops the storing.
    try {
        // The files are named after the local table inside the temp folder, for example
        // "<tempdir>/tbl_x.sql" and "<tempdir>/tbl_x.err".
        const std::string base = platform::joinPath(platform::paths().tempDir(), fileNamePart(LocalSetname));
        writeText(base + ".sql", sql);
        writeText(base + ".err", error + "\n");
    } catch (const std::exception&) {
    }
}

void TdmSynchroniserD10::acknowledgeRows(const RemoteDataset& ds, const std::string& ackcolumn)
{
    const int column = ds.columnIndex(ackcolumn);
    // A missing acknowledgement column throws, and the caller reports it as a store failure even
    // though the rows are already committed.
    if (column < 0)
        throw platform::Error("Column \"" + ackcolumn + "\" is not a column of the data set");
    json ids = json::array();
    for (size_t row = 0; row < ds.rowCount(); ++row)
        ids.push_back(ds.integerCell(row, static_cast<size_t>(column)));
    TdsServerHadromClient& proxy = dsServerHadromClient();
    // The ts_id column selects the time-registration acknowledgement; otherwise
    // AcknowledgesVisitReports chooses between visit reports and work orders.
    if (ackcolumn == "ts_id")
        proxy.TimeregItemsAccepted(fAccountId, fDeviceId, ids);
    else if (AcknowledgesVisitReports())
        proxy.BezoekverslagAccepted(fAccountId, fDeviceId, ids);
    else
        proxy.WorkorderAccepted(fAccountId, fDeviceId, ids);
}

std::string TdmSynchroniserD10::GetLastSync(const std::string& setname, int crudop)
{
    // The column is resolved before the query, so an unknown crudop throws without touching the
    // database.
    const std::string column = timeColumn(crudop);
    Query q(connection(), "select * from syncevents where dataset=:dataset");
    q.param("dataset", setname);
    q.open();
    // A set without a syncevents row has no last sync and gets an empty string.
    return q.eof() ? std::string() : q.field(column).asString();
}

void TdmSynchroniserD10::SetLastSync(const std::string& setname, int crudop, const platform::DateTime& time)
{
    // The column name comes only from timeColumn's fixed texts; a set without a syncevents row is
    // updated nowhere and keeps no time.
    Query q(connection(), "update syncevents set " + timeColumn(crudop) + "=:time where dataset=:dataset");
    // The time is stored as text in month/day/year order, for example "03/07/2024 14:05:09".
    q.param("time", time.format("mm/dd/yyyy hh:nn:ss"));
    q.param("dataset", setname);
    q.execute();
}

// ---- upload core --------------------------------------------------------------------------------

namespace {

// The keys of the rows that one upload array sent.
KeyList sentKeys(const MemoryTable& cds, const std::string& primarykey)
{
    KeyList keys;
    for (size_t f = 0; f < cds.fields().size(); ++f) {
        // The key column is matched case-insensitively; only the first match is read, and a table
        // without it gives an empty list.
        if (strcasecmp(cds.fields()[f].name.c_str(), primarykey.c_str()) != 0)
            continue;
        for (size_t row = 0; row < cds.recordCount(); ++row) {
            const platform::Field key(cds.value(row, f));
            try {
                // Null keys and keys that do not convert to an integer are left out rather than
                // failing the upload.
                if (!key.isNull())
                    keys.push_back(key.asInteger());
            } catch (const platform::ConversionError&) {
            }
        }
        break;
    }
    return keys;
}

} // namespace

std::vector<std::string> TdmSynchroniserD10::deleteStatements(const KeyList& rows,
                                                              const TGetDelList& getDelList,
                                                              const TGetDelList& getDelmaster) const
{
    const std::string keys = keyListText(rows);
    std::vector<std::string> out;
    if (getDelList) {
        for (const std::string& line : getDelList()) {
            // Only the first '=' splits the rule: "tbl_visitreport_sendque=vrs_id" gives "delete
            // from tbl_visitreport_sendque where vrs_id in " followed by the key list text.
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                throw platform::Error("The delete rule \"" + line + "\" is not <table>=<column>");
            out.push_back("delete from " + line.substr(0, eq) + " where " + line.substr(eq + 1) + " in " +
                          keys);
        }
    }
    if (getDelmaster) {
        const std::vector<std::string> m = getDelmaster();
        // The master rule deletes orphans: texts A, B, C, D give "delete from A where B not in
        // (select C from D);"; any texts after the fourth are ignored.
        if (m.size() < 4)
            throw platform::Error("The master delete rule needs four texts");
        out.push_back("delete from " + m[0] + " where " + m[1] + " not in (select " + m[2] + " from " + m[3] +
                      ");");
    }
    return out;
}

std::optional<json> TdmSynchroniserD10::StoreRemoteDataset(
    TdsServerHadromClient& proxy, const std::string& tablename, const std::string& localtable,
    const std::string& primarykey, const std::string& primarykey_local, MemoryTable& cds, bool storeprimary,
    const GetParamCB& CB, const TGetDelList& getDelList, const TGetDelList& getDelmaster,
    const TUpdateEvent& beforeprimarykeyupdate, const TUpdateEvent& afterprimarykeyupdate)
{
    // The guard puts the table's cursor back on its starting row however the upload ends.
    struct Restore {
        MemoryTable& table;
        size_t row;
        ~Restore() { table.moveTo(row); }
    } restore{cds, cds.recNo()};
    platform::activity().showActivity("Upload : " + tablename);

    std::optional<json> upload = createQueryJson(tablename, primarykey, cds, storeprimary,
                                                 [this](const std::string& s) { ErrorCallback(s); });
    // A table for which createQueryJson gives no upload sends nothing and returns no reply.
    if (!upload)
        return std::nullopt;
    if (CB)
        CB(*upload);
    // The callback's pairs, or errors recorded earlier in the run, can make syncOK false; the
    // upload is then not sent at all.
    if (!syncOK())
        return std::nullopt;
    json reply;
    try {
        reply = proxy.DatasetArray(fAccountId, fDeviceId, *upload);
    } catch (const std::exception& e) {
        ErrorCallback("Error on sending " + tablename + " " + e.what());
        return std::nullopt;
    }
    // A null reply applies nothing and records no error here.
    if (reply.is_null())
        return std::nullopt;
    try {
        // The whole reply is read and checked before anything is applied.
        const UploadReply parts = readUploadReply(reply);
        const KeyList sent = sentKeys(cds, primarykey);
        // Key updates are applied only when the reply carries them and the caller named a local
        // key column.
        const bool updateKeys = parts.hasKeyUpdate() && !primarykey_local.empty();
        // Every old key in the reply must be one that this upload sent; a single stranger rejects
        // the whole reply before anything changes.
        if (updateKeys)
            for (const std::int64_t old : *parts.oldKeys)
                if (std::find(sent.begin(), sent.end(), old) == sent.end())
                    throw platform::Error("The reply gives a new key to " + std::to_string(old) +
                                          ", which was not sent");
        std::vector<std::string> deletes;
        for (const KeyList& ack : parts.acks)
            for (std::string& sql :
                 deleteStatements(acknowledgedRows(ack, sent, parts, updateKeys), getDelList, getDelmaster))
                deletes.push_back(std::move(sql));
        if (updateKeys) {
            platform::Connection& con = connection();
            // Refuses to run outside the caller's transaction, so the key updates can be undone
            // together with the rest of the pass.
            if (!con.inTransaction())
                throw platform::Error("The local key updates need an open transaction");
            platform::Transaction savepoint(con);
            const std::string key = platform::quoteIdentifier(primarykey_local);
            Query& update = con.cachedQuery("update " + platform::quoteIdentifier(localtable) + " set " +
                                            key + "=:newkey where " + key + "=:oldkey");
            // The old and new keys are paired by index; each update is wrapped by the caller's
            // before and after callbacks, for example for moving child rows.
            for (size_t i = 0; i < parts.newKeys->size(); ++i) {
                const std::int64_t newKey = (*parts.newKeys)[i], oldKey = (*parts.oldKeys)[i];
                if (beforeprimarykeyupdate)
                    beforeprimarykeyupdate(newKey, oldKey);
                update.param("newkey", newKey);
                update.param("oldkey", oldKey);
                update.execute();
                if (afterprimarykeyupdate)
                    afterprimarykeyupdate(newKey, oldKey);
            }
            savepoint.commit();
        }
        // The deletes are kept only after the key updates have succeeded; any failure above
        // records an error and leaves fDelLists as it was.
        fDelLists.insert(fDelLists.end(), deletes.begin(), deletes.end());
        // An empty array signals success to the caller; nullopt means nothing was applied.
        return json::array();
    } catch (const std::exception& e) {
        ErrorCallback("Error on updating local data " + tablename + " " + e.what());
        return std::nullopt;
    }
}

std::string TdmSynchroniserD10::acknowledgetostring(const json& acks)
{
    return keyListText(keyList(acks));
}

std::vector<std::int64_t> TdmSynchroniserD10::ToKeyList(const json& arr)
{
    return keyList(arr);
}

void TdmSynchroniserD10::DeleteRecords()
{
    platform::Connection& con = connection();
    // The deletes run inside the caller's transaction, so they are undone if the caller rolls
    // back.
    if (!con.inTransaction())
        throw platform::Error("The deletes of an upload need an open transaction");
    // The savepoint groups the collected statements; a failing statement throws before the commit.
    platform::Transaction savepoint(con);
    for (const std::string& sql : fDelLists) {
        Query q(con, sql);
        q.execute();
    }
    savepoint.commit();
}

// ---- backup upload ------------------------------------------------------------------------------

namespace {

json fileObject(int accountId, int deviceId, const std::string& FileName, const std::string& B)
{
    // The filename gets an account and device prefix: account 12, device 3 and "db.zip" give
    // "12_3_db.zip".
    return json::object(
        {{"filename", std::to_string(accountId) + "_" + std::to_string(deviceId) + "_" + FileName},
         {"data", B}});
}

} // namespace

void TdmSynchroniserD10::SendFile(const std::string& FileName, const std::string& B, int DocumentId,
                                  int DocumentKind)
{
    // The settings are read again on each send, so a file goes to the current office server.
    SetConnectionParametersD101();
    TdsServerHadromClient& proxy = dsServerHadromClient();
    proxy.PostFile(fAccountId, fDeviceId, DocumentId, DocumentKind,
                   fileObject(fAccountId, fDeviceId, FileName, B));
}

void TdmSynchroniserD10::SendFileTaldix(const std::string& FileName, const std::string& B)
{
    SetConnectionParametersTaldix();
    TdsServerHadromClient& proxy = dsServerHadromClient();
    // The file is posted under the support server's account and device with document 0 and kind 0,
    // but the name carries the office account and device.
    proxy.PostFile(fAccountIdTaldix, fDeviceIdTaldix, 0, 0, fileObject(fAccountId, fDeviceId, FileName, B));
}
