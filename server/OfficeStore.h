#pragma once
// The office server's storage: one SQLite database "office.sqlite3" in the data folder (accounts,
// registered devices, key generators, master data with change times and deleted keys, the uploaded
// reports, the transactions committed and those whose commit was refused, acknowledgements and received
// backups), the folder "backups" beside it and the folder
// "incoming" where backup files are written before they take their place. Opening the store empties
// "incoming": what is there was left by a server that stopped while receiving.
#include "core/platform/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace office {

class OfficeStore {
public:
    explicit OfficeStore(const std::string& dataDir);

    platform::Connection& connection() { return m_con; }
    const std::string& dataDir() const { return m_dataDir; }
    // The folder that receives the backups of one account (made on demand).
    std::string backupDir(int accountId) const;
    const std::string& incomingDir() const { return m_incomingDir; }

    void addAccount(int accountId, const std::string& name);
    void registerDevice(int accountId, int deviceId, const std::string& name);
    bool isRegistered(int accountId, int deviceId);

    // Takes count new keys from a generator. Generators are not transactional: keys taken for an
    // upload that is rolled back are not given out again. A generator never gives a key that
    // the table already holds.
    std::vector<std::int64_t> takeKeys(const std::string& generator, const std::string& table,
                                       const std::string& key, size_t count);

    // "yyyy-mm-dd hh:nn:ss", local time of the server.
    static std::string now();

private:
    std::string m_dataDir;
    std::string m_incomingDir;
    platform::Connection m_con;
};

} // namespace office
