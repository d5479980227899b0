/*
 * Thin helpers over the current connection module. Each one fetches the module through
 * CurrentDatabaseConnection, so all of them raise while none exists. They query its profile
 * database, or the profiles database where a flag asks. Queries created with aActive false get
 * their parameters bound before open or execute. Queries created with true are open at once and,
 * when returned, are owned by the caller.
 */
#include "core/data/un_GeneralDatabaseMethods.h"

#include "core/data/CommitRecords.h"
#include "core/data/TableIds.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/platform/Errors.h"

#include <algorithm>
#include <strings.h>

// A key without a row yields an empty string, the same as an empty stored value.
std::string GetConfigOption(const std::string& name)
{
    auto qry =
        CurrentDatabaseConnection().CreateQry("select * from configurations where conf_key=:conf_key", false);
    qry->param("conf_key", name);
    qry->open();
    if (qry->eof())
        return {};
    return qry->field("conf_value").asString();
}

// Looks the key up first: a new key is inserted and a known one updated, so storing a key again
// changes its row instead of adding one. The value comes before the name.
void StoreConfigOption(const std::string& value, const std::string& name)
{
    auto sel =
        CurrentDatabaseConnection().CreateQry("select * from Configurations where conf_key=:conf_key", false);
    sel->param("conf_key", name);
    sel->open();
    auto qry = CurrentDatabaseConnection().CreateQry(
        sel->isEmpty() ? "insert into Configurations (conf_value,conf_key) values (:conf_value, :conf_key)"
                       : "update Configurations set conf_value=:conf_value where conf_key=:conf_key",
        false);
    qry->param("conf_value", value).param("conf_key", name);
    qry->execute();
}

namespace {

platform::Connection& connectionOf(bool aProfileConnection)
{
    TdmDatabaseConnection& c = CurrentDatabaseConnection();
    return aProfileConnection ? c.ProfileCon : c.DbCon;
}

} // namespace

std::int64_t GetMaxColumn(const std::string& tablename, const std::string& columnname,
                          bool aProfileConnection)
{
    return GetMaxColumn(connectionOf(aProfileConnection), tablename, columnname);
}

std::int64_t GetMinColumn(const std::string& tablename, const std::string& columnname,
                          bool aProfileConnection)
{
    return GetMinColumn(connectionOf(aProfileConnection), tablename, columnname);
}

std::int64_t CountRecords(const std::string& tablename)
{
    auto qry = CurrentDatabaseConnection().CreateQry("select count() as aantal from " + tablename, true);
    return qry->field("aantal").asInteger();
}

void ChangeHomescreenSetting(int id, int enabled)
{
    auto qry = CurrentDatabaseConnection().CreateQry(
        "UPDATE tbl_homescreen_settings SET enabled=:enabled WHERE id=:id", false);
    qry->param("enabled", enabled).param("id", id);
    qry->execute();
}

// Only a stored value of exactly 1 counts as enabled; an unknown id or a value that does not
// convert gives false.
bool CheckHomeScreenSettingEnabled(int id)
{
    auto qry =
        CurrentDatabaseConnection().CreateQry("select * from tbl_homescreen_settings where id=:id;", false);
    qry->param("id", id);
    qry->open();
    if (qry->eof())
        return false;
    try {
        return qry->field("enabled").asInteger() == 1;
    } catch (const platform::ConversionError&) {
        return false;
    }
}

std::unique_ptr<platform::Query> LoadHomescreenSettings()
{
    return CurrentDatabaseConnection().CreateQry(
        "select * from tbl_homescreen_settings order by description asc;", true);
}

// The query has no order, so this is the insert time of whichever row comes first; no rows gives
// an empty string.
std::string GetLastSync()
{
    auto qry = CurrentDatabaseConnection().CreateQry("select * from syncevents", true);
    if (qry->eof())
        return {};
    return qry->field("eventtime_ins").asString();
}

std::unique_ptr<platform::Query> LoadSyncEvents()
{
    return CurrentDatabaseConnection().CreateQry("select * from syncevents order by dataset asc;", true);
}

void DeleteSyncEventData(int id, const std::string& databasename)
{
    TdmDatabaseConnection& c = CurrentDatabaseConnection();
    if (!c.DbCon.connected())
        c.DbCon.open();
    // Only one of the database's own tables may be emptied.
    const auto tables = c.DbCon.tableNames();
    // The caller's name is matched case-insensitively, and the table's stored name, quoted, goes
    // into the DELETE, so text that names no table never reaches the SQL.
    const auto it = std::find_if(tables.begin(), tables.end(), [&](const std::string& t) {
        return strcasecmp(t.c_str(), databasename.c_str()) == 0;
    });
    if (it == tables.end())
        throw platform::DatabaseError("no such table: " + databasename);
    // The check for awaited rows runs before the DELETE, and nothing commits until the end, so an
    // error from any step here skips the commit.
    platform::Transaction tx(c.DbCon);
    refuseRemovingAwaitedRows(c.DbCon, *it, "");
    c.CreateQry("DELETE FROM " + platform::quoteIdentifier(*it), false)->execute();
    // The records of reports that await the office's answer go with their reports.
    if (isReportTable(*it))
        dropOrphanedCommitRecords(c.DbCon);
    auto upd = c.CreateQry(
        "UPDATE  syncevents SET eventtime_ins=NULL, eventtime_upd=NULL, eventtime_del=NULL where id=:id",
        false);
    upd->param("id", id);
    upd->execute();
    tx.commit();
}
