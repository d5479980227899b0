#pragma once
// The statement that stores the rows of one downloaded data set in its local table. Every name
// that comes from the server or from remotesets is checked against the local table's own columns
// and quoted; values go as numbered parameters: the value of the set's column i is ?<i+1>.
#include <optional>
#include <string>
#include <vector>

struct DownloadStatement {
    std::string sql;
    // The set's columns whose values the statement takes, by position in the set.
    std::vector<size_t> boundColumns;
};

// The name of the field of a delete set that carries an extra condition for its deletes.
extern const char* const kDelCondition;

// crud 1: insert every row; a row whose key (any unique column) is already present updates that row.
// crud 2: update every column but the key column updateid, by updateid.
// crud 3: delete by updateid, followed by delCondition on a line of its own when one is given.
// Raises platform::Error when the table has no columns (it does not exist), a column of the set
// (but a delete set's del_condition) is not a column of the table, updateid is not a column of an
// update or delete set, an update set has no column besides its key, or crud is not 1, 2 or 3.
DownloadStatement downloadStatement(int crud, const std::string& localTable,
                                    const std::vector<std::string>& localColumns,
                                    const std::vector<std::string>& setColumns, const std::string& updateid,
                                    const std::optional<std::string>& delCondition = std::nullopt);
