#pragma once
// The data module that talks to the office server. It reads the server's address and the account
// and device ids from the profile database it is handed, tests whether the server can be reached,
// runs one synchronisation (the upload of a subclass, then the download of the data sets that the
// table remotesets lists), and offers the upload core and the backup upload.
//
// Download control, in the profile database:
//   remotesets (setname, localsetname, callorder, skip, lastsyncevent, syncpname, acknowledge,
//     ackcolumn, crud, updateid): one row per data set, fetched in callorder when skip is 1;
//     crud 1 inserts, 2 updates and 3 deletes the rows in localsetname (by updateid);
//     lastsyncevent "true" sends the last good download time as {syncpname: time} and stores the new
//     time in syncevents; acknowledge "true" reports the integer values of ackcolumn back.
//   syncevents (dataset, eventtime_ins, eventtime_upd, eventtime_del): the last good download time
//     per local table and operation, "mm/dd/yyyy hh:nn:ss" with the program's separators.
//
// Each data set is stored in one transaction: its rows and its sync time take effect together, and
// the rows are acknowledged to the server only once that transaction has committed. A row that fails
// (a value that does not fit, a failing statement) is undone alone and written to "<local table>.sql"
// (the statement; for an insert with the error message as its last line) and ".err" (the message) in
// the temp folder of the Paths service; the rows after it are still stored, but the set then keeps no
// time and is not acknowledged, so it is fetched again next time.
//
// Module of one synchronisation or one backup upload: made, used and freed by one caller, on one thread.
#include "core/data/ConnectionValues.h"
#include "core/platform/Database.h"
#include "core/platform/DateTime.h"
#include "core/platform/RestCommand.h"
#include "core/sync/MemoryTable.h"
#include "core/sync/ds_ServerHadromClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class RemoteDataset;

class TdmSynchroniserD10 {
public:
    // Progress and error messages: "Download : <local table>" when a download set starts; every other
    // text tells what failed (the visit-report upload adds a text for each report it could not send or
    // settle). The module shows none of them itself.
    using TMessageCallBack = std::function<void(const std::string& s)>;
    // Receives the finished upload array and may append [name, value] pairs to it.
    using GetParamCB = std::function<void(nlohmann::json& Dataset)>;
    // Hands back delete rules: "<table>=<column>" lines, or the four texts t, c, c2, t2 of
    // "delete from t where c not in (select c2 from t2);".
    using TGetDelList = std::function<std::vector<std::string>()>;
    // Told about one key change of the upload.
    using TUpdateEvent = std::function<void(std::int64_t newid, std::int64_t oldid)>;

    // The first fetch of a set with lastsyncevent "true" asks for everything changed since this time.
    static constexpr const char* kFirstSyncTime = "12/30/1899 00:00:00";
    // Connect and read time-out of the reachability test.
    static constexpr int kHostTimeoutMs = 2000;

    // Without a transport the module talks HTTP through libcurl.
    explicit TdmSynchroniserD10(std::shared_ptr<platform::HttpTransport> transport = nullptr);
    virtual ~TdmSynchroniserD10();
    TdmSynchroniserD10(const TdmSynchroniserD10&) = delete;
    TdmSynchroniserD10& operator=(const TdmSynchroniserD10&) = delete;

    // ---- properties
    int AccountId() const { return fAccountId; }
    void setAccountId(int value) { fAccountId = value; }
    int DeviceId() const { return fDeviceId; }
    void setDeviceId(int value) { fDeviceId = value; }
    // The "host" and "port" configuration values, read at each call.
    std::string Host() { return GetHost(); }
    std::string Port() { return GetPort(); }
    // Keeps the text only; the next SetConnectionParametersD101 reads the configuration again.
    void setPort(const std::string& value) { fPort = value; }
    const std::string& Transport() const { return fTransport; }
    std::vector<std::string>& ErrorList() { return fErrorlist; }
    std::vector<std::string>& Dellists() { return fDelLists; }
    platform::Connection* Connection() const { return fConnection; }
    void setConnection(platform::Connection* connection) { fConnection = connection; }
    const std::string& TransactionId() const { return fTransActionId; }
    void setTransactionId(const std::string& value) { fTransActionId = value; }
    // The proxy, made on first use on the module's REST connection.
    TdsServerHadromClient& dsServerHadromClient();
    // Frees the proxy; the next use makes a new one.
    void freeServerHadromClient() { FdsServerHadromClient.reset(); }
    const TMessageCallBack& MessageCallBack() const { return fOnMessageCallBack; }
    void setMessageCallBack(TMessageCallBack callback) { fOnMessageCallBack = std::move(callback); }
    // The REST connection of the proxy (protocol, host and port as last set).
    const platform::RestConnection& HdxAppSrvRest() const { return m_rest; }

    // ---- configuration of the profile database (Connection must be set)
    // conf_value of the first "configurations" row with the key, as text; empty text when none.
    std::string GetParameter(const std::string& conf);
    std::string GetHost() { return GetParameter("host"); }
    std::string GetPort() { return GetParameter("port"); }
    std::string GetTransport() { return GetParameter("transport"); }
    // These raise platform::ConversionError for a value that is no integer.
    int GetAccount() { return integerParameter("accountid"); }
    int GetDeviceId() { return integerParameter("mobiledeviceid"); }
    std::string GetHostTaldix() { return GetParameter("hosttaldix"); }
    std::string GetPortTaldix() { return GetParameter("porttaldix"); }
    std::string GetTransportTaldix() { return GetParameter("transporttaldix"); }
    int GetAccountTaldix() { return integerParameter("accounttaldix"); }
    int GetDeviceIdTaldix() { return integerParameter("deviceidtaldix"); }

    // The first office connection value of the configuration that cannot be used (ConnectionValues.h);
    // nothing when all can.
    std::optional<TConnectionValue> UnusableConnectionValue();
    // Points the module at the office server. A value that cannot be used raises
    // platform::ConversionError saying, in Dutch, which setting to mend; nothing is changed then.
    void SetConnectionParametersD101();
    // Points the REST connection at the maker's support server and reads its ids; the office ids are
    // read as well (an office account or device number that cannot be used raises as above). The
    // reachability test keeps the office server.
    void SetConnectionParametersTaldix();
    int AccountIdTaldix() const { return fAccountIdTaldix; }
    int DeviceIdTaldix() const { return fDeviceIdTaldix; }

    // Whether the office server accepts a TCP connection within kHostTimeoutMs. Any failure (a
    // configuration value that cannot be used included) gives false; nothing is shown.
    bool CheckHostConnected();

    // One synchronisation: the connection values, a new error list, the upload of StoreRemoteDataSets
    // and the download. A failure of the first two steps reaches the caller and the download does not
    // run; entries in the error list do not stop it.
    void SynchronizeD101();
    // Fetches every remotesets row whose skip is 1, in callorder. The first set whose fetch fails
    // ends the download; a set that cannot be stored does not. No failure leaves it: each one ends
    // in a message. A set that cannot be stored is said once per download in one line, "Fout by opslaan"
    // with the data set's name (DataSetName) and the cause; the sets of one table that fail alike
    // (its rows and its removals, on a full disk) in one line. When a delete set removed rows, the
    // write-ahead log is emptied into the database afterwards (platform::truncateWriteAheadLog), so that
    // no file of the profile keeps what the office deleted.
    void DownloadFDD101();
    // Fetches and stores one data set; a failing fetch (or sync time lookup) raises.
    void SyncSetFD101(const std::string& SetName, const std::string& LocalSetname,
                      const std::string& lastsyncevent, const std::string& syncpname,
                      const std::string& acknowledge, const std::string& ackcolumn, int crudop,
                      const std::string& updateid);
    // The stored time of the local table and operation (1 insert, 2 update, 3 delete), or empty text.
    std::string GetLastSync(const std::string& setname, int crudop);
    // Stores the time; a table without a syncevents row keeps none.
    void SetLastSync(const std::string& setname, int crudop, const platform::DateTime& time);

    // ---- upload core
    // Sends the rows of cds as one upload array of table tablename with key column primarykey and
    // acts on the reply: the local keys of localtable.primarykey_local are replaced by the server's
    // new keys (not when primarykey_local is empty), and the delete statements of the acknowledged
    // rows are added to Dellists. Returns the (emptied) reply array, or nothing when nothing was sent,
    // the sending failed or the reply could not be applied; failures go to the error list and
    // nothing is sent while the error list holds an entry.
    // The key updates run in the caller's open transaction on Connection (under a savepoint: a reply
    // is applied whole or not at all); the module never commits them. An acknowledged key names a row
    // by the key it was sent with or by its new key; the row is deleted under the key it has now, and
    // keys of rows this call did not send delete nothing. Shows "Upload : <tablename>" as activity.
    virtual std::optional<nlohmann::json>
    StoreRemoteDataset(TdsServerHadromClient& proxy, const std::string& tablename,
                       const std::string& localtable, const std::string& primarykey,
                       const std::string& primarykey_local, MemoryTable& cds, bool storeprimary,
                       const GetParamCB& CB = {}, const TGetDelList& getDelList = {},
                       const TGetDelList& getDelmaster = {}, const TUpdateEvent& beforeprimarykeyupdate = {},
                       const TUpdateEvent& afterprimarykeyupdate = {});
    // The upload of everything that is to be sent: supplied by the visit-report synchroniser; here it
    // raises platform::Error("Abstract Error").
    virtual void StoreRemoteDataSets();
    void ErrorCallback(const std::string& s) { fErrorlist.push_back(s); }
    // True when the error list is empty.
    bool syncOK() const { return fErrorlist.empty(); }
    // "(" + the values joined by "," + ")"; raises platform::ConversionError for a value that is no
    // integer.
    static std::string acknowledgetostring(const nlohmann::json& acks);
    static std::vector<std::int64_t> ToKeyList(const nlohmann::json& arr);
    // Runs the collected delete statements in order inside the caller's open transaction on
    // Connection, which the caller commits or rolls back. The first failure undoes this call's
    // deletes and raises; without an open transaction nothing runs and it raises.
    void DeleteRecords();

    // ---- backup upload
    // Posts {"filename": "<account>_<device>_<FileName>", "data": B} (the office ids) with PostFile
    // to the office server. Failures reach the caller.
    void SendFile(const std::string& FileName, const std::string& B, int DocumentId, int DocumentKind);
    // The same to the maker's support server, under its own account and device ids.
    void SendFileTaldix(const std::string& FileName, const std::string& B);

protected:
    // True for the visit-report synchroniser: its acknowledgements of downloaded rows (other than
    // time items) go to BezoekverslagAccepted instead of WorkorderAccepted.
    virtual bool AcknowledgesVisitReports() const { return false; }
    // Hands the text to the message callback, when there is one.
    void message(const std::string& text) const;

private:
    platform::Connection& connection();
    int integerParameter(const std::string& conf);
    // Stores the rows of the set; false when a row failed. A failure of the whole set raises. A delete
    // set adds the number of rows it deleted to deleted.
    bool storeRows(const RemoteDataset& ds, const std::string& SetName, const std::string& LocalSetname,
                   int crudop, const std::string& updateid, std::int64_t& deleted);
    void acknowledgeRows(const RemoteDataset& ds, const std::string& ackcolumn);
    // "<table>.sql" gets the text given, "<table>.err" the message.
    void writeFailure(const std::string& LocalSetname, const std::string& sql,
                      const std::string& error) const;
    std::vector<std::string> deleteStatements(const std::vector<std::int64_t>& rows,
                                              const TGetDelList& getDelList,
                                              const TGetDelList& getDelmaster) const;

    std::string fHost;
    std::string fPort;
    std::string fTransport;
    int fDeviceId = 0;
    int fAccountId = 0;
    std::vector<std::string> fErrorlist;
    std::vector<std::string> fDelLists;
    platform::Connection* fConnection = nullptr;
    // Whether a delete set of the download under way removed rows.
    bool m_downloadDeleted = false;
    std::string fTransActionId;
    int fDeviceIdTaldix = 0;
    int fAccountIdTaldix = 0;
    TMessageCallBack fOnMessageCallBack;
    // The lines of sets that could not be stored, said in this download.
    std::vector<std::string> m_storeFailures;
    // The reachability test's address.
    std::string m_tcpHost;
    int m_tcpPort = 0;
    platform::RestConnection m_rest;
    std::unique_ptr<TdsServerHadromClient> FdsServerHadromClient;
};
