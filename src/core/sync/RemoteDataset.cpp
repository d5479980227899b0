#include "core/sync/RemoteDataset.h"

#include "core/platform/Errors.h"
#include "core/platform/RestCommand.h"

#include <cmath>
#include <limits>
#include <strings.h>

using nlohmann::json;
namespace dbx = platform::dbx;

namespace {

const std::string kTrue = "true";
const std::string kFalse = "false";

[[noreturn]] void invalid(const std::string& why)
{
    throw platform::ConversionError("Invalid data set: " + why);
}

RemoteDataset::Kind kindOf(const std::string& name, int dbxType)
{
    switch (dbxType) {
    case dbx::Int16:
    case dbx::Int32:
    case dbx::Int64:
        return RemoteDataset::Kind::Integer;
    case dbx::Double:
    case dbx::Bcd:
        return RemoteDataset::Kind::Float;
    case dbx::Boolean:
        return RemoteDataset::Kind::Boolean;
    case dbx::AnsiString:
    case dbx::Text:
    case dbx::Date:
    case dbx::Time:
    case dbx::DateTime:
    case dbx::TimeStamp:
        return RemoteDataset::Kind::Text;
    case dbx::Blob:
    case dbx::VarBytes:
        return RemoteDataset::Kind::Blob;
    default:
        invalid("column \"" + name + "\" has the unknown type " + std::to_string(dbxType));
    }
}

[[noreturn]] void unfit(const RemoteDataset::Column& column, size_t row, const json& value)
{
    std::string shown = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (shown.size() > 60)
        shown = shown.substr(0, 60) + "...";
    throw platform::ConversionError("Value " + shown + " of column \"" + column.name + "\" in row " +
                                    std::to_string(row + 1) + " does not fit the column");
}

bool readInteger(const json& v, std::int64_t& out)
{
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        out = v.get<std::int64_t>();
        return true;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Whole numbers within range only; 2^63 itself is out of range.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    if (v.is_boolean()) {
        out = v.get<bool>() ? 1 : 0;
        return true;
    }
    return false;
}

} // namespace

RemoteDataset RemoteDataset::fromReply(json&& reply)
{
    if (!reply.is_object())
        invalid("not an object");
    const auto table = reply.find("table");
    if (table == reply.end() || !table->is_array())
        invalid("no column list");
    RemoteDataset out;
    for (const json& meta : *table) {
        if (!meta.is_array() || meta.size() < 2 || !meta[0].is_string() || !meta[1].is_number_integer())
            invalid("a column description is not [name, type, ...]");
        Column column;
        column.name = meta[0].get<std::string>();
        const bool small = meta[1].is_number_unsigned() && meta[1].get<std::uint64_t>() <= 1000;
        column.dbxType = small ? meta[1].get<int>() : -1;
        column.kind = kindOf(column.name, column.dbxType);
        if (out.columnIndex(column.name) >= 0)
            invalid("column \"" + column.name + "\" occurs twice");
        const auto values = reply.find(column.name);
        if (values == reply.end() || !values->is_array())
            invalid("no values for column \"" + column.name + "\"");
        if (out.m_columns.empty())
            out.m_rowCount = values->size();
        else if (values->size() != out.m_rowCount)
            invalid("column \"" + column.name + "\" has " + std::to_string(values->size()) + " values, not " +
                    std::to_string(out.m_rowCount));
        out.m_columns.push_back(std::move(column));
        out.m_values.push_back(std::move(*values));
    }
    reply = json();
    return out;
}

int RemoteDataset::columnIndex(const std::string& name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].name.size() == name.size() &&
            strcasecmp(m_columns[c].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(c);
    return -1;
}

void RemoteDataset::bindCell(PreparedStatement& statement, int position, size_t row, size_t column,
                             std::string& blobBuffer) const
{
    const json& v = m_values[column][row];
    const Column& col = m_columns[column];
    if (v.is_null()) {
        statement.bindNull(position);
        return;
    }
    std::int64_t i = 0;
    switch (col.kind) {
    case Kind::Integer:
    case Kind::Boolean:
        if (!readInteger(v, i) || (col.kind == Kind::Boolean && v.is_number_float()))
            unfit(col, row, v);
        statement.bindInteger(position, i);
        return;
    case Kind::Float:
        if (v.is_number_float())
            statement.bindFloat(position, v.get<double>());
        else if (v.is_number() && readInteger(v, i))
            statement.bindInteger(position, i);
        else
            unfit(col, row, v);
        return;
    case Kind::Blob:
        if (v.is_array()) {
            blobBuffer.clear();
            for (const json& b : v) {
                if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
                    unfit(col, row, v);
                blobBuffer += static_cast<char>(b.get<int>());
            }
            statement.bindBlob(position, blobBuffer);
            return;
        }
        break;
    case Kind::Text:
        break;
    }
    // Texts, and scalars in a text column, go as SQLite stores them under the column's affinity.
    if (v.is_string())
        statement.bindText(position, v.get_ref<const std::string&>());
    else if (v.is_number_float())
        statement.bindFloat(position, v.get<double>());
    else if (v.is_number() && readInteger(v, i))
        statement.bindInteger(position, i);
    else if (v.is_boolean())
        statement.bindText(position, v.get<bool>() ? kTrue : kFalse);
    else
        unfit(col, row, v);
}

std::int64_t RemoteDataset::integerCell(size_t row, size_t column) const
{
    const json& v = m_values[column][row];
    std::int64_t i = 0;
    if (v.is_boolean() || !readInteger(v, i))
        unfit(m_columns[column], row, v);
    return i;
}
