/*
 * Reads and writes a column-oriented JSON table: a "table" array of column descriptions plus, for
 * each column, a key named after it that holds its values. fromJson checks this shape and turns it
 * into row-major rows. toJson writes the same shape back, and value converts one stored cell into
 * a platform::Value. Shape errors raise platform::ConversionError.
 */
#include "core/sync/un_TableReader.h"

#include "core/platform/Errors.h"

#include <strings.h>

using nlohmann::json;

namespace {

[[noreturn]] void invalid(const std::string& why)
{
    throw platform::ConversionError("Invalid table reader: " + why);
}

bool isIntegerType(int t)
{
    return t == platform::dbx::Int16 || t == platform::dbx::Int32 || t == platform::dbx::Int64;
}
bool isFloatType(int t)
{
    return t == platform::dbx::Double || t == platform::dbx::Bcd;
}
bool isBlobType(int t)
{
    return t == platform::dbx::Blob || t == platform::dbx::VarBytes;
}

int defaultSize(int t)
{
    if (isIntegerType(t))
        return t == platform::dbx::Int64 ? 8 : 4;
    if (isFloatType(t))
        return 8;
    return 0;
}

} // namespace

TableReader TableReader::fromJson(const json& in)
{
    if (!in.is_object())
        invalid("not an object");
    const auto table = in.find("table");
    if (table == in.end() || !table->is_array())
        invalid("no column list");
    TableReader reader;
    std::vector<const json*> data;
    size_t rowCount = 0;
    for (const json& meta : *table) {
        // Only name and type are required; size, precision and nullable are read from positions 5,
        // 6 and 8 when present with the right JSON type, which is where toJson writes them.
        if (!meta.is_array() || meta.size() < 2 || !meta[0].is_string() || !meta[1].is_number_integer())
            invalid("a column description is not [name, type, ...]");
        TableColumn col;
        col.name = meta[0].get<std::string>();
        col.dbxType = meta[1].get<int>();
        if (meta.size() > 5 && meta[5].is_number_integer())
            col.size = meta[5].get<int>();
        if (meta.size() > 6 && meta[6].is_number_integer())
            col.precision = meta[6].get<int>();
        if (meta.size() > 8 && meta[8].is_boolean())
            col.nullable = meta[8].get<bool>();
        const auto values = in.find(col.name);
        if (values == in.end() || !values->is_array())
            invalid("no values for column \"" + col.name + "\"");
        // The first column fixes the row count, and every later column must have exactly as many
        // values or the input is refused.
        if (data.empty())
            rowCount = values->size();
        else if (values->size() != rowCount)
            invalid("column \"" + col.name + "\" has " + std::to_string(values->size()) + " values, not " +
                    std::to_string(rowCount));
        data.push_back(&*values);
        reader.columns.push_back(std::move(col));
    }
    // Values are copied column by column into a rows-by-columns grid; with no columns the grid
    // stays empty.
    reader.rows.assign(rowCount, std::vector<json>(reader.columns.size()));
    for (size_t c = 0; c < data.size(); ++c)
        for (size_t r = 0; r < rowCount; ++r)
            reader.rows[r][c] = (*data[c])[r];
    return reader;
}

json TableReader::toJson() const
{
    json out = json::object();
    json table = json::array();
    for (size_t c = 0; c < columns.size(); ++c) {
        const TableColumn& col = columns[c];
        // A zero size falls back to defaultSize, and a zero precision falls back to the size.
        // Example: an Int32 column with neither set is written with size 4 and precision 4.
        const int size = col.size ? col.size : defaultSize(col.dbxType);
        const int precision = col.precision ? col.precision : size;
        table.push_back(json::array({col.name, col.dbxType, static_cast<int>(c), 0, 0, size, precision, 0,
                                     col.nullable, false, 0, false, false}));
        json values = json::array();
        for (const auto& row : rows)
            values.push_back(c < row.size() ? row[c] : json());
        out[col.name] = std::move(values);
    }
    out["table"] = std::move(table);
    return out;
}

int TableReader::columnIndex(const std::string& name) const
{
    for (size_t c = 0; c < columns.size(); ++c)
        if (strcasecmp(columns[c].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(c);
    return -1;
}

platform::Value TableReader::value(size_t row, size_t column) const
{
    const json& v = rows.at(row).at(column);
    if (v.is_null())
        return platform::Null{};
    // Checks run from most specific to least: a boolean becomes 1 or 0, an integral number an
    // int64, and any other number a double.
    if (v.is_boolean())
        return std::int64_t(v.get<bool>() ? 1 : 0);
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number())
        return v.get<double>();
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_array() && isBlobType(columns.at(column).dbxType)) {
        std::string bytes;
        for (const json& b : v) {
            if (!b.is_number_integer())
                throw platform::ConversionError("Invalid blob value in column \"" + columns[column].name +
                                                "\"");
            // Each element becomes one byte, so [1, 2] gives a two-byte text.
            bytes += static_cast<char>(b.get<int>());
        }
        return bytes;
    }
    // Objects, and arrays in columns that are not blob types, come back as their JSON text.
    return v.dump();
}
