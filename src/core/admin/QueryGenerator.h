#pragma once
// The maintenance screen's query generator: it offers the tables of a database, the columns of a chosen
// table and the distinct values of a chosen column, and deletes the rows whose column holds a chosen
// value. Table and column names are accepted only when they were offered and are quoted in the
// statements; the value is bound with the type it is stored with, so that a text with quotes, a text
// equal to a column name, NULL or a number each match exactly the rows that hold it.
#include "core/platform/Database.h"

#include <map>
#include <string>
#include <vector>

// A value as a column stores it.
struct TStoredValue {
    platform::Value value; // null, integer, real or text; a blob's bytes as text
    bool blob = false;
    // The text shown for the value (null shows as empty text).
    std::string text() const;
    bool operator==(const TStoredValue&) const = default;
};

class TQueryGenerator {
public:
    explicit TQueryGenerator(platform::Connection& con) : m_con(con) {}

    // The tables of the database in ascending name order.
    std::vector<std::string> tables();
    // The columns of an offered table in the table's column order.
    std::vector<std::string> columns(const std::string& table);
    // The distinct values of an offered column in ascending order.
    std::vector<TStoredValue> values(const std::string& table, const std::string& column);
    // Deletes the rows of the table whose column holds the value; returns how many were deleted. Refuses
    // (awaitingOfficeText, nothing deleted) when one of them is a commit record or a row of a report that
    // awaits the office's answer (see CommitRecords.h).
    int deleteRows(const std::string& table, const std::string& column, const TStoredValue& value);

private:
    // The quoted table name; raises when the table was not offered.
    std::string offeredTable(const std::string& table) const;
    // The quoted column name; raises when the column was not offered for the table.
    std::string offeredColumn(const std::string& table, const std::string& column) const;

    platform::Connection& m_con;
    std::vector<std::string> m_tables;
    std::map<std::string, std::vector<std::string>> m_columns;
};
