#pragma once
// One SQL statement compiled once and run many times with values bound by position (?1, ?2, ...).
// Made for loops over many rows: binding goes straight to SQLite, without the name lookup of
// platform::Query. The statement must be freed before its connection closes.
#include "core/platform/Database.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

class PreparedStatement {
public:
    // Compiles the text, which must hold exactly one statement (what follows it may only be blanks,
    // comments and semicolons). Raises platform::DatabaseError otherwise.
    PreparedStatement(platform::Connection& connection, std::string sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    const std::string& sql() const { return m_sql; }

    // Positions start at 1. A text or blob must stay unchanged until step() returned.
    void bindNull(int position);
    void bindInteger(int position, std::int64_t value);
    void bindFloat(int position, double value);
    void bindText(int position, std::string_view value);
    void bindBlob(int position, std::string_view bytes);
    void bind(int position, const platform::Value& value);

    // Runs the statement with the bound values and returns the number of changed rows; afterwards
    // the statement is ready for the next values (all positions unbound). A failure raises
    // platform::DatabaseError with SQLite's message; SQLite has then undone that statement alone.
    int step();
    // Whether the connection is inside a transaction: a conflict clause or trigger that rolls back ends it.
    bool inTransaction() const;

private:
    void check(int rc);

    platform::Connection& m_connection;
    std::string m_sql;
    sqlite3_stmt* m_statement = nullptr;
};
