/*
 * Serves the maintenance screen's list of synchronised tables. loadSyncTables reads syncevents.
 * emptySyncTables checks every ticked table before deleting from any, then empties each one after
 * confirming that its id still names the same table. maintenancePanelHeight sizes the panel.
 */
#include "core/admin/SyncTableMaintenance.h"

#include "core/data/CommitRecords.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"

#include <algorithm>

std::vector<TSyncTable> loadSyncTables()
{
    std::vector<TSyncTable> rows;
    try {
        const auto qry = LoadSyncEvents();
        for (; !qry->eof(); qry->next())
            rows.push_back(
                {static_cast<int>(qry->field("id").asInteger()), qry->field("dataset").asString()});
    } catch (const std::exception& e) {
        throw platform::Error(translatestr("Error maken datalijst") + " " + e.what());
    }
    return rows;
}

void emptySyncTables(const std::vector<TSyncTable>& ticked)
{
    // A report that awaits the office's answer keeps every row, and its record: then no table is emptied.
    platform::Connection& con = CurrentDatabaseConnection().DbCon;
    // All refusal checks run before any deletion, so an awaited report blocks every table instead
    // of leaving some already emptied.
    for (const TSyncTable& row : ticked)
        refuseRemovingAwaitedRows(con, row.dataset, "");
    // The log still holds the rows of the emptied tables as they were, also when a later table fails.
    struct TruncateLog {
        // As a destructor it truncates the log on both the normal and the throwing path; it first
        // checks that the connection exists and is open.
        ~TruncateLog()
        {
            if (dmDatabaseConnection && dmDatabaseConnection->DbCon.connected())
                platform::truncateWriteAheadLog(dmDatabaseConnection->DbCon);
        }
    } truncateLog;
    try {
        for (const TSyncTable& row : ticked) {
            auto qry =
                CurrentDatabaseConnection().CreateQry("select dataset from syncevents where id=:id", false);
            qry->param("id", row.id);
            qry->open();
            // Guards against a stale list: a missing row or a changed dataset name raises instead
            // of deleting.
            if (qry->eof() || qry->field("dataset").asString() != row.dataset)
                throw platform::DatabaseError("no synchronised table " + row.dataset);
            DeleteSyncEventData(row.id, row.dataset);
        }
    } catch (const std::exception& e) {
        throw platform::Error(std::string("Error verwijderen data") + e.what());
    }
}

int maintenancePanelHeight(int rows, int clientHeight)
{
    // For example, 5 rows give max(282, 313) = 313 and 10 rows give 432, both then capped at
    // clientHeight - 24.
    const int height = std::max(rows * 30 + 132, 313);
    return std::min(height, clientHeight - 24);
}
