/*
 * Turns one upload array of the form [table, key column, column headers, rows, ["recstate",
 * codes], [name, value]...] into a ParsedUpload, raising 400 at the first fault. Headers map to
 * positions in the table's schema. The name/value pairs are checked against the table's key,
 * generator and references, and each cell goes through cellValue() by its column's kind. Along the
 * way it counts inserts, sums rowBytes() and hashes keys and states into the fingerprint that
 * marks a repeat.
 */
#include "UploadParser.h"

#include "RequestError.h"
#include "core/platform/JsonChecks.h"

#include <functional>
#include <map>
#include <set>

namespace office {

using nlohmann::json;
using platform::Value;

namespace {

Value cellValue(const json& cell, const ColumnDef& column, size_t row)
{
    // Null is accepted in a column of every kind.
    if (cell.is_null())
        return platform::Null{};
    std::string why = "which is no value of its type";
    switch (column.kind) {
    case ColumnKind::Integer:
        if (const auto v = platform::exactInteger(cell))
            return *v;
        // An Integer column takes a boolean as 1 or 0.
        if (cell.is_boolean())
            return std::int64_t(cell.get<bool>() ? 1 : 0);
        if (cell.is_number())
            why = "which is no 64-bit integer";
        break;
    case ColumnKind::Real:
        // In a Real column a JSON integer that exactInteger() takes stays an integer value; every
        // other number becomes a double.
        if (const auto v = platform::exactInteger(cell); v && cell.is_number_integer())
            return *v;
        if (cell.is_number())
            return cell.get<double>();
        break;
    case ColumnKind::Text:
        if (cell.is_string())
            return cell.get<std::string>();
        // A number in a Text column is kept as its JSON text: 12 becomes "12".
        if (cell.is_number())
            return cell.dump();
        break;
    }
    // Reached by every rejected cell; why tells a number that exactInteger() rejects for an
    // Integer column apart from a value of the wrong type.
    badRequest("Column \"" + column.name + "\" of " + rowText(row) + " holds " + cell.dump() + ", " + why);
}

// What a staged row counts against the device's limit.
size_t rowBytes(const std::vector<Value>& values)
{
    // 16 per row, 8 per value, plus each text's length: [5, "abc", null] counts 16 + 8 + 11 + 8 =
    // 43.
    size_t bytes = 16;
    for (const Value& v : values)
        bytes += 8 + (std::holds_alternative<std::string>(v) ? std::get<std::string>(v).size() : 0);
    return bytes;
}

} // namespace

std::string rowText(size_t row)
{
    return "row " + std::to_string(row + 1);
}

std::string tableText(const UploadTableDef& def)
{
    return "table \"" + def.table.name + "\"";
}

ParsedUpload parseUpload(const json& upload)
{
    // Only the types of the first four elements are checked here; the fifth is checked with the
    // row states.
    if (!upload.is_array() || upload.size() < 5 || !upload[0].is_string() || !upload[1].is_string() ||
        !upload[2].is_array() || !upload[3].is_array())
        badRequest("The upload is not an array of table name, key column, columns, rows and row states");
    ParsedUpload parsed;
    parsed.def = findUploadTable(upload[0].get<std::string>());
    if (!parsed.def)
        badRequest("Table " + quotedText(upload[0].get<std::string>()) + " is not accepted");
    const UploadTableDef& def = *parsed.def;
    const TableDef& table = def.table;
    if (!sameName(upload[1].get<std::string>(), table.key))
        badRequest("The key column of " + tableText(def) + " is \"" + table.key + "\"");

    // Columns.
    int keyPosition = -1;
    for (const json& header : upload[2]) {
        if (!header.is_array() || header.size() < 2 || !header[0].is_string() ||
            !header[1].is_number_integer())
            badRequest("A column of " + tableText(def) + " is not [name, type code, type name]");
        const std::string name = header[0].get<std::string>();
        const int index = table.columnIndex(name);
        if (index < 0)
            badRequest("Column " + quotedText(name) + " is not accepted in " + tableText(def));
        // A linear scan of the columns taken so far, so each column may be sent once.
        for (size_t c : parsed.columns)
            if (c == static_cast<size_t>(index))
                badRequest("Column " + quotedText(name) + " occurs twice");
        // The key's position is found by exact name, while the key name sent as the second element
        // goes through sameName().
        if (table.columns[static_cast<size_t>(index)].name == table.key)
            keyPosition = static_cast<int>(parsed.columns.size());
        parsed.columns.push_back(static_cast<size_t>(index));
    }
    if (keyPosition < 0)
        badRequest("The key column \"" + table.key + "\" is missing");
    parsed.keyPosition = static_cast<size_t>(keyPosition);

    // Row states.
    const json& states = upload[4];
    if (!states.is_array() || states.size() != 2 || states[0] != "recstate" || !states[1].is_array())
        badRequest("The fifth element is not [\"recstate\", codes]");
    const json& rows = upload[3];
    if (states[1].size() != rows.size())
        badRequest(std::to_string(states[1].size()) + " row states for " + std::to_string(rows.size()) +
                   " rows");

    // Name/value pairs.
    std::map<std::string, std::string> pairs;
    // Elements from the sixth on must be pairs; a name given twice keeps its last value.
    for (size_t i = 5; i < upload.size(); ++i) {
        const json& pair = upload[i];
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            badRequest("Element " + std::to_string(i + 1) + " of the upload is not a [name, value] pair");
        pairs[pair[0].get<std::string>()] = pair[1].get<std::string>();
    }
    if (!pairs.count("transaction"))
        badRequest("The upload names no transaction");
    parsed.transactionId = pairs["transaction"];
    for (const char* name : {"primary", "ack"})
        if (pairs.count(name) && !sameName(pairs[name], table.key))
            badRequest("\"" + std::string(name) + "\" of " + tableText(def) + " must be \"" + table.key +
                       "\"");
    if (pairs.count("autoid") && !sameName(pairs["autoid"], def.generator))
        badRequest("\"autoid\" of " + tableText(def) + " must be \"" + def.generator + "\"");
    // Passes when some reference fits every one of the two that is given: "foreignkey" must read
    // column=masterKey, as in "order_id=id", and "master" must name that reference's table.
    if (pairs.count("foreignkey") || pairs.count("master")) {
        bool known = false;
        for (const Reference& ref : def.references) {
            const bool masterFits = !pairs.count("master") || sameName(pairs["master"], ref.masterTable);
            const bool keyFits =
                !pairs.count("foreignkey") || sameName(pairs["foreignkey"], ref.column + "=" + ref.masterKey);
            known = known || (masterFits && keyFits);
        }
        if (!known)
            badRequest("Unknown master or foreign key for " + tableText(def));
    }
    // Only the exact text "true" turns it on.
    parsed.deleteDetails = pairs.count("delfkey") && pairs["delfkey"] == "true";

    // Rows.
    std::set<std::int64_t> seen;
    std::string keysAndStates;
    parsed.rows.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const json& row = rows[r];
        if (!row.is_array() || row.size() != parsed.columns.size())
            badRequest(rowText(r) + " of " + tableText(def) + " has " +
                       std::to_string(row.is_array() ? row.size() : 0) + " values for " +
                       std::to_string(parsed.columns.size()) + " columns");
        const json& stateCode = states[1][r];
        const auto state = platform::exactInteger(stateCode);
        // A code must be a JSON integer from 1 to 3; 2.0 is refused because it is not a JSON
        // integer.
        if (!stateCode.is_number_integer() || !state || *state < 1 || *state > 3)
            badRequest("Row state " + stateCode.dump() + " of " + rowText(r) + " is not 1, 2 or 3");
        UploadRow staging;
        staging.state = static_cast<int>(*state);
        staging.values.reserve(parsed.columns.size());
        for (size_t c = 0; c < parsed.columns.size(); ++c)
            staging.values.push_back(cellValue(row[c], table.columns[parsed.columns[c]], r));
        const auto* key = std::get_if<std::int64_t>(&staging.values[parsed.keyPosition]);
        // A key that is null, or that converts to anything but an integer, fails here.
        if (!key)
            badRequest("The key of " + rowText(r) + " is no integer");
        if (!seen.insert(*key).second)
            badRequest("Key " + std::to_string(*key) + " occurs twice in " + tableText(def));
        // The server key starts as the local key; staging replaces it for inserts.
        staging.localKey = staging.key = *key;
        if (staging.state == 1)
            ++parsed.inserts;
        parsed.bytes += rowBytes(staging.values);
        keysAndStates += std::to_string(*key) + ":" + std::to_string(staging.state) + ",";
        parsed.rows.push_back(std::move(staging));
    }
    // A hash of a text such as "5:1,7:2,"; equal hashes are confirmed against the staged rows
    // before an upload counts as a repeat.
    parsed.fingerprint = std::hash<std::string>{}(keysAndStates);
    return parsed;
}

} // namespace office
