#pragma once
// The table reader: the rows of a remote data set as the office server sends them, column-wise:
//   {"table":[[name, dbxType, ordinal, subtype, scale, size, precision, childPosition, nullable,
//              hidden, parameterDirection, valueParameter, literal], ...],
//    "<name>":[values...], ...}
// Types: 1/26 text, 5/6/18 integer, 7/8 float, 4 Boolean, 2/10/11/24 date as text, 3/33 blob as an
// array of byte numbers. Null values are JSON null.
#include "core/platform/Database.h"
#include "core/platform/RestCommand.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct TableColumn {
    std::string name;
    int dbxType = platform::dbx::Text;
    int size = 0;
    int precision = 0;
    bool nullable = true;
};

class TableReader {
public:
    std::vector<TableColumn> columns;
    // rows[row][column]
    std::vector<std::vector<nlohmann::json>> rows;

    // Reads the JSON form; raises platform::ConversionError for anything that is no table reader
    // (no column list, a column without values, columns of different lengths).
    static TableReader fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    size_t rowCount() const { return rows.size(); }
    // The column's position, or -1.
    int columnIndex(const std::string& name) const;
    // A value as the database layer binds it: integers and Booleans as integers, floats as
    // doubles, texts and dates as text, a blob as its bytes, null as Null.
    platform::Value value(size_t row, size_t column) const;
};
