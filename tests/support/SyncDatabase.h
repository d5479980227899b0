#pragma once
// A profile database made from the installed template, with the office connection values in its
// configuration and fake services around it, for tests of the synchroniser.
#include "core/platform/Database.h"
#include "core/sync/dm_SynchroniserD10.h"
#include "support/FakeServices.h"

#include <string>
#include <vector>

namespace testing_support {

// One row of remotesets. The defaults make an insert set that is fetched since its last time and not
// acknowledged; tests name the fields that differ.
struct RemoteSetRow {
    std::string setname, localsetname;
    int callorder = 10;
    int skip = 1;
    std::string lastsyncevent = "true", syncpname = "changedsince", acknowledge = "false", ackcolumn = "";
    int crud = 1;
    std::string updateid = "";
};

class SyncDatabase {
public:
    // Office server 127.0.0.1:port over http, account 1234 and device 17 unless changed.
    explicit SyncDatabase(int port = 8096, int account = 1234, int device = 17);

    FakeServices services;
    platform::Connection db;
    std::vector<std::string> messages;

    // Inserts or updates one configuration value; without a value the key is removed.
    void setConfig(const std::string& key, const std::string* value);
    void setConfig(const std::string& key, const std::string& value) { setConfig(key, &value); }
    void exec(const std::string& sql) { db.execute(sql); }
    std::int64_t count(const std::string& sql);
    std::vector<std::string> column(const std::string& sql);
    // Replaces every row of remotesets.
    void remoteSets(const std::vector<RemoteSetRow>& rows);
    // Points the synchroniser at the database and collects its messages here.
    void attach(TdmSynchroniserD10& sync);
};

} // namespace testing_support
