/*
 * Builds a profile database in the fake services' data directory, opens it in write-ahead-log mode
 * and stores the office connection values in Configurations. Tests then adjust configuration and
 * remotesets through the helpers, read results with count and column, and hand the connection to a
 * synchroniser through attach, which also routes its messages into messages.
 */
#include "support/SyncDatabase.h"

#include "support/Fixtures.h"

namespace testing_support {

// services is declared before db, so it is constructed first and its data directory is ready when
// db's initializer uses it.
SyncDatabase::SyncDatabase(int port, int account, int device) : db(services.dataDir.file("Test2021.sqlite3"))
{
    makeProfileDatabase(db.database());
    db.open();
    // As the program keeps its profile databases.
    platform::useWriteAheadLog(db);
    setConfig("host", "127.0.0.1");
    setConfig("port", std::to_string(port));
    setConfig("transport", "http");
    setConfig("accountid", std::to_string(account));
    setConfig("mobiledeviceid", std::to_string(device));
}

// Deleting first leaves exactly one row for a key that is set twice; with a null value the key
// simply stays removed.
void SyncDatabase::setConfig(const std::string& key, const std::string* value)
{
    platform::Query del(db, "delete from Configurations where conf_key=:key");
    del.param("key", key);
    del.execute();
    if (!value)
        return;
    platform::Query ins(db, "insert into Configurations (conf_key, conf_value) values (:key, :value)");
    ins.param("key", key).param("value", *value);
    ins.execute();
}

std::int64_t SyncDatabase::count(const std::string& sql)
{
    return scalar(db, sql);
}

std::vector<std::string> SyncDatabase::column(const std::string& sql)
{
    return testing_support::column(db, sql);
}

void SyncDatabase::remoteSets(const std::vector<RemoteSetRow>& rows)
{
    exec("delete from remotesets");
    platform::Query q(db,
                      "insert into remotesets (setname, localsetname, callorder, skip, lastsyncevent, "
                      "syncpname, acknowledge, ackcolumn, crud, updateid) values (:setname, :localsetname, "
                      ":callorder, :skip, :lastsyncevent, :syncpname, :acknowledge, :ackcolumn, :crud, "
                      ":updateid)");
    // A single prepared query serves every row, and all ten parameters are bound again on each
    // pass.
    for (const RemoteSetRow& r : rows) {
        q.param("setname", r.setname).param("localsetname", r.localsetname).param("callorder", r.callorder);
        q.param("skip", r.skip).param("lastsyncevent", r.lastsyncevent).param("syncpname", r.syncpname);
        q.param("acknowledge", r.acknowledge).param("ackcolumn", r.ackcolumn).param("crud", r.crud);
        q.param("updateid", r.updateid);
        q.execute();
    }
}

void SyncDatabase::attach(TdmSynchroniserD10& sync)
{
    sync.setConnection(&db);
    // The lambda captures this, so this SyncDatabase must outlive any message the synchroniser
    // sends.
    sync.setMessageCallBack([this](const std::string& s) { messages.push_back(s); });
}

} // namespace testing_support
