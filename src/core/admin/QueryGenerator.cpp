/*
 * Backs the maintenance screen's table browsing and row deletion. tables refreshes the offered
 * tables and clears the cached columns, and columns records one table's columns. values and
 * deleteRows accept only names found in those lists, so tables, then columns for that table, must
 * run before them. Names are quoted into the SQL, while values are bound as parameters.
 */
#include "core/admin/QueryGenerator.h"

#include "core/data/CommitRecords.h"
#include "core/platform/Errors.h"

#include <algorithm>

namespace {

std::vector<std::string> firstColumn(platform::Query& q)
{
    q.open();
    std::vector<std::string> out;
    for (; !q.eof(); q.next())
        out.push_back(q.field(q.columns().front()).asString());
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

std::string TStoredValue::text() const
{
    return platform::Field(value).asString();
}

std::vector<std::string> TQueryGenerator::tables()
{
    if (!m_con.connected())
        m_con.open();
    platform::Query q(m_con, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name ASC;");
    m_tables = firstColumn(q);
    // Once the cache is cleared, a table's columns must be fetched again before values or
    // deleteRows accept its column.
    m_columns.clear();
    return m_tables;
}

std::vector<std::string> TQueryGenerator::columns(const std::string& table)
{
    offeredTable(table);
    platform::Query q(m_con, "SELECT name FROM pragma_table_info(:table) ORDER BY cid ASC;");
    q.param("table", table);
    // Cached under the table name; offeredColumn checks names against this list.
    return m_columns[table] = firstColumn(q);
}

std::vector<TStoredValue> TQueryGenerator::values(const std::string& table, const std::string& column)
{
    const std::string from = offeredTable(table);
    const std::string col = offeredColumn(table, column);
    // typeof marks blobs, whose bytes come back as text and would otherwise be bound and compared
    // as text.
    platform::Query q(m_con, "SELECT value, typeof(value) AS kind FROM (SELECT DISTINCT " + col +
                                 " AS value FROM " + from + ") ORDER BY value ASC;");
    q.open();
    std::vector<TStoredValue> out;
    for (; !q.eof(); q.next())
        out.push_back({q.field("value").value(), q.field("kind").asString() == "blob"});
    return out;
}

int TQueryGenerator::deleteRows(const std::string& table, const std::string& column,
                                const TStoredValue& value)
{
    // NULL equals nothing in SQL, so it needs IS NULL and no parameter; a blob's bytes are cast
    // back so that they compare as a blob.
    const bool isNull = std::holds_alternative<platform::Null>(value.value);
    const std::string condition = offeredColumn(table, column) + (isNull       ? " IS NULL"
                                                                  : value.blob ? " = CAST(:value AS BLOB)"
                                                                               : " = :value");
    // Shared by the refusal check and the delete, so both use the same condition and value.
    const auto bind = [&](platform::Query& q) {
        if (!isNull)
            q.param("value", value.value);
    };
    platform::Transaction tx(m_con);
    // Nothing of a report that awaits the office's answer, nor its record, leaves this way.
    refuseRemovingAwaitedRows(m_con, table, condition, bind);
    platform::Query q(m_con, "DELETE FROM " + offeredTable(table) + " WHERE " + condition + ";");
    bind(q);
    const int deleted = q.execute();
    // The record of a report that awaits the office's answer goes with its report.
    if (isReportTable(table))
        dropOrphanedCommitRecords(m_con);
    tx.commit();
    // The log still holds the rows as they were before the delete.
    platform::truncateWriteAheadLog(m_con);
    return deleted;
}

std::string TQueryGenerator::offeredTable(const std::string& table) const
{
    if (!contains(m_tables, table))
        throw platform::DatabaseError("no such table: " + table);
    return platform::quoteIdentifier(table);
}

std::string TQueryGenerator::offeredColumn(const std::string& table, const std::string& column) const
{
    const auto it = m_columns.find(table);
    if (it == m_columns.end() || !contains(it->second, column))
        throw platform::DatabaseError("no such column: " + column);
    return platform::quoteIdentifier(column);
}
