#pragma once
// The maintenance screen's list of synchronised tables: reading the rows of syncevents, emptying the
// tables that the user ticked, and the height of the screen's panel.
#include <string>
#include <vector>

struct TSyncTable {
    int id = 0;          // the syncevents id
    std::string dataset; // the local table name, as stored
    bool operator==(const TSyncTable&) const = default;
};

// The rows of syncevents in ascending order of their table names. Raises "Error maken datalijst "
// (translated) followed by the cause when a row cannot be read.
std::vector<TSyncTable> loadSyncTables();

// Empties each table and clears its synchronisation times, one transaction per table, in list order.
// A table is emptied only when its name is that of the syncevents row with its id. The first failure
// raises "Error verwijderen data" followed by the cause; tables emptied before it stay empty. When one of
// the tables holds a commit record or a row of a report that awaits the office's answer, none is emptied
// and the reason (awaitingOfficeText) is raised as it is.
void emptySyncTables(const std::vector<TSyncTable>& ticked);

// The panel of the maintenance screen: 30 per row plus 132, at least 313 and at most the client height
// less 24 (the upper bound winning on a small screen).
int maintenancePanelHeight(int rows, int clientHeight);
