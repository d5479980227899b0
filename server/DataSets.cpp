/*
 * Turns a request for a named data set into a query on the office store, limited to one account
 * and, when the parameters carry a time, to rows changed or deleted since then. openSet checks the
 * set name and its parameters and builds and binds the SQL. readDataSet then loads the whole
 * result into a TableReader of JSON values. readDataSetText instead writes the JSON text directly,
 * one text per column, and orders those texts to match the JSON library's own output of the same
 * table.
 */
#include "DataSets.h"

#include "OfficeSchema.h"
#include "RequestError.h"
#include "core/platform/DateTime.h"
#include "core/platform/Errors.h"

#include <cctype>
#include <charconv>
#include <memory>

namespace office {

using nlohmann::json;
using platform::Query;

namespace {

// Integer and Real map to their dbx types; Text and any other kind fall back to dbx Text.
int readerType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Integer:
        return platform::dbx::Int32;
    case ColumnKind::Real:
        return platform::dbx::Double;
    case ColumnKind::Text:
        break;
    }
    return platform::dbx::Text;
}

TableColumn readerColumn(const ColumnDef& column)
{
    TableColumn out;
    out.name = column.name;
    out.dbxType = readerType(column.kind);
    if (column.kind == ColumnKind::Text)
        out.size = 4000;
    return out;
}

// Any value that is not an integer, a real or a text becomes JSON null.
json jsonValue(const platform::Value& v)
{
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return nullptr;
}

// The time of the parameter array, or empty text for the whole set.
std::string sinceOf(const DataSetDef& set, const json& parameters, std::int64_t marginSeconds)
{
    // A missing parameter or an empty array both select the whole set. Otherwise only an array
    // holding exactly one object with exactly one key is accepted: the set's parameterName, with a
    // text value.
    if (parameters.is_null())
        return {};
    if (!parameters.is_array())
        badRequest("The parameters of a data set are not an array");
    if (parameters.empty())
        return {};
    if (parameters.size() != 1 || !parameters[0].is_object() || parameters[0].size() != 1)
        badRequest("The parameters of a data set are not one object with one time");
    const auto pair = parameters[0].begin();
    const std::string name = pair.key();
    const json& value = pair.value();
    if (name != set.parameterName)
        badRequest("Data set \"" + set.name + "\" takes no parameter " + quotedText(name));
    if (!value.is_string())
        badRequest("Parameter " + quotedText(name) + " is no text");
    return clientTimeToDbText(value.get<std::string>(), marginSeconds);
}

} // namespace

std::string clientTimeToDbText(const std::string& text, std::int64_t minusSeconds)
{
    std::vector<std::string> groups;
    std::string current;
    // The appended space closes the last run of digits, so "2021-06-14 09:15" yields the groups
    // 2021, 06, 14, 09 and 15.
    for (char ch : text + ' ') {
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            current += ch;
        } else if (!current.empty()) {
            groups.push_back(current);
            current.clear();
        }
    }
    const auto invalid = [&] { badRequest(quotedText(text) + " is no valid time"); };
    // Only 3 groups (a date), 5 (a date with hours and minutes) or 6 (with seconds) are accepted.
    if (groups.size() < 3 || groups.size() > 6 || groups.size() == 4)
        invalid();
    // Limiting each group to 4 digits keeps every stoi below its overflow.
    for (const std::string& g : groups)
        if (g.size() > 4)
            invalid();
    platform::DateParts p;
    // A four-digit first group reads as year-month-day; anything else reads as month-day-year, so
    // "6/14/2021" is month 6, day 14, year 2021.
    if (groups[0].size() == 4) {
        p.year = std::stoi(groups[0]);
        p.month = std::stoi(groups[1]);
        p.day = std::stoi(groups[2]);
    } else {
        p.month = std::stoi(groups[0]);
        p.day = std::stoi(groups[1]);
        p.year = std::stoi(groups[2]);
    }
    if (groups.size() >= 5) {
        p.hour = std::stoi(groups[3]);
        p.minute = std::stoi(groups[4]);
        p.second = groups.size() == 6 ? std::stoi(groups[5]) : 0;
    }
    // Only the time fields are range-checked here; an impossible date surfaces as the
    // ConversionError caught below.
    if (p.hour > 23 || p.minute > 59 || p.second > 59)
        invalid();
    try {
        const platform::DateTime t = platform::DateTime::fromParts(p);
        // The value counts in days, so a margin of 3600 seconds moves the time back 1/24 day; a
        // result before 0 is clamped to 0.
        const double days = t.value() - static_cast<double>(minusSeconds) / 86400.0;
        return platform::DateTime(days < 0 ? 0.0 : days).toDbText();
    } catch (const platform::ConversionError&) {
        invalid();
    }
    return {};
}

namespace {

// The query of a set and the columns it reads.
struct SetQuery {
    std::vector<TableColumn> columns;
    std::unique_ptr<Query> query;
};

SetQuery openSet(OfficeStore& store, int accountId, const std::string& setName, const json& parameters,
                 std::int64_t marginSeconds)
{
    const DataSetDef* set = findDataSet(setName);
    if (!set)
        throw RequestError(NotFound, "Unknown data set " + quotedText(setName));
    const TableDef& table = *set->table;
    const std::string since = sinceOf(*set, parameters, marginSeconds);

    SetQuery out;
    out.query = std::make_unique<Query>(store.connection());
    Query& q = *out.query;
    // A deletions set reads one integer column, named after the table's key, from the deletions
    // table, with the time compared against deleted_at.
    if (set->deletions) {
        out.columns.push_back(readerColumn({table.key, ColumnKind::Integer}));
        q.setSql("select key_value from deletions where account_id = :account and table_name = :table" +
                 std::string(since.empty() ? "" : " and deleted_at >= :since") + " order by key_value");
        q.param("table", table.name);
    } else {
        std::string columns;
        // Every column name is quoted before it goes into the SQL text.
        for (const ColumnDef& c : table.columns) {
            columns += (columns.empty() ? "" : ", ") + platform::quoteIdentifier(c.name);
            out.columns.push_back(readerColumn(c));
        }
        q.setSql("select " + columns + " from " + platform::quoteIdentifier(table.name) +
                 " where account_id = :account" + (since.empty() ? "" : " and changed_at >= :since") +
                 " order by " + platform::quoteIdentifier(table.key));
    }
    q.param("account", accountId);
    // since is bound only when the SQL above contains its clause.
    if (!since.empty())
        q.param("since", since);
    return out;
}

// A text as JSON: plain printable ASCII as it is, anything else through the JSON library (escapes,
// invalid UTF-8 replaced), exactly as the library writes it.
void appendText(std::string& out, std::string_view text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Any control byte, byte outside ASCII, quote or backslash sends the whole text through
        // the library. The replace handler substitutes invalid UTF-8 instead of failing.
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

void appendValue(std::string& out, const Query::CellView& v)
{
    switch (v.kind) {
    case Query::CellView::Kind::Integer: {
        char digits[24];
        // 24 bytes hold any int64, whose longest form is 20 characters with the sign.
        const auto end = std::to_chars(digits, digits + sizeof digits, v.integer).ptr;
        out.append(digits, end);
        break;
    }
    case Query::CellView::Kind::Float:
        // The library formats reals, so the text matches what readDataSet's JSON would print.
        out += json(v.real).dump();
        break;
    case Query::CellView::Kind::Text:
        appendText(out, v.text);
        break;
    case Query::CellView::Kind::Null:
        out += "null";
        break;
    }
}

} // namespace

TableReader readDataSet(OfficeStore& store, int accountId, const std::string& setName, const json& parameters,
                        std::int64_t marginSeconds)
{
    const SetQuery set = openSet(store, accountId, setName, parameters, marginSeconds);
    Query& q = *set.query;
    q.open();
    TableReader reader;
    reader.columns = set.columns;
    // Each row becomes one vector with a value per column, in column order.
    for (size_t r = 0; r < q.recordCount(); ++r) {
        std::vector<json> row;
        for (size_t c = 0; c < reader.columns.size(); ++c)
            row.push_back(jsonValue(q.value(r, c)));
        reader.rows.push_back(std::move(row));
    }
    return reader;
}

std::string readDataSetText(OfficeStore& store, int accountId, const std::string& setName,
                            const json& parameters, std::int64_t marginSeconds)
{
    const SetQuery set = openSet(store, accountId, setName, parameters, marginSeconds);
    // Each column's values are written as its rows come, into a text of its own.
    std::vector<std::string> values(set.columns.size());
    // Cells arrive tagged with their column index, and each is appended to that column's
    // comma-separated list.
    set.query->scan([&values](size_t column, const Query::CellView& value) {
        std::string& out = values[column];
        if (!out.empty())
            out += ',';
        appendValue(out, value);
    });
    TableReader header;
    header.columns = set.columns;
    const json empty = header.toJson(); // the column list, and an empty array per column
    // Keys in the order the JSON library writes an object's keys.
    size_t total = 2;
    for (const std::string& v : values)
        total += v.size() + 64;
    std::string out;
    out.reserve(total);
    out += '{';
    bool first = true;
    for (const auto& [key, value] : empty.items()) {
        if (!first)
            out += ',';
        first = false;
        out += json(key).dump(-1, ' ', false, json::error_handler_t::replace);
        out += ':';
        // The table entry is copied from the header JSON unchanged.
        if (key == "table") {
            out += value.dump(-1, ' ', false, json::error_handler_t::replace);
            continue;
        }
        size_t column = 0;
        // Every other key is found by name among the set's columns, and that column's values fill
        // in the array the header left empty.
        while (set.columns[column].name != key)
            ++column;
        out += '[';
        out += values[column];
        out += ']';
    }
    out += '}';
    return out;
}

} // namespace office
