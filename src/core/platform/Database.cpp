/*
 * Wraps SQLite for the program. A Connection opens its file lazily on the first handle() call,
 * nests transactions as savepoints and caches prepared queries by SQL text. A Query holds SQL and
 * named parameters, and either runs a statement it keeps from prepare() or compiles its text for
 * each run. open() stores every row for field() to read, scan() streams cells to a callback, and
 * execute() runs statements for their changes. The free helpers copy and verify databases, set
 * engine options and read files without leaving changes behind.
 */
#include "core/platform/Database.h"

#include "core/platform/EngineFailure.h"
#include "core/platform/Errors.h"
#include "core/platform/NumberText.h"
#include "core/platform/Services.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sqlite3.h>
#include <strings.h>
#include <thread>
#include <utility>

namespace platform {

namespace {

std::string lowerText(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

[[noreturn]] void raiseSqlite(sqlite3* db, const std::string& context = {})
{
    throw engineFailure(db, context);
}

// Owns a statement compiled for a single run and finalises it when the run's scope ends.
// Finalising a null statement does nothing, so one that never compiled needs no special case.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// The statement of one run of a select: the query's kept one, reset and unbound, or one compiled into own
// for this run only.
sqlite3_stmt* statementForRun(sqlite3* h, sqlite3_stmt* kept, const std::string& sql, Statement& own)
{
    // A kept statement is reset so the previous run's position is dropped, and its bindings are
    // cleared so no value from an earlier run survives. bindAll then binds every parameter again.
    if (kept) {
        sqlite3_reset(kept);
        sqlite3_clear_bindings(kept);
        return kept;
    }
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), static_cast<int>(sql.size()), &own.stmt, &tail) != SQLITE_OK)
        raiseSqlite(h);
    // Text that is only white space or comments compiles to no statement without an error.
    if (!own.stmt)
        throw DatabaseError("Empty statement");
    return own.stmt;
}

// A kept statement is reset after use, so that it holds no read lock between runs.
struct ResetKept {
    sqlite3_stmt* s;
    ~ResetKept()
    {
        if (s)
            sqlite3_reset(s);
    }
};

} // namespace

Connection::Connection() = default;

Connection::Connection(std::string path) : m_path(std::move(path)) {}

// Errors from close are swallowed so that the destructor never throws.
Connection::~Connection()
{
    try {
        close();
    } catch (...) {
    }
}

void Connection::open()
{
    if (m_db)
        return;
    if (m_path.empty())
        throw DatabaseError("No database file set");
    const WaitCursorScope waitCursor;
    try {
        // Read-only wins over mustExist; only when neither is set is a missing file created.
        const int flags = m_readOnly    ? SQLite::OPEN_READONLY
                          : m_mustExist ? SQLite::OPEN_READWRITE
                                        : (SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        m_db = std::make_unique<SQLite::Database>(m_path, flags);
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(std::string("Unable to open database \"") + m_path +
                                "\": " + engineFailureText(e.what(), e.getExtendedErrorCode()),
                            e.getExtendedErrorCode());
    } catch (const std::exception& e) {
        throw DatabaseError(std::string("Unable to open database \"") + m_path + "\": " + e.what());
    }
    sqlite3* h = m_db->getHandle();
    // The program's statements write text literals in double quotes.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
    sqlite3_busy_timeout(h, m_busyTimeoutMs);
    m_transactionDepth = 0;
    m_logKeepsRemoved = false;
    try {
        if (m_secureDelete)
            useSecureDelete(*this);
        if (m_afterConnect)
            m_afterConnect(*this);
    } catch (...) {
        // When a set-up step fails, the handle is dropped again so the next open starts afresh.
        // The cache goes first because its queries hold statements of this handle.
        dropCache();
        m_db.reset();
        m_transactionDepth = 0;
        throw;
    }
}

void Connection::close()
{
    if (!m_db)
        return;
    dropCache();
    // An open transaction is rolled back explicitly before the handle goes; the result is ignored
    // because closing continues regardless.
    if (!sqlite3_get_autocommit(m_db->getHandle()))
        sqlite3_exec(m_db->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    m_db.reset();
    m_transactionDepth = 0;
    m_logKeepsRemoved = false;
}

void Connection::handOverTo(Connection& other)
{
    if (&other == this)
        return;
    // other's own handle is closed first. This connection's path, open handle and transaction
    // state then move to other, and this one is left unopened. This side's cached queries are
    // dropped because they name this connection.
    other.close();
    dropCache();
    other.m_path = m_path;
    other.m_db = std::move(m_db);
    other.m_transactionDepth = m_transactionDepth;
    other.m_logKeepsRemoved = m_logKeepsRemoved;
    m_transactionDepth = 0;
    m_logKeepsRemoved = false;
}

void Connection::dropCache()
{
    m_cache.clear();
}

Query& Connection::cachedQuery(const std::string& sql)
{
    // Keyed by exact SQL text, so texts that differ only in spacing get separate entries. A new
    // entry is prepared before it is stored, so one that fails to compile is never cached.
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        auto query = std::make_unique<Query>(*this, sql);
        query->prepare();
        it = m_cache.emplace(sql, std::move(query)).first;
    }
    // Parameters are cleared on every fetch so values set by an earlier user cannot leak into this
    // run.
    it->second->clearParams();
    return *it->second;
}

SQLite::Database& Connection::handle()
{
    open();
    return *m_db;
}

// sqlite3_exec runs every statement of the text in order, without parameters; the engine's own
// message is preferred to the handle's.
void Connection::execute(const std::string& sql)
{
    const WaitCursorScope waitCursor;
    sqlite3* h = handle().getHandle();
    char* err = nullptr;
    if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(h);
        sqlite3_free(err);
        const int code = sqlite3_extended_errcode(h);
        throw DatabaseError(engineFailureText(msg, code, sqlite3_system_errno(h)), code);
    }
}

void Connection::startTransaction()
{
    // The savepoint is named by the depth before the increment: the second call makes sp1, the
    // third sp2. The depth rises only after the statement has succeeded.
    if (m_transactionDepth == 0)
        execute("BEGIN");
    else
        execute("SAVEPOINT sp" + std::to_string(m_transactionDepth));
    ++m_transactionDepth;
}

void Connection::commit()
{
    if (m_transactionDepth <= 0)
        throw DatabaseError("No transaction active");
    // Depth 1 commits the outer transaction; depth 2 releases sp1, the savepoint made when the
    // depth went from 1 to 2.
    const int depth = m_transactionDepth - 1;
    try {
        if (depth == 0)
            execute("COMMIT");
        else
            execute("RELEASE sp" + std::to_string(depth));
    } catch (...) {
        // A COMMIT that fails (a lock held too long, a full disk) leaves the transaction open: it is
        // undone here, so that the connection is outside it and the caller's error tells the truth.
        m_transactionDepth = depth + 1;
        try {
            rollback();
        } catch (...) {
            // When even the rollback fails at the outer level, a bare ROLLBACK is tried while the
            // engine still holds a transaction. Either way, this level counts as ended.
            if (depth == 0 && m_db && !sqlite3_get_autocommit(m_db->getHandle()))
                sqlite3_exec(m_db->getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
            m_transactionDepth = depth;
        }
        // The commit's own error is rethrown, not the rollback's.
        throw;
    }
    m_transactionDepth = depth;
}

void Connection::rollback()
{
    // Without a transaction or an open handle nothing is done, so clean-up code may call this
    // unconditionally.
    if (m_transactionDepth <= 0 || !m_db)
        return;
    --m_transactionDepth;
    if (m_transactionDepth == 0) {
        // Checked because the engine may already have ended the transaction, and a ROLLBACK then
        // would fail.
        if (!sqlite3_get_autocommit(m_db->getHandle()))
            execute("ROLLBACK");
    } else if (sqlite3_get_autocommit(m_db->getHandle())) {
        // The engine already ended the whole transaction (an I/O error, a conflict clause that
        // rolls back): no savepoint is left to undo.
        m_transactionDepth = 0;
    } else {
        // ROLLBACK TO undoes the savepoint's work but keeps it open, so RELEASE follows: at depth
        // 3 the rollback works on sp2.
        const std::string sp = "sp" + std::to_string(m_transactionDepth);
        execute("ROLLBACK TO " + sp + "; RELEASE " + sp);
    }
}

bool Connection::tableExists(const std::string& table)
{
    const auto names = tableNames();
    // Compared as lower-cased bytes, so "Orders" matches "orders"; only ASCII letters fold.
    const std::string want = lowerText(table);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return lowerText(n) == want; });
}

std::vector<std::string> Connection::tableNames()
{
    Query q(*this, "select name from sqlite_master where type='table' order by name");
    q.open();
    std::vector<std::string> out;
    for (; !q.eof(); q.next())
        out.push_back(q.field("name").asString());
    return out;
}

std::vector<std::string> Connection::columnNames(const std::string& table)
{
    // The name is bound, not spliced into the SQL; an unknown table yields an empty list.
    Query q(*this, "select name from pragma_table_info(:t)");
    q.param("t", table);
    q.open();
    std::vector<std::string> out;
    for (; !q.eof(); q.next())
        out.push_back(q.field("name").asString());
    return out;
}

// ---- Field ----

std::int64_t textToInteger(const std::string& text)
{
    // Surrounding spaces and tabs are trimmed and one leading '+' is dropped before from_chars,
    // which accepts a '-'. So " +42 " gives 42, while "4.0", an all-blank text and values beyond
    // int64 throw.
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos)
        throw ConversionError("'" + text + "' is not a valid integer value");
    std::string t = text.substr(b, e - b + 1);
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size())
        throw ConversionError("'" + text + "' is not a valid integer value");
    return v;
}

std::int64_t Field::asInteger() const
{
    if (auto i = std::get_if<std::int64_t>(&m_value))
        return *i;
    if (auto d = std::get_if<double>(&m_value)) {
        // The bound keeps the rounded value inside the int64 range of about 9.22e18. llround
        // rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18)
            throw ConversionError("'" + fixedText(*d, 6) + "' is not a valid integer value");
        return static_cast<std::int64_t>(std::llround(*d));
    }
    if (auto s = std::get_if<std::string>(&m_value))
        return textToInteger(*s);
    return 0;
}

double Field::asFloat() const
{
    if (auto i = std::get_if<std::int64_t>(&m_value))
        return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&m_value))
        return *d;
    if (auto s = std::get_if<std::string>(&m_value)) {
        size_t used = 0;
        const auto v = readFloat(*s, &used);
        // readFloat must consume everything except trailing spaces or tabs: "1.5 " passes, "1.5x"
        // throws.
        if (v && s->find_first_not_of(" \t", used) == std::string::npos)
            return *v;
        throw ConversionError("'" + *s + "' is not a valid floating point value");
    }
    return 0.0;
}

std::string Field::asString() const&
{
    if (auto s = std::get_if<std::string>(&m_value))
        return *s;
    if (auto i = std::get_if<std::int64_t>(&m_value))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&m_value))
        return generalText(*d, 15);
    return {};
}

std::string Field::asString() &&
{
    if (auto s = std::get_if<std::string>(&m_value))
        return std::move(*s);
    return std::as_const(*this).asString();
}

DateTime Field::asDateTime() const
{
    if (isNull())
        return DateTime();
    // A double is taken as the DateTime value itself; integers and text go through their text form
    // to parseDbDateTime.
    if (auto d = std::get_if<double>(&m_value))
        return DateTime(*d);
    const std::string s = asString();
    if (s.empty())
        return DateTime();
    return parseDbDateTime(s);
}

// ---- Query ----

void Query::setSql(const std::string& sql)
{
    // Stored rows and the kept statement belong to the old text, so both are dropped.
    close();
    m_prepared.reset();
    m_sql = sql;
}

void Query::addSql(const std::string& line)
{
    close();
    m_prepared.reset();
    if (!m_sql.empty())
        m_sql += "\n";
    m_sql += line;
}

Query& Query::param(const std::string& name, Value value)
{
    // Names are stored lower-cased, so :Id and :id name one parameter; setting a name again
    // replaces its value.
    m_params[lowerText(name)] = std::move(value);
    return *this;
}

const Value* Query::boundParam(const std::string& name) const
{
    const auto found = m_params.find(lowerText(name));
    return found == m_params.end() ? nullptr : &found->second;
}

void Query::bindAll(void* statement) const
{
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt, i);
        // A nameless parameter such as '?' is left unbound, which SQLite treats as NULL.
        if (!raw)
            continue;
        // raw + 1 skips the prefix character (':', '@' or '$') that SQLite keeps in the name.
        const auto it = m_params.find(lowerText(raw + 1));
        int rc = SQLITE_OK;
        // A name that was never set is bound as NULL, the same as an explicit Null.
        if (it == m_params.end() || std::holds_alternative<Null>(it->second))
            rc = sqlite3_bind_null(stmt, i);
        else if (auto iv = std::get_if<std::int64_t>(&it->second))
            rc = sqlite3_bind_int64(stmt, i, *iv);
        else if (auto dv = std::get_if<double>(&it->second))
            rc = sqlite3_bind_double(stmt, i, *dv);
        else if (auto sv = std::get_if<std::string>(&it->second))
            // Not copied: the text stays in the query's parameters, and every run binds them afresh
            // before its first step.
            rc = sqlite3_bind_text(stmt, i, sv->data(), static_cast<int>(sv->size()), SQLITE_STATIC);
        if (rc != SQLITE_OK)
            raiseSqlite(sqlite3_db_handle(stmt));
    }
}

void Query::prepare()
{
    close();
    sqlite3* h = m_con->handle().getHandle();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(h, m_sql.c_str(), static_cast<int>(m_sql.size()), &stmt, &tail) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raiseSqlite(h);
    }
    if (!stmt)
        throw DatabaseError("Empty statement");
    // Owned with sqlite3_finalize as deleter, so the statement is finalised when the last holder
    // lets go.
    m_prepared.reset(stmt, [](sqlite3_stmt* s) { sqlite3_finalize(s); });
    // A kept statement runs alone: a second one after it would be skipped without a word.
    const char* end = m_sql.c_str() + m_sql.size();
    // Only white space and ';' may follow: "select 1;" is kept, while "select 1; select 2" throws
    // and leaves no kept statement.
    for (const char* p = tail; p && p < end; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') {
            m_prepared.reset();
            throw DatabaseError("Only one statement can be prepared: " + m_sql);
        }
}

// Shared by open and scan: earlier results are cleared, the column names are recorded, and every
// row is handed to cell column by column, in order.
template <typename Cell> void Query::run(Cell&& cell)
{
    const WaitCursorScope waitCursor;
    close();
    sqlite3* h = m_con->handle().getHandle();
    Statement own;
    sqlite3_stmt* stmt = statementForRun(h, m_prepared.get(), m_sql, own);
    // Declared after the statement is chosen, so a kept statement is reset on every exit,
    // including a throw from bindAll or from cell.
    const ResetKept resetKept{m_prepared.get()};
    bindAll(stmt);
    const int cols = sqlite3_column_count(stmt);
    for (int c = 0; c < cols; ++c)
        m_columns.emplace_back(sqlite3_column_name(stmt, c));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            CellView view;
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                view.kind = CellView::Kind::Integer;
                view.integer = sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                view.kind = CellView::Kind::Float;
                view.real = sqlite3_column_double(stmt, c);
                break;
            case SQLITE_NULL:
                break;
            default: {
                // Text and blobs both arrive here and are read as raw bytes, so embedded zero
                // bytes survive. The view points into the engine's memory and holds only until the
                // next step, so a callback that keeps text must copy it, as open does.
                const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                view.kind = CellView::Kind::Text;
                view.text = std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
            }
            }
            cell(static_cast<size_t>(c), view);
        }
    }
    // Rows delivered before an error stay delivered, so cell may already have seen part of the
    // result.
    if (rc != SQLITE_DONE)
        raiseSqlite(h);
}

void Query::open()
{
    try {
        run([this](size_t column, const CellView& v) {
            // Column 0 opens a new row, so a result with no columns stores no rows.
            if (column == 0) {
                m_rows.emplace_back();
                m_rows.back().reserve(m_columns.size());
            }
            std::vector<Value>& row = m_rows.back();
            switch (v.kind) {
            case CellView::Kind::Integer:
                row.emplace_back(v.integer);
                break;
            case CellView::Kind::Float:
                row.emplace_back(v.real);
                break;
            case CellView::Kind::Null:
                row.emplace_back(Null{});
                break;
            case CellView::Kind::Text:
                row.emplace_back(std::string(v.text));
                break;
            }
        });
    } catch (...) {
        // On failure no partial rows remain and m_active stays false.
        m_rows.clear();
        throw;
    }
    m_row = 0;
    m_active = true;
}

void Query::scan(const std::function<void(size_t column, const CellView& value)>& cell)
{
    // Streams without storing: afterwards m_rows stays empty and m_active false.
    run(cell);
}

void Query::close()
{
    m_active = false;
    m_rows.clear();
    m_columns.clear();
    m_row = 0;
}

int Query::execute()
{
    const WaitCursorScope waitCursor;
    if (m_beforeExecute)
        m_beforeExecute(*this);
    close();
    sqlite3* h = m_con->handle().getHandle();
    // A kept statement runs once. Any rows it returns are stepped through and dropped, and the
    // engine's count for the most recent insert, update or delete is returned.
    if (sqlite3_stmt* kept = m_prepared.get()) {
        // Kept statements are only reset and bound again.
        Statement none;
        // Called only to reset and unbind the kept statement; none is never filled.
        statementForRun(h, kept, m_sql, none);
        const ResetKept reset{kept};
        bindAll(kept);
        int rc;
        while ((rc = sqlite3_step(kept)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            raiseSqlite(h);
        return sqlite3_changes(h);
    }
    const char* sql = m_sql.c_str();
    const char* end = sql + m_sql.size();
    int changed = 0;
    bool any = false;
    // Without a kept statement, each statement of the text is compiled and run in turn, each bound
    // to the same parameters. Their change counts add up, so updates of 2 and 3 rows return 5.
    while (sql < end) {
        Statement st;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(h, sql, static_cast<int>(end - sql), &st.stmt, &tail) != SQLITE_OK)
            raiseSqlite(h);
        sql = tail;
        // Comments or white space between statements compile to nothing and are skipped; text that
        // holds nothing else throws.
        if (!st.stmt)
            continue;
        any = true;
        bindAll(st.stmt);
        int rc;
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            raiseSqlite(h);
        changed += sqlite3_changes(h);
    }
    if (!any)
        throw DatabaseError("Empty statement");
    return changed;
}

int Query::columnIndex(const std::string& name) const
{
    // Case-insensitive; the size test skips most names cheaply, and with duplicate column names
    // the first one wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].size() == name.size() && strcasecmp(m_columns[i].c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

Field Query::field(const std::string& name) const
{
    const int idx = columnIndex(name);
    if (idx < 0)
        throw DatabaseError("Field '" + name + "' not found");
    if (eof())
        throw DatabaseError("No current record for field '" + name + "'");
    return Field(m_rows[m_row][static_cast<size_t>(idx)]);
}

// ---- helpers ----

void backupDatabase(const std::string& sourcePath, const std::string& destinationPath, int busyTimeoutMs)
{
    copyDatabase(sourcePath, destinationPath, "Backup", busyTimeoutMs);
}

void copyDatabase(const std::string& sourcePath, const std::string& destinationPath, const std::string& what,
                  int busyTimeoutMs)
{
    const WaitCursorScope waitCursor;
    // Source and copy may be profile databases, whose connections all erase what they remove.
    Connection source(sourcePath);
    // The source is opened read-only, so the copy cannot change it.
    source.setReadOnly(true);
    source.setBusyTimeout(busyTimeoutMs);
    source.setSecureDelete(true);
    source.open();
    {
        Connection destination(destinationPath);
        destination.setBusyTimeout(busyTimeoutMs);
        destination.setSecureDelete(true);
        destination.open();
        sqlite3* to = destination.handle().getHandle();
        std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
            sqlite3_backup_init(to, "main", source.handle().getHandle(), "main"), sqlite3_backup_finish);
        // A null result means initialisation failed; the reason is then on the destination handle.
        if (!backup)
            raiseSqlite(to, what);
        // A writer on the source holds it for a moment: the copy waits for it as long as any other
        // statement would, and then fails instead of leaving an unfinished copy behind.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
        int rc;
        // A step of -1 copies all remaining pages at once. Busy or locked answers are retried
        // every 20 ms until the deadline, so 5000 ms allows about 250 tries; any other result
        // throws.
        while ((rc = sqlite3_backup_step(backup.get(), -1)) != SQLITE_DONE) {
            const bool busy = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
            if (!busy || std::chrono::steady_clock::now() >= deadline)
                throw DatabaseError(
                    what + ": " + engineFailureText(sqlite3_errstr(rc), rc, sqlite3_system_errno(to)), rc);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Released from the owner before finishing, so sqlite3_backup_finish runs only once and
        // its result is checked.
        rc = sqlite3_backup_finish(backup.release());
        if (rc != SQLITE_OK)
            raiseSqlite(to, what);
    }
    // Only a copy that reads back as a sound database counts. Its first page came from the source and
    // says so when the source writes ahead: the copy is first turned back into a single file.
    Connection copy(destinationPath);
    copy.setBusyTimeout(busyTimeoutMs);
    copy.setSecureDelete(true);
    copy.execute("PRAGMA journal_mode = DELETE");
    if (quickCheck(copy) != "ok")
        throw DatabaseError(what + ": the copy is not a sound database");
}

void useWriteAheadLog(Connection& con)
{
    // SQLite answers with the mode it kept when it cannot switch (a file system without shared memory,
    // a read-only file); that is no error.
    Query mode(con, "PRAGMA journal_mode = WAL");
    mode.open();
}

void useSecureDelete(Connection& con)
{
    // An engine that does not know the setting, or an authoriser that keeps it from the program, answers
    // without the new value.
    std::string cause = "the setting did not take";
    int code = -1;
    try {
        Query setting(con, "PRAGMA secure_delete = 1");
        setting.open();
        if (!setting.eof() && setting.field("secure_delete").asInteger() == 1)
            return;
    } catch (const DatabaseError& e) {
        cause = e.what();
        code = e.resultCode();
    }
    throw DatabaseError(
        "SQLite cannot overwrite removed data with zeros in \"" + con.database() + "\": " + cause, code);
}

bool truncateWriteAheadLog(Connection& con)
{
    std::string cause;
    try {
        Query checkpoint(con, "PRAGMA wal_checkpoint(TRUNCATE)");
        checkpoint.open();
        // The engine answers "busy" when a reader or a writer on another connection still held the log
        // after the wait; its other columns then count what was left.
        if (checkpoint.field("busy").asInteger() == 0) {
            // Clears the connection's note that its log may still hold removed data.
            con.setLogKeepsRemoved(false);
            return true;
        }
        cause = "another connection still reads an older state or writes";
    } catch (const std::exception& e) {
        cause = e.what();
    }
    // A failure is logged, not thrown: the caller learns of it from the false result and from the
    // connection's flag.
    debugLog().write("The write-ahead log of " + con.database() + " was not emptied: " + cause);
    con.setLogKeepsRemoved(true);
    return false;
}

std::error_code removeDatabaseFiles(const std::string& path)
{
    std::error_code ec;
    // Removing a file that does not exist is no error; only a real failure leaves ec set.
    std::filesystem::remove(path, ec);
    // What lies beside a file that stays belongs to it.
    if (ec)
        return ec;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        // Side files are removed best-effort, and their failures are not reported.
        std::filesystem::remove(path + suffix, ignored);
    }
    return ec;
}

namespace {

// A path as the file part of an SQLite URI: the characters that end or escape that part are encoded.
std::string uriPath(const std::string& path)
{
    std::string out;
    for (const char c : path) {
        // For example, "a?b" becomes "a%3Fb"; every other byte passes unchanged.
        if (c == '%' || c == '?' || c == '#') {
            static const char* const hex = "0123456789ABCDEF";
            out += '%';
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

bool fileBeside(const std::string& path, const char* suffix)
{
    std::error_code ec;
    // An error while checking counts as present, so the caller takes the more careful path.
    return std::filesystem::exists(path + suffix, ec) || ec;
}

// A connection of the engine's own for a check, closed when it goes.
using RawConnection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

RawConnection openForCheck(const std::string& path, const std::string& uri, int flags)
{
    sqlite3* raw = nullptr;
    // The handle is owned before the result is tested, so even a failed open is closed.
    const int opened = sqlite3_open_v2(uri.c_str(), &raw, flags | SQLITE_OPEN_URI, nullptr);
    RawConnection db(raw, sqlite3_close);
    if (opened != SQLITE_OK)
        raiseSqlite(db.get(), "Unable to open database \"" + path + "\"");
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // Neither a check nor a refusal after it copies a log into the file when the connection closes.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

// The first column of every row of a statement, as text.
std::vector<std::string> firstColumn(sqlite3* db, const std::string& path, const char* sql)
{
    Statement statement;
    if (sqlite3_prepare_v2(db, sql, -1, &statement.stmt, nullptr) != SQLITE_OK)
        raiseSqlite(db, path);
    std::vector<std::string> out;
    int rc;
    while ((rc = sqlite3_step(statement.stmt)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement.stmt, 0);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    if (rc != SQLITE_DONE)
        raiseSqlite(db, path);
    return out;
}

DatabaseFileReading readOpened(sqlite3* db, const std::string& path)
{
    DatabaseFileReading reading;
    reading.tables = firstColumn(db, path, "select name from sqlite_master where type = 'table'");
    const std::vector<std::string> check = firstColumn(db, path, "PRAGMA quick_check");
    // quick_check answers "ok" in a single row for a sound file; only the first row is kept.
    reading.quickCheck = check.empty() ? std::string() : check.front();
    return reading;
}

// Removes, once the check's connections have closed, a log or an index that they made beside the file.
class MadeBeside {
public:
    explicit MadeBeside(std::string path) : m_path(std::move(path))
    {
        // Records which of -wal and -shm already existed, so the destructor removes only files
        // that appeared afterwards.
        for (size_t i = 0; i < std::size(kMade); ++i)
            m_before[i] = fileBeside(m_path, kMade[i]);
    }
    ~MadeBeside()
    {
        for (size_t i = 0; i < std::size(kMade); ++i)
            if (!m_before[i]) {
                std::error_code ignored;
                std::filesystem::remove(m_path + kMade[i], ignored);
            }
    }
    MadeBeside(const MadeBeside&) = delete;
    MadeBeside& operator=(const MadeBeside&) = delete;

private:
    static constexpr const char* kMade[] = {"-wal", "-shm"};
    std::string m_path;
    bool m_before[std::size(kMade)] = {};
};

} // namespace

DatabaseFileReading readDatabaseFile(const std::string& path)
{
    const WaitCursorScope waitCursor;
    // Encoded because the path becomes the file part of a URI that later gets query options.
    const std::string file = "file:" + uriPath(path);
    // Without a log or a journal beside it the file is read as it lies: a reader in its own journal mode
    // would make a log and its index.
    if (!fileBeside(path, "-wal") && !fileBeside(path, "-journal"))
        return readOpened(openForCheck(path, file + "?mode=ro&immutable=1", SQLITE_OPEN_READONLY).get(),
                          path);
    // Constructed before any connection of the check, so its destructor runs after they have all
    // closed.
    const MadeBeside made(path);
    try {
        return readOpened(openForCheck(path, file + "?mode=ro", SQLITE_OPEN_READONLY).get(), path);
    } catch (const DatabaseError& e) {
        // Only a journal that needs rolling back leads on; any other error propagates.
        if (e.resultCode() != SQLITE_READONLY_ROLLBACK)
            throw;
    }
    // A journal that a killed writer left: SQLite rolls it back on the first read of a connection that
    // may write, which then reads nothing more. What the file then holds is read as above.
    {
        const RawConnection writer = openForCheck(path, file + "?mode=rw", SQLITE_OPEN_READWRITE);
        // The result is ignored: the statement exists only to make the engine read, and so roll
        // back, the journal.
        sqlite3_exec(writer.get(), "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    return readOpened(openForCheck(path, file + "?mode=ro", SQLITE_OPEN_READONLY).get(), path);
}

std::string quickCheck(Connection& con)
{
    const std::vector<std::string> check =
        firstColumn(con.handle().getHandle(), con.database(), "PRAGMA quick_check");
    return check.empty() ? std::string() : check.front();
}

void leaveFilesAsTheyAreOnClose(Connection& con)
{
    // Tested first because handle() would otherwise open the connection just to change this
    // setting.
    if (con.connected())
        sqlite3_db_config(con.handle().getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void runScript(const std::string& databasePath, const std::string& sql)
{
    Connection con(databasePath);
    con.open();
    // The connection closes when it leaves scope, and close rolls back any transaction the script
    // left open.
    con.execute(sql);
}

std::string quoteIdentifier(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        // Embedded quotes are doubled: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace platform
