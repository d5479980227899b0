/*
 * Wraps one sqlite3 statement compiled by the constructor from the connection's raw handle. The
 * bind calls set positional parameters. step runs the statement to its end, then resets it and
 * clears its bindings so the next row starts from nothing. The destructor finalizes it. Engine
 * failures become platform errors through engineFailure, which reads the connection's current
 * error.
 */
#include "core/sync/PreparedStatement.h"

#include "core/platform/EngineFailure.h"
#include "core/platform/Errors.h"

#include <SQLiteCpp/Database.h>
#include <optional>
#include <sqlite3.h>

namespace {

sqlite3* handleOf(platform::Connection& connection)
{
    return connection.handle().getHandle();
}

} // namespace

PreparedStatement::PreparedStatement(platform::Connection& connection, std::string sql)
    : m_connection(connection), m_sql(std::move(sql))
{
    sqlite3* db = handleOf(m_connection);
    const char* tail = nullptr;
    // Passing the length lets SQLite stop at the string's end; tail is left just past the first
    // statement.
    if (sqlite3_prepare_v2(db, m_sql.c_str(), static_cast<int>(m_sql.size()), &m_statement, &tail) !=
        SQLITE_OK)
        throw platform::engineFailure(db);
    // Text holding only blanks or comments compiles without error but gives a null statement.
    if (!m_statement)
        throw platform::DatabaseError("Empty statement");
    // Whatever follows must compile to nothing: a second statement is refused, not run.
    const char* end = m_sql.c_str() + m_sql.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        const int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, &rest);
        // Each pass compiles the next piece of text only to test it. A real statement makes next
        // non-null, and it is refused.
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) {
            // A throwing constructor means the destructor never runs, so the first statement is
            // finalized here.
            sqlite3_finalize(m_statement);
            throw platform::DatabaseError("More than one statement in: " + m_sql);
        }
        // If the call consumed nothing, the loop stops instead of spinning on the same text.
        if (rest == tail)
            break;
        tail = rest;
    }
}

PreparedStatement::~PreparedStatement()
{
    sqlite3_finalize(m_statement);
}

void PreparedStatement::check(int rc)
{
    if (rc != SQLITE_OK)
        throw platform::engineFailure(sqlite3_db_handle(m_statement));
}

void PreparedStatement::bindNull(int position)
{
    check(sqlite3_bind_null(m_statement, position));
}

void PreparedStatement::bindInteger(int position, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement, position, value));
}

void PreparedStatement::bindFloat(int position, double value)
{
    check(sqlite3_bind_double(m_statement, position, value));
}

void PreparedStatement::bindText(int position, std::string_view value)
{
    // With SQLITE_STATIC SQLite keeps the pointer and does not copy, so the caller's buffer must
    // outlive step().
    check(sqlite3_bind_text(m_statement, position, value.data(), static_cast<int>(value.size()),
                            SQLITE_STATIC));
}

void PreparedStatement::bindBlob(int position, std::string_view bytes)
{
    check(sqlite3_bind_blob(m_statement, position, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_STATIC));
}

void PreparedStatement::bind(int position, const platform::Value& value)
{
    // Checks int64, then double, then string; any other alternative of the value binds NULL.
    if (const auto* i = std::get_if<std::int64_t>(&value))
        bindInteger(position, *i);
    else if (const auto* d = std::get_if<double>(&value))
        bindFloat(position, *d);
    else if (const auto* s = std::get_if<std::string>(&value))
        bindText(position, *s);
    else
        bindNull(position);
}

int PreparedStatement::step()
{
    int rc;
    // Rows a statement returns are stepped past and dropped; only the final code counts.
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
    }
    sqlite3* db = sqlite3_db_handle(m_statement);
    // Read before the reset, which may change the connection's last failure.
    std::optional<platform::DatabaseError> failure;
    if (rc != SQLITE_DONE)
        failure = platform::engineFailure(db);
    // Reset and clear run on failure too, so the statement stays usable for the next row after an
    // error.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    if (failure)
        throw *failure;
    return sqlite3_changes(db);
}

bool PreparedStatement::inTransaction() const
{
    // Autocommit is off only while an explicit transaction is open.
    return sqlite3_get_autocommit(sqlite3_db_handle(m_statement)) == 0;
}
