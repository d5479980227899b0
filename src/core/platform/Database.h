#pragma once
// The program's database layer over SQLiteCpp: a connection that can be pointed at a file and
// (re)opened with an after-connect hook, queries with ":name" parameters whose rows are read into
// memory on open, fields read by name (null reads as 0 or empty text), transactions and the
// online backup.
#include "core/platform/DateTime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>
#include <vector>

namespace SQLite {
class Database;
}
struct sqlite3_stmt;

namespace platform {

class Query;

struct Null {
    bool operator==(const Null&) const = default;
};
// A value read from or bound to a statement.
using Value = std::variant<Null, std::int64_t, double, std::string>;

// How long a statement waits for a lock that another connection holds before it fails.
constexpr int kBusyTimeoutMs = 5000;

class Connection {
public:
    using AfterConnect = std::function<void(Connection&)>;

    Connection();
    explicit Connection(std::string path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setDatabase(const std::string& path) { m_path = path; }
    const std::string& database() const { return m_path; }
    // Opens read-only; a missing file is then an error instead of a new empty database.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Opens only a file that exists: a missing file is an error instead of a new empty database.
    void setMustExist(bool mustExist) { m_mustExist = mustExist; }
    void setAfterConnect(AfterConnect hook) { m_afterConnect = std::move(hook); }
    // How long a statement waits for another connection's lock; applies from the next open.
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // Whether every open switches on SQLite's secure delete (see useSecureDelete) before the
    // after-connect hook; applies from the next open.
    void setSecureDelete(bool secureDelete) { m_secureDelete = secureDelete; }

    // Opens the database (a missing file is created empty unless read-only or it must exist), switches on
    // secure delete when asked, then runs the after-connect hook. When either raises, the connection is
    // closed again and the error passes on.
    void open();
    void close();
    bool connected() const { return m_db != nullptr; }
    // Hands the open database (its file, its handle and the state of its transactions) to another
    // connection, whose own database is closed first; this one is closed afterwards, without anything
    // being written or the database being closed. The statements that cachedQuery keeps are finalised.
    // Without an open database the other connection is only closed and takes the file name.
    void handOverTo(Connection& other);

    // Runs one or more statements without parameters or results.
    void execute(const std::string& sql);

    // BEGIN, or a savepoint inside an open transaction.
    void startTransaction();
    // COMMIT (or RELEASE of the innermost savepoint). When it fails, that level is rolled back before
    // the error is raised: the connection never stays inside a transaction that its caller believes
    // ended.
    void commit();
    void rollback();
    bool inTransaction() const { return m_transactionDepth > 0; }

    // Whether the write-ahead log may still hold pages as they were before a removal: the last attempt
    // to empty it (truncateWriteAheadLog) failed, or a removal was noted while a transaction kept it from
    // being tried. Cleared when the log is emptied and whenever the connection opens or closes.
    bool logKeepsRemoved() const { return m_logKeepsRemoved; }
    void setLogKeepsRemoved(bool keeps) { m_logKeepsRemoved = keeps; }
    // Open transactions and savepoints: 0 outside any transaction.
    int transactionDepth() const { return m_transactionDepth; }

    // A query of this connection for a statement that runs again and again (the per-row statements of a
    // download, an upload or a commit): compiled on first use and kept, keyed by its text, until the
    // connection closes. Its parameters are cleared on each call. The reference stays valid until then.
    Query& cachedQuery(const std::string& sql);

    bool tableExists(const std::string& table);
    std::vector<std::string> tableNames();
    std::vector<std::string> columnNames(const std::string& table);

    SQLite::Database& handle(); // opens on demand

private:
    std::string m_path;
    bool m_readOnly = false;
    bool m_mustExist = false;
    int m_busyTimeoutMs = kBusyTimeoutMs;
    bool m_secureDelete = false;
    AfterConnect m_afterConnect;
    // Finalises the cached statements; they must go before the database handle.
    void dropCache();

    std::unique_ptr<SQLite::Database> m_db;
    int m_transactionDepth = 0;
    bool m_logKeepsRemoved = false;
    std::unordered_map<std::string, std::unique_ptr<Query>> m_cache;
};

// Begins a transaction (a savepoint inside another one) and rolls it back on destruction unless it
// was committed. A commit that fails has already undone its level (see Connection::commit), so the
// destructor then leaves the enclosing levels alone.
class Transaction {
public:
    explicit Transaction(Connection& con) : m_con(con), m_level(con.transactionDepth())
    {
        m_con.startTransaction();
    }
    ~Transaction()
    {
        if (!m_done && m_con.transactionDepth() > m_level) {
            try {
                m_con.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_con.commit();
        m_done = true;
    }
    void rollback()
    {
        m_done = true;
        if (m_con.transactionDepth() > m_level)
            m_con.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_con;
    int m_level; // the depth outside this transaction
    bool m_done = false;
};

// A whole number written as text (blanks around it and a leading "+" allowed); anything else, also empty
// text, raises ConversionError "'<text>' is not a valid integer value".
std::int64_t textToInteger(const std::string& text);

// One value read as the program's types. The field holds its own copy of the value, so it stays valid
// after the query moves on or closes, and may be made from a temporary.
class Field {
public:
    explicit Field(Value value) : m_value(std::move(value)) {}
    bool isNull() const { return std::holds_alternative<Null>(m_value); }
    // Null reads as 0 or empty text. Text that is no number raises ConversionError.
    std::int64_t asInteger() const;
    double asFloat() const;
    bool asBoolean() const { return asInteger() != 0; }
    std::string asString() const&;
    // A field that is about to go hands its text over instead of copying it.
    std::string asString() &&;
    // Reads a stored date text; null or empty text gives day 0.
    DateTime asDateTime() const;
    const Value& value() const& { return m_value; }
    // A field made for one expression hands its value over instead of a reference into itself.
    Value value() && { return std::move(m_value); }

private:
    Value m_value;
};

class Query {
public:
    explicit Query(Connection& con, std::string sql = {}) : m_con(&con), m_sql(std::move(sql)) {}

    void setSql(const std::string& sql);
    const std::string& sql() const { return m_sql; }
    void addSql(const std::string& line);
    Connection& connection() const { return *m_con; }

    // Parameters by name, without the colon.
    Query& param(const std::string& name, Value value);
    Query& param(const std::string& name, int value) { return param(name, Value(std::int64_t(value))); }
    Query& param(const std::string& name, long value) { return param(name, Value(std::int64_t(value))); }
    Query& param(const std::string& name, long long value) { return param(name, Value(std::int64_t(value))); }
    Query& param(const std::string& name, const char* value)
    {
        return param(name, Value(std::string(value)));
    }
    Query& param(const std::string& name, const std::string& value) { return param(name, Value(value)); }
    Query& param(const std::string& name, double value) { return param(name, Value(value)); }
    Query& param(const std::string& name, bool value)
    {
        return param(name, Value(std::int64_t(value ? 1 : 0)));
    }
    // Date-time parameters are stored as "yyyy-mm-dd hh:nn:ss".
    Query& param(const std::string& name, const DateTime& value)
    {
        return param(name, Value(value.toDbText()));
    }
    void clearParams() { m_params.clear(); }
    // The value bound to the named parameter (without the colon), or nullptr.
    const Value* boundParam(const std::string& name) const;

    // A check that runs at the start of every execute(): what it raises stops the write before the engine
    // sees it. It may run statements of its own on the connection.
    using Check = std::function<void(const Query&)>;
    void setBeforeExecute(Check check) { m_beforeExecute = std::move(check); }

    // Compiles the statement once and keeps it, so that later opens and executes with other parameter
    // values skip the compilation. The SQL must hold one statement. The query must be freed or its SQL
    // changed before its connection closes.
    void prepare();
    bool prepared() const { return m_prepared != nullptr; }
    // Runs a select and reads all its rows; positions on the first row.
    void open();
    // One value of a row as the engine holds it while the row is current: text and blobs are views into
    // the engine's memory, valid only during the call that receives them.
    struct CellView {
        enum class Kind { Null, Integer, Float, Text } kind = Kind::Null;
        std::int64_t integer = 0;
        double real = 0;
        std::string_view text;
    };
    // Runs a select and hands every value to cell, row by row, column by column, without keeping the rows
    // (for large reads written straight into something else). The query holds no rows afterwards.
    void scan(const std::function<void(size_t column, const CellView& value)>& cell);
    void close();
    bool active() const { return m_active; }
    // Runs a write statement; returns the number of changed rows.
    int execute();

    bool eof() const { return !m_active || m_row >= m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    void first() { m_row = 0; }
    void next()
    {
        if (m_row < m_rows.size())
            ++m_row;
    }
    size_t recordCount() const { return m_rows.size(); }
    size_t recNo() const { return m_row; }
    void moveTo(size_t row) { m_row = row; }

    bool hasField(const std::string& name) const { return columnIndex(name) >= 0; }
    // The named column of the current row; raises DatabaseError for an unknown column or no row.
    Field field(const std::string& name) const;
    Field fieldByName(const std::string& name) const { return field(name); }
    // The column names of the last open or scan.
    const std::vector<std::string>& columns() const { return m_columns; }
    const Value& value(size_t row, size_t column) const { return m_rows[row][column]; }

private:
    int columnIndex(const std::string& name) const;
    // Runs the select and hands each value of each row to cell(column, CellView); open and scan share it.
    template <typename Cell> void run(Cell&& cell);
    void bindAll(void* statement) const;

    Connection* m_con;
    std::string m_sql;
    std::map<std::string, Value> m_params;
    Check m_beforeExecute;
    std::shared_ptr<sqlite3_stmt> m_prepared;
    std::vector<std::string> m_columns;
    std::vector<std::vector<Value>> m_rows;
    size_t m_row = 0;
    bool m_active = false;
};

// Copies the whole "main" database of one file into another through SQLite's online backup.
// The source is opened read-only: a missing source is an error. A source that another connection
// keeps locked is waited for up to busyTimeoutMs; the copy then fails. It succeeds only when every
// page was copied and the copy reads back as a sound database; after a failure the destination may
// hold an unfinished copy, which the caller removes. The copy is always one file with a rollback
// journal, also of a source in write-ahead logging, so that it can be sent or copied on its own. Its
// errors begin with what the copy is for ("Backup: database or disk is full").
void copyDatabase(const std::string& sourcePath, const std::string& destinationPath, const std::string& what,
                  int busyTimeoutMs = kBusyTimeoutMs);
// copyDatabase of a backup: its errors begin with "Backup".
void backupDatabase(const std::string& sourcePath, const std::string& destinationPath,
                    int busyTimeoutMs = kBusyTimeoutMs);
// Puts the database into write-ahead logging: a commit then waits for one write of the log instead of
// a journal and the file, and a reader on another connection never holds up a writer. The setting stays
// with the file. Where the file system cannot share the log's index the database keeps its rollback
// journal; nothing else changes then.
void useWriteAheadLog(Connection& con);
// Has SQLite overwrite with zeros what a delete or an update removes from the connection's databases
// (PRAGMA secure_delete = 1), whatever the build of SQLite does by default, so that a removed row
// leaves no readable bytes in the file or in its log. Raises DatabaseError when the engine did not take
// the setting.
void useSecureDelete(Connection& con);
// Copies the write-ahead log into the database file and cuts the log file to nothing, so that no earlier
// state of a page is left in it: neither what a secure delete has since overwritten with zeros nor what
// an undone transaction spilled into it. Waits up to the busy time-out for other connections that still
// read an older state of the database or write. When the log could not be emptied (such a connection
// stayed, a transaction of this connection is open, an error), the log keeps its pages: that is written
// to the debug log with the cause, the connection keeps it in mind (logKeepsRemoved), and the result is
// false. A database that does not write ahead gives true.
bool truncateWriteAheadLog(Connection& con);
// Removes a database file together with the files SQLite keeps beside it (rollback journal,
// write-ahead log and its index), which would otherwise stay in the Data folder for good. Gives the
// error of removing the database file itself, and then leaves the files beside it alone.
std::error_code removeDatabaseFiles(const std::string& path);
// What a check reads of a database file (readDatabaseFile).
struct DatabaseFileReading {
    std::vector<std::string> tables;
    // The first line of SQLite's quick_check of every page: "ok" when the file is sound.
    std::string quickCheck;
};
// Reads the names of the tables of a database file and checks every page of it (quick_check) on a
// connection of its own, as SQLite itself judges the file, making no file and writing nothing into it of
// its own. Without a write-ahead log or a journal beside it the file is read as it lies, so that its own
// journal mode makes nothing beside it. With one, SQLite's own recovery comes first: the pages in the log
// are read instead of those in the file, and a journal that a killed writer left (which only a connection
// that may write rolls back) is rolled back, as any open of the file would, before the file is read. A
// log or an index that the reading made beside the file is removed again. Raises DatabaseError with the
// engine's result code when the file cannot be read (SQLITE_NOTADB for a file that is no database,
// SQLITE_CORRUPT for a damaged one).
DatabaseFileReading readDatabaseFile(const std::string& path);
// The first line of SQLite's quick_check of the connection's database: "ok" when every page is sound.
// Raises DatabaseError when the engine cannot even read the pages it checks.
std::string quickCheck(Connection& con);
// Has the connection leave its files as they are when it closes: as the last connection to a database
// that writes ahead it would otherwise copy the log into the file and remove the log. For a connection
// that found its database unusable before it wrote anything.
void leaveFilesAsTheyAreOnClose(Connection& con);
// Runs an SQL script (statements separated by semicolons) in a new or existing database file.
void runScript(const std::string& databasePath, const std::string& sql);
// Quotes an identifier for SQL text.
std::string quoteIdentifier(const std::string& name);

} // namespace platform
