#pragma once
// The rows of one downloaded data set, kept column-wise as the office server sent them (see
// un_TableReader.h for the format): the reply's value arrays are taken over, not copied, and a
// value is bound to a statement straight from them.
#include "core/sync/PreparedStatement.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class RemoteDataset {
public:
    // How a column's values are bound.
    enum class Kind { Integer, Float, Boolean, Text, Blob };

    struct Column {
        std::string name;
        int dbxType = 0;
        Kind kind = Kind::Text;
    };

    RemoteDataset() = default;
    // Takes the table of a GetDataset reply. Raises platform::ConversionError for anything that is
    // no table: no column list, a column without values, a name that occurs twice (letter case
    // ignored), columns of different lengths, or a column type the program does not know.
    static RemoteDataset fromReply(nlohmann::json&& reply);

    const std::vector<Column>& columns() const { return m_columns; }
    size_t rowCount() const { return m_rowCount; }
    // The column's position, letter case ignored, or -1.
    int columnIndex(const std::string& name) const;
    const nlohmann::json& cell(size_t row, size_t column) const { return m_values[column][row]; }

    // Binds one value at the statement's position. Raises platform::ConversionError when the value
    // does not fit its column (a text in a number column, an integer beyond 64 bits, a blob byte
    // outside 0..255, an object): such a value is never stored as NULL.
    void bindCell(PreparedStatement& statement, int position, size_t row, size_t column,
                  std::string& blobBuffer) const;
    // The value as a 64-bit integer; raises platform::ConversionError for anything else (null included).
    std::int64_t integerCell(size_t row, size_t column) const;

private:
    std::vector<Column> m_columns;
    std::vector<nlohmann::json> m_values; // one array per column
    size_t m_rowCount = 0;
};
