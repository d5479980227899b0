/*
 * Converts the column-wise JSON form of a table reader into row-wise storage and back. fromJson
 * checks each column description and its value array, and requires every array to match the first
 * one's length. It then transposes the values into rows[row][column]. toJson rebuilds the
 * column-wise form and fills in defaults for size and precision. columnIndex and value read the
 * stored rows; column names are compared without regard to case, and blob arrays are turned back
 * into byte strings.
 */
#include "core/platform/TableReader.h"

#include "core/platform/Errors.h"
#include "core/platform/JsonChecks.h"

#include <algorithm>
#include <cctype>
#include <limits>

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

bool sameName(const std::string& a, const std::string& b)
{
    // The four-iterator std::equal returns false when the lengths differ, so "Id" matches "ID" but
    // not "Ids".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The values of one column as the reader keeps them: integers exactly (never narrowed), blobs as
// arrays of byte values.
json checkedValues(const TableColumn& col, const json& values)
{
    json out = values;
    for (json& v : out) {
        // Only numbers in integer columns are converted. Null, text or other values pass through
        // unchanged, and so do blob values that are not arrays.
        if (isIntegerType(col.dbxType) && v.is_number()) {
            const auto exact = platform::exactInteger(v);
            if (!exact)
                invalid("column \"" + col.name + "\" holds " + v.dump() + ", which is no 64-bit integer");
            v = *exact;
        } else if (isBlobType(col.dbxType) && v.is_array()) {
            for (const json& b : v) {
                const auto byte = platform::exactInteger(b);
                // Each byte must be a JSON integer from 0 to 255: a 256, -1 or 1.5 anywhere
                // refuses the whole reader.
                if (!b.is_number_integer() || !byte || *byte < 0 || *byte > 255)
                    invalid("column \"" + col.name + "\" holds " + b.dump() + ", which is no byte value");
            }
        }
    }
    return out;
}

// A size or precision of a column description: 0 when absent, refused when out of range.
int sizeField(const json& meta, size_t index, const std::string& column)
{
    // Indices 5 and 6 hold size and precision in the description layout. A short description or a
    // non-integer there yields 0, which toJson later replaces with a default.
    if (meta.size() <= index || !meta[index].is_number_integer())
        return 0;
    const auto v = platform::exactInteger(meta[index]);
    if (!v || *v < 0 || *v > std::numeric_limits<int>::max())
        invalid("column \"" + column + "\" has the size " + meta[index].dump());
    return static_cast<int>(*v);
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
    std::vector<json> data;
    size_t rowCount = 0;
    for (const json& meta : *table) {
        // Every description needs at least the name and the type; the later fields are optional.
        if (!meta.is_array() || meta.size() < 2 || !meta[0].is_string() || !meta[1].is_number_integer())
            invalid("a column description is not [name, type, ...]");
        TableColumn col;
        col.name = meta[0].get<std::string>();
        const auto type = platform::exactInteger(meta[1]);
        if (!type || *type < 0 || *type > 255)
            invalid("column \"" + col.name + "\" has the type " + meta[1].dump());
        col.dbxType = static_cast<int>(*type);
        col.size = sizeField(meta, 5, col.name);
        col.precision = sizeField(meta, 6, col.name);
        // Nullable keeps its default of true unless index 8 holds a Boolean.
        if (meta.size() > 8 && meta[8].is_boolean())
            col.nullable = meta[8].get<bool>();
        // Each column has its own values: a name listed twice would read the same values again.
        for (const TableColumn& earlier : reader.columns)
            if (sameName(earlier.name, col.name))
                invalid("column \"" + col.name + "\" occurs twice");
        // Values are looked up under the exact name, although duplicates are refused ignoring
        // case.
        const auto values = in.find(col.name);
        if (values == in.end() || !values->is_array())
            invalid("no values for column \"" + col.name + "\"");
        // The first column fixes rowCount, and a reader with no columns has zero rows. Example:
        // columns of 3, 3 and 2 values are refused at the third.
        if (data.empty())
            rowCount = values->size();
        else if (values->size() != rowCount)
            invalid("column \"" + col.name + "\" has " + std::to_string(values->size()) + " values, not " +
                    std::to_string(rowCount));
        data.push_back(checkedValues(col, *values));
        reader.columns.push_back(std::move(col));
    }
    // Column c's value r lands at rows[r][c]. data[c] has already been checked, so it is moved
    // rather than copied.
    reader.rows.assign(rowCount, std::vector<json>(reader.columns.size()));
    for (size_t c = 0; c < data.size(); ++c)
        for (size_t r = 0; r < rowCount; ++r)
            reader.rows[r][c] = std::move(data[c][r]);
    return reader;
}

json TableReader::toJson() const
{
    json out = json::object();
    json table = json::array();
    for (size_t c = 0; c < columns.size(); ++c) {
        const TableColumn& col = columns[c];
        // Example: an Int64 column read with size 0 writes size 8 and precision 8; a text column
        // with neither writes 0 and 0.
        const int size = col.size ? col.size : defaultSize(col.dbxType);
        const int precision = col.precision ? col.precision : size;
        // The positions match those fromJson reads: name, type, ordinal c, then size at 5,
        // precision at 6 and nullable at 8. The remaining slots are written as fixed zeros and
        // falses.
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
    // Returns the first match ignoring case; fromJson already refuses names that differ only in
    // case.
    for (size_t c = 0; c < columns.size(); ++c)
        if (sameName(columns[c].name, name))
            return static_cast<int>(c);
    return -1;
}

platform::Value TableReader::value(size_t row, size_t column) const
{
    // at() throws std::out_of_range for a row or column outside the table.
    const json& v = rows.at(row).at(column);
    if (v.is_null())
        return platform::Null{};
    if (v.is_boolean())
        return std::int64_t(v.get<bool>() ? 1 : 0);
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_number())
        return v.get<double>();
    if (v.is_string())
        return v.get<std::string>();
    // Arrays become bytes only in blob columns, and a byte 200 becomes the char with that bit
    // pattern. An array in any other column, or an object, falls through to the last line and is
    // returned as its JSON text.
    if (v.is_array() && isBlobType(columns.at(column).dbxType)) {
        std::string bytes;
        for (const json& b : v) {
            if (!b.is_number_integer())
                throw platform::ConversionError("Invalid blob value in column \"" + columns[column].name +
                                                "\"");
            bytes += static_cast<char>(b.get<int>());
        }
        return bytes;
    }
    return v.dump();
}
