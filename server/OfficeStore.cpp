/*
 * Opens the office store in the data folder: it makes the folder, empties "incoming", and opens
 * office.sqlite3 with foreign keys, a write-ahead log, full sync and file-based temporary storage.
 * It then creates the schema in one transaction. The other methods run single queries on that one
 * connection, except takeKeys, which reads and advances a generator in one transaction.
 */
#include "OfficeStore.h"

#include "OfficeSchema.h"

#include <ctime>
#include <filesystem>

namespace office {

using platform::Query;

OfficeStore::OfficeStore(const std::string& dataDir)
    : m_dataDir(dataDir), m_incomingDir(dataDir + "/incoming")
{
    std::filesystem::create_directories(dataDir);
    // remove_all followed by create leaves "incoming" empty at every open.
    std::filesystem::remove_all(m_incomingDir);
    std::filesystem::create_directories(m_incomingDir);
    m_con.setDatabase(dataDir + "/office.sqlite3");
    m_con.open();
    m_con.execute("PRAGMA foreign_keys = ON");
    // A write-ahead log: one sync per committed request instead of the journal's several, and
    // readers (the tests, a backup) do not block the server. Every commit is still synced.
    m_con.execute("PRAGMA journal_mode = WAL");
    m_con.execute("PRAGMA synchronous = FULL");
    // Temporary tables (the staged uploads) live in a file, not in the process's memory. Set before
    // any temporary table exists: changing it later drops them.
    m_con.execute("PRAGMA temp_store = FILE");
    platform::Transaction tx(m_con);
    m_con.execute(schemaSql());
    tx.commit();
}

std::string OfficeStore::backupDir(int accountId) const
{
    const std::string dir = m_dataDir + "/backups/" + std::to_string(accountId);
    std::filesystem::create_directories(dir);
    return dir;
}

void OfficeStore::addAccount(int accountId, const std::string& name)
{
    Query q(m_con, "insert or ignore into accounts (account_id, name) values (:a, :n)");
    q.param("a", accountId).param("n", name);
    q.execute();
}

void OfficeStore::registerDevice(int accountId, int deviceId, const std::string& name)
{
    // Re-registering a device replaces its row, name included, whereas addAccount keeps an
    // existing account's name.
    Query q(m_con, "insert or replace into devices (account_id, device_id, name) values (:a, :d, :n)");
    q.param("a", accountId).param("d", deviceId).param("n", name);
    q.execute();
}

bool OfficeStore::isRegistered(int accountId, int deviceId)
{
    Query& q = m_con.cachedQuery("select count(*) n from devices where account_id = :a and device_id = :d");
    q.param("a", accountId).param("d", deviceId);
    q.open();
    return q.field("n").asInteger() > 0;
}

std::vector<std::int64_t> OfficeStore::takeKeys(const std::string& generator, const std::string& table,
                                                const std::string& key, size_t count)
{
    std::vector<std::int64_t> keys;
    // A count of 0 touches nothing in the database.
    if (count == 0)
        return keys;
    platform::Transaction tx(m_con);
    Query& q = m_con.cachedQuery(
        "select max(coalesce((select value from generators where name = :g), 0), coalesce((select max(" +
        platform::quoteIdentifier(key) + ") from " + platform::quoteIdentifier(table) + "), 0)) last");
    q.param("g", generator);
    q.open();
    const std::int64_t last = q.field("last").asInteger();
    Query& upd = m_con.cachedQuery("insert or replace into generators (name, value) values (:g, :v)");
    upd.param("g", generator).param("v", static_cast<long long>(last + static_cast<std::int64_t>(count)));
    upd.execute();
    tx.commit();
    for (size_t i = 1; i <= count; ++i)
        keys.push_back(last + static_cast<std::int64_t>(i));
    return keys;
}

std::string OfficeStore::now()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct rather than a shared one.
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

} // namespace office
