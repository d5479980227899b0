#include "UploadTransactions.h"

#include "RequestError.h"

#include <cmath>
#include <random>
#include <set>
#include <strings.h>

namespace office {

using nlohmann::json;
using platform::Query;
using platform::Value;

namespace {

std::string newTransactionId()
{
    static std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        unsigned v = device();
        for (int j = 0; j < 8; ++j, v >>= 4)
            id += kHex[v & 15];
    }
    return id;
}

std::string rowText(size_t row)
{
    return "row " + std::to_string(row + 1);
}

Value cellValue(const json& cell, const ColumnDef& column, size_t row)
{
    if (cell.is_null())
        return platform::Null{};
    switch (column.kind) {
    case ColumnKind::Integer:
        if (cell.is_number_integer())
            return cell.get<std::int64_t>();
        if (cell.is_boolean())
            return std::int64_t(cell.get<bool>() ? 1 : 0);
        if (cell.is_number_float() && std::trunc(cell.get<double>()) == cell.get<double>())
            return static_cast<std::int64_t>(cell.get<double>());
        break;
    case ColumnKind::Real:
        if (cell.is_number_integer())
            return cell.get<std::int64_t>();
        if (cell.is_number())
            return cell.get<double>();
        break;
    case ColumnKind::Text:
        if (cell.is_string())
            return cell.get<std::string>();
        if (cell.is_number())
            return cell.dump();
        break;
    }
    badRequest("Column \"" + column.name + "\" of " + rowText(row) + " holds " + cell.dump() +
               ", which is no value of its type");
}

bool sameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string tableText(const UploadTableDef& def)
{
    return "table \"" + def.table.name + "\"";
}

} // namespace

UploadTransactions::UploadTransactions(OfficeStore& store, std::int64_t timeoutSeconds, Clock clock)
    : m_store(store), m_timeout(timeoutSeconds), m_clock(std::move(clock))
{
}

void UploadTransactions::expire()
{
    const std::int64_t now = m_clock();
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (now - it->second.lastUsed > m_timeout)
            it = m_open.erase(it);
        else
            ++it;
    }
}

size_t UploadTransactions::openCount()
{
    expire();
    return m_open.size();
}

UploadTransactions::Open& UploadTransactions::find(int accountId, int deviceId,
                                                   const std::string& transactionId)
{
    const auto it = m_open.find(transactionId);
    if (it == m_open.end() || it->second.accountId != accountId || it->second.deviceId != deviceId)
        badRequest("Unknown transaction \"" + transactionId + "\"");
    return it->second;
}

std::string UploadTransactions::start(int accountId, int deviceId, const std::string& /*name*/)
{
    expire();
    std::string id = newTransactionId();
    while (m_open.count(id))
        id = newTransactionId();
    Open& open = m_open[id];
    open.accountId = accountId;
    open.deviceId = deviceId;
    open.lastUsed = m_clock();
    return id;
}

json UploadTransactions::stage(int accountId, int deviceId, const json& upload)
{
    expire();
    if (!upload.is_array() || upload.size() < 5 || !upload[0].is_string() || !upload[1].is_string() ||
        !upload[2].is_array() || !upload[3].is_array())
        badRequest("The upload is not an array of table name, key column, columns, rows and row states");
    const UploadTableDef* def = findUploadTable(upload[0].get<std::string>());
    if (!def)
        badRequest("Table \"" + upload[0].get<std::string>() + "\" is not accepted");
    const TableDef& table = def->table;
    if (!sameName(upload[1].get<std::string>(), table.key))
        badRequest("The key column of " + tableText(*def) + " is \"" + table.key + "\"");

    // Columns.
    Staged staged;
    staged.def = def;
    int keyPosition = -1;
    for (const json& header : upload[2]) {
        if (!header.is_array() || header.size() < 2 || !header[0].is_string() ||
            !header[1].is_number_integer())
            badRequest("A column of " + tableText(*def) + " is not [name, type code, type name]");
        const std::string name = header[0].get<std::string>();
        const int index = table.columnIndex(name);
        if (index < 0)
            badRequest("Column \"" + name + "\" is not accepted in " + tableText(*def));
        for (size_t c : staged.columns)
            if (c == static_cast<size_t>(index))
                badRequest("Column \"" + name + "\" occurs twice");
        if (table.columns[static_cast<size_t>(index)].name == table.key)
            keyPosition = static_cast<int>(staged.columns.size());
        staged.columns.push_back(static_cast<size_t>(index));
    }
    if (keyPosition < 0)
        badRequest("The key column \"" + table.key + "\" is missing");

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
    for (size_t i = 5; i < upload.size(); ++i) {
        const json& pair = upload[i];
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            badRequest("Element " + std::to_string(i + 1) + " of the upload is not a [name, value] pair");
        pairs[pair[0].get<std::string>()] = pair[1].get<std::string>();
    }
    if (!pairs.count("transaction"))
        badRequest("The upload names no transaction");
    Open& open = find(accountId, deviceId, pairs["transaction"]);
    for (const char* name : {"primary", "ack"})
        if (pairs.count(name) && !sameName(pairs[name], table.key))
            badRequest("\"" + std::string(name) + "\" of " + tableText(*def) + " must be \"" + table.key +
                       "\"");
    if (pairs.count("autoid") && !sameName(pairs["autoid"], def->generator))
        badRequest("\"autoid\" of " + tableText(*def) + " must be \"" + def->generator + "\"");
    if (pairs.count("foreignkey") || pairs.count("master")) {
        bool known = false;
        for (const Reference& ref : def->references) {
            const bool masterFits = !pairs.count("master") || sameName(pairs["master"], ref.masterTable);
            const bool keyFits =
                !pairs.count("foreignkey") || sameName(pairs["foreignkey"], ref.column + "=" + ref.masterKey);
            known = known || (masterFits && keyFits);
        }
        if (!known)
            badRequest("Unknown master or foreign key for " + tableText(*def));
    }
    staged.deleteDetails = pairs.count("delfkey") && pairs["delfkey"] == "true";

    // Rows.
    std::set<std::int64_t> seen;
    std::vector<std::int64_t> localKeys;
    size_t inserts = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const json& row = rows[r];
        if (!row.is_array() || row.size() != staged.columns.size())
            badRequest(rowText(r) + " of " + tableText(*def) + " has " +
                       std::to_string(row.is_array() ? row.size() : 0) + " values for " +
                       std::to_string(staged.columns.size()) + " columns");
        const json& state = states[1][r];
        if (!state.is_number_integer() || state.get<int>() < 1 || state.get<int>() > 3)
            badRequest("Row state " + state.dump() + " of " + rowText(r) + " is not 1, 2 or 3");
        StagedRow staging;
        staging.state = state.get<int>();
        for (size_t c = 0; c < staged.columns.size(); ++c)
            staging.values.push_back(cellValue(row[c], table.columns[staged.columns[c]], r));
        const auto* key = std::get_if<std::int64_t>(&staging.values[static_cast<size_t>(keyPosition)]);
        if (!key)
            badRequest("The key of " + rowText(r) + " is no integer");
        if (!seen.insert(*key).second)
            badRequest("Key " + std::to_string(*key) + " occurs twice in " + tableText(*def));
        staging.key = *key;
        if (staging.state == 1) {
            ++inserts;
        } else if (staging.state == 2) {
            Query exists(m_store.connection(),
                         "select count(*) n from " + platform::quoteIdentifier(table.name) + " where " +
                             platform::quoteIdentifier(table.key) + " = :k and account_id = :a");
            exists.param("k", static_cast<long long>(*key)).param("a", accountId);
            exists.open();
            if (exists.field("n").asInteger() == 0)
                badRequest("Row " + std::to_string(*key) + " of " + tableText(*def) + " does not exist");
        }
        localKeys.push_back(*key);
        staged.rows.push_back(std::move(staging));
    }

    // Every check has passed: from here on the upload is accepted.
    for (const Reference& ref : def->references) {
        const auto mapped = open.keys.find(ref.masterTable);
        if (mapped == open.keys.end())
            continue;
        for (size_t c = 0; c < staged.columns.size(); ++c) {
            if (!sameName(table.columns[staged.columns[c]].name, ref.column))
                continue;
            for (StagedRow& row : staged.rows) {
                const auto* local = std::get_if<std::int64_t>(&row.values[c]);
                if (local && mapped->second.count(*local))
                    row.values[c] = mapped->second.at(*local);
            }
        }
    }
    const std::vector<std::int64_t> newKeys =
        m_store.takeKeys(def->generator, table.name, table.key, inserts);
    json ins = json::array({"ins"}), insorig = json::array({"insorig"}), ack = json::array({"ack"});
    size_t next = 0;
    auto& keyMap = open.keys[table.name];
    for (StagedRow& row : staged.rows) {
        ack.push_back(row.key);
        if (row.state == 1) {
            const std::int64_t serverKey = newKeys[next++];
            ins.push_back(serverKey);
            insorig.push_back(row.key);
            keyMap[row.key] = serverKey;
            row.key = serverKey;
            row.values[static_cast<size_t>(keyPosition)] = serverKey;
        } else {
            keyMap[row.key] = row.key;
        }
    }
    // The device renames its new rows to the server keys before it deletes what was acknowledged,
    // so the new keys are acknowledged as well.
    for (size_t i = 1; i < ins.size(); ++i)
        ack.push_back(ins[i]);
    open.uploads.push_back(std::move(staged));
    open.lastUsed = m_clock();
    return json::array({ins, insorig, ack});
}

void UploadTransactions::commit(int accountId, int deviceId, const std::string& transactionId)
{
    expire();
    Open open = std::move(find(accountId, deviceId, transactionId));
    m_open.erase(transactionId);
    apply(open);
}

void UploadTransactions::rollback(int accountId, int deviceId, const std::string& transactionId)
{
    expire();
    find(accountId, deviceId, transactionId);
    m_open.erase(transactionId);
}

void UploadTransactions::apply(const Open& open)
{
    platform::Connection& con = m_store.connection();
    const std::string receivedAt = OfficeStore::now();
    platform::Transaction tx(con);
    for (const Staged& staged : open.uploads) {
        const TableDef& table = staged.def->table;
        const std::string name = platform::quoteIdentifier(table.name);
        const std::string key = platform::quoteIdentifier(table.key);
        for (const StagedRow& row : staged.rows) {
            Query q(con);
            if (row.state == 1) {
                std::string columns = "account_id, device_id, received_at",
                            values = ":account, :device, :received";
                for (size_t c = 0; c < staged.columns.size(); ++c) {
                    columns += ", " + platform::quoteIdentifier(table.columns[staged.columns[c]].name);
                    values += ", :p" + std::to_string(c);
                }
                q.setSql("insert into " + name + " (" + columns + ") values (" + values + ")");
            } else if (row.state == 2) {
                if (staged.deleteDetails) {
                    for (const UploadTableDef& detail : uploadTables())
                        for (const Reference& ref : detail.references) {
                            if (ref.masterTable != table.name)
                                continue;
                            Query del(con, "delete from " + platform::quoteIdentifier(detail.table.name) +
                                               " where account_id = :account and " +
                                               platform::quoteIdentifier(ref.column) + " = :key");
                            del.param("account", open.accountId)
                                .param("key", static_cast<long long>(row.key));
                            del.execute();
                        }
                }
                std::string set = "device_id = :device, received_at = :received";
                for (size_t c = 0; c < staged.columns.size(); ++c)
                    if (table.columns[staged.columns[c]].name != table.key)
                        set += ", " + platform::quoteIdentifier(table.columns[staged.columns[c]].name) +
                               " = :p" + std::to_string(c);
                q.setSql("update " + name + " set " + set + " where " + key +
                         " = :key and account_id = :account");
            } else {
                q.setSql("delete from " + name + " where " + key + " = :key and account_id = :account");
            }
            q.param("account", open.accountId).param("key", static_cast<long long>(row.key));
            if (row.state != 3) {
                q.param("device", open.deviceId).param("received", receivedAt);
                for (size_t c = 0; c < row.values.size(); ++c)
                    q.param("p" + std::to_string(c), row.values[c]);
            }
            if (q.execute() == 0 && row.state == 2)
                badRequest("Row " + std::to_string(row.key) + " of table \"" + table.name +
                           "\" no longer exists");
        }
    }
    tx.commit();
}

} // namespace office
