#pragma once
// The office server's fixed knowledge of its tables: the master tables it serves as data sets, the
// report tables it accepts uploads for, and the data sets by name. Every table and column name that
// reaches an SQL text comes from here, never from a request.
#include <string>
#include <vector>

namespace office {

enum class ColumnKind { Integer, Real, Text };

struct ColumnDef {
    std::string name;
    ColumnKind kind;
};

struct TableDef {
    std::string name;
    std::string key;
    std::vector<ColumnDef> columns; // the key included
    // The column's position, or -1; names match without regard to case.
    int columnIndex(const std::string& column) const;
};

// A column of an upload table that holds the key of another upload table.
struct Reference {
    std::string column;
    std::string masterTable;
    std::string masterKey;
};

struct UploadTableDef {
    TableDef table;
    std::string generator; // source of the server keys of new rows
    std::vector<Reference> references;
};

struct DataSetDef {
    std::string name;
    const TableDef* table;
    bool deletions;            // the keys of deleted rows instead of the changed rows
    std::string parameterName; // the name under which the client sends its last download time
};

const std::vector<TableDef>& masterTables();
const std::vector<UploadTableDef>& uploadTables();
const std::vector<DataSetDef>& dataSets();

const TableDef* findMasterTable(const std::string& name);
const UploadTableDef* findUploadTable(const std::string& name);
const DataSetDef* findDataSet(const std::string& name);

// Whether two names are the same without regard to case; the whole of both counts (a name with a
// NUL byte is not the name before it).
bool sameName(const std::string& a, const std::string& b);

// The statements that make the server's database (idempotent).
std::string schemaSql();

} // namespace office
