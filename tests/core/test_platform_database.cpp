/*
 * Checks the database layer over SQLite. A Connection opens a file, runs statements and
 * transactions, and keeps cached queries and an after-connect hook. A Query binds named parameters
 * and reads rows as Fields that convert text, numbers, dates and nulls, or hands cells to a scan
 * without keeping rows. Most tests share a fixture database of three rows in a temporary
 * directory, one of them all nulls. Others cover prepared statements and locks between
 * connections, backups, emptying the write-ahead log, secure delete and the engine result codes
 * that errors carry.
 */
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "support/FakeServices.h"
#include "support/GlobalScope.h"
#include "support/Remnants.h"

#include <SQLiteCpp/Database.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <strings.h>
#include <thread>

using namespace platform;
using testing_support::TempDir;

namespace {
// dir is declared before con, so the path exists when con is built and con is destroyed before the
// directory. Row 2 is all nulls; row 3 has the text '42', amount 2 and an empty date.
struct DatabaseLayer : ::testing::Test {
    TempDir dir;
    Connection con{dir.file("t.sqlite3")};
    void SetUp() override
    {
        con.execute("create table t (id integer primary key, name text, amount real, d text)");
        con.execute("insert into t values (1, 'een', 1.5, '2019-05-17 14:30:00'), (2, NULL, NULL, NULL),"
                    " (3, '42', 2, '')");
    }
};
} // namespace

// Parameter and column names match regardless of case. Nulls read as empty text, 0 and a date
// value of 0.0, while isNull still tells them apart. Reading a field past the last row raises
// DatabaseError.
TEST_F(DatabaseLayer, ReadsRowsWithNamedParametersAndNullsAsZeroOrEmpty)
{
    Query q(con, "select * from t where id >= :from order by id");
    q.param("FROM", 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 3u);
    EXPECT_EQ(q.field("name").asString(), "een");
    EXPECT_DOUBLE_EQ(q.field("AMOUNT").asFloat(), 1.5);
    EXPECT_EQ(q.field("d").asDateTime(), DateTime::fromParts({2019, 5, 17, 14, 30, 0, 0}));
    q.next();
    EXPECT_TRUE(q.field("name").isNull());
    EXPECT_EQ(q.field("name").asString(), "");
    EXPECT_EQ(q.field("amount").asInteger(), 0);
    EXPECT_EQ(q.field("d").asDateTime().value(), 0.0);
    q.next();
    EXPECT_EQ(q.field("name").asInteger(), 42);
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.field("name"), DatabaseError);
}

// Text that is no number raises ConversionError, whereas an unknown column raises DatabaseError.
TEST_F(DatabaseLayer, TextThatIsNoNumberRaisesConversionError)
{
    Query q(con, "select name from t where id = 1");
    q.open();
    EXPECT_THROW(q.field("name").asInteger(), ConversionError);
    EXPECT_THROW(q.field("name").asFloat(), ConversionError);
    EXPECT_THROW(q.field("nosuchcolumn"), DatabaseError);
}

TEST_F(DatabaseLayer, NumbersReadAndWriteTheirCLocaleTextsUnderEveryLocale)
{
    // Row 4 stores '21.5' as text and a date text with blanks around it. Row 5 stores '21,5' and
    // 1e19, a real beyond the range of a 64-bit integer.
    con.execute("insert into t values (4, '21.5', 21.5, ' 21.5 '), (5, '21,5', 1e19, '')");
    for (const char* locale : testing_support::kCommaLocales) {
        SCOPED_TRACE(locale);
        const testing_support::LocaleScope scope(locale);
        if (!scope.installed())
            return testing_support::missingLocale(locale);
        Query q(con, "select * from t where id >= 4 order by id");
        q.open();
        EXPECT_EQ(q.field("name").asFloat(), 21.5);
        EXPECT_EQ(q.field("d").asFloat(), 21.5);
        EXPECT_EQ(q.field("amount").asString(), "21.5");
        q.next();
        // Stored text takes a point, as under the C locale.
        EXPECT_THROW(q.field("name").asFloat(), ConversionError);
        try {
            q.field("amount").asInteger();
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            // The refused value is shown as fixed text with six decimals, the same under every
            // locale.
            EXPECT_STREQ(e.what(), "'10000000000000000000.000000' is not a valid integer value");
        }
    }
}

// A field is kept in a variable and read later: after the query that gave it has closed, and when it
// was made from a value that was a temporary.
TEST_F(DatabaseLayer, AFieldOutlivesItsQueryAndTheTemporaryItWasMadeFrom)
{
    // The Field taken from the query can still be read after close and after the query leaves
    // scope. The second case builds a Field from a temporary Value and converts its blank-led text
    // to -17.
    std::optional<Field> kept;
    {
        Query q(con, "select name || ' and a text longer than a short one' as n from t where id = 1");
        q.open();
        kept.emplace(q.field("n"));
        q.close();
    }
    EXPECT_EQ(kept->asString(), "een and a text longer than a short one");

    const Field fromTemporary(Value(std::string("  -17")));
    EXPECT_EQ(fromTemporary.asInteger(), -17);
}

// The query compares against double-quoted texts, and the count of 1 shows they are taken as
// literals.
TEST_F(DatabaseLayer, DoubleQuotedTextLiteralsAreAccepted)
{
    Query q(con, "select count(*) n from sqlite_master where type=\"table\" and name=\"t\"");
    q.open();
    EXPECT_EQ(q.field("n").asInteger(), 1);
}

// A Transaction that leaves scope without commit rolls back, so all three rows remain. The
// committed delete leaves two, and execute returns the number of changed rows.
TEST_F(DatabaseLayer, TransactionRollsBackUnlessCommitted)
{
    {
        Transaction tx(con);
        con.execute("delete from t");
    }
    Query q(con, "select count(*) n from t");
    q.open();
    EXPECT_EQ(q.field("n").asInteger(), 3);
    {
        Transaction tx(con);
        Query del(con, "delete from t where id=:id");
        del.param("id", 1);
        EXPECT_EQ(del.execute(), 1);
        tx.commit();
    }
    q.open();
    EXPECT_EQ(q.field("n").asInteger(), 2);
}

// The hook's exception reaches the caller, and the connection is left closed, not half open.
TEST_F(DatabaseLayer, AfterConnectFailureLeavesConnectionClosed)
{
    Connection other(dir.file("t.sqlite3"));
    other.setAfterConnect([](Connection&) { throw Error("check failed"); });
    EXPECT_THROW(other.open(), Error);
    EXPECT_FALSE(other.connected());
}

// Neither the failing read-only open nor the failed backup creates the missing file, which the
// second read-only open shows by failing again.
TEST_F(DatabaseLayer, ReadOnlyOpenOfMissingFileFailsAndCreatesNothing)
{
    Connection missing(dir.file("missing.sqlite3"));
    missing.setReadOnly(true);
    EXPECT_THROW(missing.open(), DatabaseError);
    EXPECT_THROW(backupDatabase(dir.file("missing.sqlite3"), dir.file("copy.sqlite3")), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("copy.sqlite3"))); // no empty copy either
    Connection check(dir.file("missing.sqlite3"));
    check.setReadOnly(true);
    EXPECT_THROW(check.open(), DatabaseError);
}

// The copy connection is never opened explicitly; the query opens it.
TEST_F(DatabaseLayer, BackupCopiesWholeDatabase)
{
    con.close();
    backupDatabase(dir.file("t.sqlite3"), dir.file("copy.sqlite3"));
    Connection copy(dir.file("copy.sqlite3"));
    Query q(copy, "select count(*) n from t");
    q.open();
    EXPECT_EQ(q.field("n").asInteger(), 3);
}

// tableExists ignores case, and columnNames keeps the declaration order. quoteIdentifier wraps a
// name in double quotes and doubles any inside, so a"b becomes "a""b".
TEST_F(DatabaseLayer, SchemaNamesAndQuoting)
{
    EXPECT_TRUE(con.tableExists("T"));
    EXPECT_FALSE(con.tableExists("u"));
    EXPECT_EQ(con.columnNames("t"), (std::vector<std::string>{"id", "name", "amount", "d"}));
    EXPECT_EQ(quoteIdentifier("a\"b"), "\"a\"\"b\"");
}

// One prepared statement is opened again for each case. :name appears twice and takes one value,
// and a null name matches every row, so from 2 gives ids 2 and 3.
TEST_F(DatabaseLayer, APreparedQueryReadsTheRowsOfEachParameterValue)
{
    Query q(con, "select id, name from t where id >= :from and (:name is null or name = :name) order by id");
    q.prepare();
    ASSERT_TRUE(q.prepared());
    struct Case {
        Value from;
        Value name;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {std::int64_t(1), Null{}, {1, 2, 3}},       {std::int64_t(3), Null{}, {3}},
        {std::int64_t(1), std::string("een"), {1}}, {std::int64_t(9), Null{}, {}},
        {std::int64_t(2), Null{}, {2, 3}},          {std::int64_t(1), std::string("42"), {3}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        q.param("from", c.from).param("name", c.name);
        q.open();
        std::vector<std::int64_t> ids;
        for (; !q.eof(); q.next())
            ids.push_back(q.field("id").asInteger());
        EXPECT_EQ(ids, c.ids);
        EXPECT_TRUE(q.prepared());
    }
    // A parameter that is no longer given reads as null, not as the value of the previous open.
    q.clearParams();
    q.param("from", 0);
    q.open();
    EXPECT_EQ(q.recordCount(), 3u);
}

// A missing table, a syntax error and empty SQL all raise at prepare and leave the query
// unprepared.
TEST_F(DatabaseLayer, PrepareRaisesForBadSql)
{
    const char* cases[] = {"select * from nosuchtable where id=:id", "selec id from t", ""};
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        Query q(con, sql);
        EXPECT_THROW(q.prepare(), DatabaseError);
        EXPECT_FALSE(q.prepared());
    }
}

// After open the query holds no lock, so another connection with busy_timeout 0 can insert and
// delete between opens without waiting, and each open sees the current rows.
TEST_F(DatabaseLayer, APreparedQueryKeepsNoLockBetweenOpens)
{
    Query q(con, "select * from t where id >= :id");
    q.prepare();
    q.param("id", 1);
    q.open();
    ASSERT_EQ(q.recordCount(), 3u);

    Connection other(dir.file("t.sqlite3"));
    other.open();
    other.execute("PRAGMA busy_timeout=0"); // a held lock fails at once instead of after a wait
    EXPECT_NO_THROW(other.execute("insert into t (id, name) values (10, 'tien')"));
    EXPECT_NO_THROW(other.execute("delete from t where id = 2"));

    q.param("id", 3);
    q.open();
    EXPECT_EQ(q.recordCount(), 2u); // 3 and 10
    EXPECT_NO_THROW(other.execute("delete from t where id = 10"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1u);
}

// setSql and addSql both drop the prepared statement, and the next open compiles the current text.
// addSql appends to the old text, so the query gains "and name is not null", which row 2's null
// name fails.
TEST_F(DatabaseLayer, ChangingTheSqlDropsTheKeptStatement)
{
    Query q(con, "select id from t where id = :id");
    q.prepare();
    q.param("id", 1);
    q.setSql("select name from t where id = :id");
    EXPECT_FALSE(q.prepared());
    q.open();
    ASSERT_EQ(q.columns(), (std::vector<std::string>{"name"}));
    EXPECT_EQ(q.field("name").asString(), "een");

    q.prepare();
    q.addSql("and name is not null");
    EXPECT_FALSE(q.prepared());
    q.param("id", 2);
    q.open();
    EXPECT_TRUE(q.isEmpty());

    // SQL that no longer compiles raises at the next open instead of running the old statement.
    q.prepare();
    q.setSql("select nosuchcolumn from t");
    EXPECT_THROW(q.open(), DatabaseError);
}

// The trailing semicolon does not hinder prepare. After clearParams only id 11 is bound, so name
// is null and the taken key fails; the same statement then inserts id 13.
TEST_F(DatabaseLayer, APreparedWriteRunsAgainWithEachParameterValue)
{
    Query insert(con, "insert into t (id, name) values (:id, :name);");
    insert.prepare();
    for (int id = 10; id < 13; ++id) {
        insert.param("id", id).param("name", "n" + std::to_string(id));
        EXPECT_EQ(insert.execute(), 1);
    }
    insert.clearParams();
    insert.param("id", 11);
    EXPECT_THROW(insert.execute(), DatabaseError) << "a taken key still fails";
    insert.param("id", 13).param("name", "dertien");
    EXPECT_EQ(insert.execute(), 1) << "and the statement is usable after the failure";
    Query q(con, "select group_concat(name) names from (select name from t where id >= 10 order by id)");
    q.open();
    EXPECT_EQ(q.field("names").asString(), "n10,n11,n12,dertien");

    Query two(con, "delete from t where id = 10; delete from t where id = 11");
    EXPECT_THROW(two.prepare(), DatabaseError) << "the second statement would be skipped";
    EXPECT_FALSE(two.prepared());
    EXPECT_EQ(two.execute(), 2) << "unprepared, every statement runs";
}

// cachedQuery returns one Query object per SQL text, and the parameters of its previous use are
// gone. The second open therefore binds no :id and finds no row.
TEST_F(DatabaseLayer, CachedQueriesAreKeptPerTextUntilTheConnectionCloses)
{
    Query& first = con.cachedQuery("select name from t where id = :id");
    first.param("id", 1);
    first.open();
    EXPECT_EQ(first.field("name").asString(), "een");
    Query& again = con.cachedQuery("select name from t where id = :id");
    EXPECT_EQ(&again, &first);
    again.open();
    EXPECT_TRUE(again.isEmpty()) << "the parameters of the last use are gone";

    // A hook that fails after it used the cache leaves nothing behind that outlives the database.
    con.close();
    con.setAfterConnect([](Connection& c) {
        c.cachedQuery("select count(*) n from t").open();
        throw Error("weg");
    });
    EXPECT_THROW(con.open(), Error);
    EXPECT_FALSE(con.connected());
    // An empty hook removes it, and the cached query then works against the reopened database and
    // counts its three rows.
    con.setAfterConnect({});
    Query& reopened = con.cachedQuery("select count(*) n from t");
    reopened.open();
    EXPECT_EQ(reopened.field("n").asInteger(), 3);
}

// The scan calls back once per cell, column by column and row by row, with each value's kind as
// stored. Row 3's amount 2 arrives as a float because the column is declared real, and its empty
// date as text of length 0. The blob x'00ff' arrives as two bytes of text, its zero byte kept by
// the explicit size.
TEST_F(DatabaseLayer, AScanHandsOverEveryValueAsTheEngineHoldsIt)
{
    con.execute("insert into t values (4, x'00ff', 1e300, 'tekst met\nregel')");
    Query q(con, "select id, name, amount, d from t where id >= :from order by id");
    q.param("from", 2);
    std::vector<std::string> seen;
    q.scan([&seen](size_t column, const Query::CellView& v) {
        using Kind = Query::CellView::Kind;
        std::string text = std::to_string(column) + ":";
        switch (v.kind) {
        case Kind::Null:
            text += "null";
            break;
        case Kind::Integer:
            text += "int " + std::to_string(v.integer);
            break;
        case Kind::Float:
            text += "float " + std::to_string(v.real);
            break;
        case Kind::Text:
            text += "text " + std::to_string(v.text.size()) + " " + std::string(v.text);
            break;
        }
        seen.push_back(text);
    });
    const std::vector<std::string> expected = {"0:int 2",
                                               "1:null",
                                               "2:null",
                                               "3:null",
                                               "0:int 3",
                                               "1:text 2 42",
                                               "2:float 2.000000",
                                               "3:text 0 ",
                                               "0:int 4",
                                               "1:text 2 " + std::string("\0\xff", 2),
                                               "2:float " + std::to_string(1e300),
                                               "3:text 15 tekst met\nregel"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(q.columns(), (std::vector<std::string>{"id", "name", "amount", "d"}));
    EXPECT_TRUE(q.eof()) << "no rows are kept";

    Query bad(con, "select nosuchcolumn from t");
    EXPECT_THROW(bad.scan([](size_t, const Query::CellView&) {}), DatabaseError);
}

// With a 50 ms busy timeout, the commit gives up while the reader's open transaction holds its
// lock. In both cases the refused commit ends both the engine's transaction and the layer's, even
// when an inner level had already committed, so the next Transaction starts clean.
TEST_F(DatabaseLayer, ACommitThatALockRefusesLeavesNothingOpen)
{
    con.close();
    con.setBusyTimeout(50);
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "inner level committed, outer refused" : "one level");
        // A reader on another connection keeps the writer from committing.
        Connection reader(dir.file("t.sqlite3"));
        reader.open();
        reader.execute("BEGIN; SELECT count(*) FROM t;");
        {
            Transaction outer(con);
            if (nested) {
                Transaction inner(con);
                con.execute("insert into t (id, name) values (20, 'twintig')");
                inner.commit();
            } else {
                con.execute("insert into t (id, name) values (20, 'twintig')");
            }
            try {
                outer.commit();
                ADD_FAILURE() << "the commit went through";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(e.resultCode(), SQLITE_BUSY) << e.what();
            }
            EXPECT_FALSE(con.inTransaction());
            EXPECT_TRUE(sqlite3_get_autocommit(con.handle().getHandle())) << "the engine's transaction ended";
        }
        // The reader ends its transaction so the next commit is not refused.
        reader.execute("COMMIT");

        // The connection carries on: the refused row is gone, the next transaction commits.
        Transaction next(con);
        con.execute("insert into t (id, name) values (21, 'eenentwintig')");
        next.commit();
        Query q(con, "select group_concat(id) ids from t where id >= 20");
        q.open();
        EXPECT_EQ(q.field("ids").asString(), "21");
        // Removed so the second case starts with the same rows.
        con.execute("delete from t where id = 21");
    }
}

// The writer's exclusive transaction keeps the backup from reading, and backupDatabase waits up to
// 500 ms. A commit after 150 ms lets the copy through with the writer's row, four rows in all. A
// lock held for 1500 ms makes the backup raise a message that mentions the lock.
TEST_F(DatabaseLayer, ABackupWaitsForAWriterAndFailsRatherThanCopyHalf)
{
    const std::string source = dir.file("t.sqlite3");
    struct Case {
        const char* name;
        int holdMs; // how long a writer keeps the source locked
        bool copied;
    };
    const Case cases[] = {{"lock released within the wait", 150, true},
                          {"lock held past the wait", 1500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir.file(std::string("copy-") + std::to_string(c.holdMs) + ".sqlite3");
        Connection writer(source);
        writer.open();
        writer.execute("BEGIN EXCLUSIVE; insert into t (id, name) values (30, 'dertig');");
        // The commit runs on another thread because backupDatabase blocks this one; the join comes
        // before any check on the copy.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
            writer.execute("COMMIT");
        });
        bool copied = true;
        try {
            backupDatabase(source, copy, 500);
        } catch (const DatabaseError& e) {
            copied = false;
            EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
        }
        release.join();
        EXPECT_EQ(copied, c.copied);
        if (copied) {
            Connection check(copy);
            Query q(check, "select count(*) n from t");
            q.open();
            EXPECT_EQ(q.field("n").asInteger(), 4) << "the copy holds the writer's row";
        }
        // Row 30 is removed so the next case can insert it again without a key clash.
        con.execute("delete from t where id = 30");
    }
}

// Constraint failures carry the extended code, syntax and missing-table errors the plain
// SQLITE_ERROR, and a file of 4096 'x' bytes SQLITE_NOTADB. Errors raised by the layer itself
// carry -1.
TEST_F(DatabaseLayer, ErrorsCarryTheEnginesResultCode)
{
    std::ofstream(dir.file("garbage.sqlite3")) << std::string(4096, 'x');
    struct Case {
        const char* what;
        std::function<void()> run;
        int code;
    };
    const Case cases[] = {
        {"unique key taken", [&] { con.execute("insert into t (id) values (1)"); },
         SQLITE_CONSTRAINT_PRIMARYKEY},
        {"syntax error in a query",
         [&] {
             Query q(con, "selec * from t");
             q.open();
         },
         SQLITE_ERROR},
        {"no such table in a statement",
         [&] {
             Query q(con, "delete from nosuchtable where id=:id");
             q.param("id", 1);
             q.execute();
         },
         SQLITE_ERROR},
        {"file that is no database",
         [&] {
             Connection other(dir.file("garbage.sqlite3"));
             other.execute("select * from sqlite_master");
         },
         SQLITE_NOTADB},
        {"failure of the layer itself", [&] { Query(con, "").open(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            ADD_FAILURE() << "no error raised";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.resultCode(), c.code) << e.what();
        }
    }
}

// Each case writes a change so the log holds pages, lets something hold the log, and writes again
// before truncating. When nothing holds the log it is emptied to zero bytes and nothing is logged.
// Otherwise the call returns false and writes one debug line naming the file and the cause.
TEST_F(DatabaseLayer, EmptyingTheWriteAheadLogSaysWhyWhenItCannot)
{
    testing_support::FakeServices services;
    const std::string path = dir.file("t.sqlite3");
    con.close();
    con.setBusyTimeout(50);
    useWriteAheadLog(con);
    // One reader serves all cases; only the case that begins a read on it holds the log.
    Connection reader(path);
    struct Case {
        const char* name;
        std::function<void()> hold; // keeps the log from being emptied, until release
        std::function<void()> release;
        const char* cause; // of the debug line; null when the log is emptied
    };
    const Case cases[] = {
        {"nothing else holds the log", [] {}, [] {}, nullptr},
        {"another connection reads an older state", [&] { reader.execute("BEGIN; SELECT count(*) FROM t;"); },
         [&] { reader.execute("COMMIT"); }, "another connection still reads an older state"},
        {"a transaction of this connection is open", [&] { con.startTransaction(); }, [&] { con.rollback(); },
         "locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.log.lines.clear();
        con.execute("update t set name = 'vijf' where id = 1"); // pages in the log
        c.hold();
        con.execute("update t set name = 'zes' where id = 1");
        const bool emptied = truncateWriteAheadLog(con);
        c.release();
        EXPECT_EQ(emptied, c.cause == nullptr);
        EXPECT_EQ(std::filesystem::file_size(path + "-wal") == 0, emptied);
        if (c.cause) {
            ASSERT_EQ(services.log.lines.size(), 1u);
            EXPECT_NE(services.log.lines[0].find(path), std::string::npos) << services.log.lines[0];
            EXPECT_NE(services.log.lines[0].find(c.cause), std::string::npos) << services.log.lines[0];
        } else {
            EXPECT_EQ(services.log.lines, std::vector<std::string>{});
        }
    }

    // A database that keeps a rollback journal has no log to empty.
    services.log.lines.clear();
    Connection journalled(dir.file("j.sqlite3"));
    journalled.execute("create table j (id integer)");
    // The journalled connection reports success without creating a -wal file or writing a log
    // line.
    EXPECT_TRUE(truncateWriteAheadLog(journalled));
    EXPECT_FALSE(std::filesystem::exists(dir.file("j.sqlite3-wal")));
    EXPECT_EQ(services.log.lines, std::vector<std::string>{});
}

TEST(SecureDelete, ARemovedRowLeavesNoBytesInTheFileOnlyWhereTheConnectionAsksForIt)
{
    // The test program starts every connection with SQLite's own default, which keeps removed bytes.
    const std::string signature = testing_support::signaturePayload(7, 20000);
    struct Case {
        const char* name;
        bool secureDelete;
        bool kept;
    };
    const Case cases[] = {{"SQLite's default", false, true}, {"secure delete asked for", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Connection con(dir.file("s.sqlite3"));
        con.setSecureDelete(c.secureDelete);
        con.execute("create table s (id integer primary key, sign text)");
        Query insert(con, "insert into s values (1, :sign)");
        insert.param("sign", signature);
        insert.execute();
        con.execute("delete from s");
        EXPECT_EQ(testing_support::filesHoldingPartOf(dir.file("s.sqlite3"), signature),
                  c.kept ? std::vector<std::string>{"s.sqlite3"} : std::vector<std::string>{});
        // A read-only connection takes the setting as well.
        Connection reader(dir.file("s.sqlite3"));
        reader.setReadOnly(true);
        reader.setSecureDelete(c.secureDelete);
        Query setting(reader, "pragma secure_delete");
        setting.open();
        EXPECT_EQ(setting.field("secure_delete").asInteger(), c.secureDelete ? 1 : 0);
    }
}

namespace {

// What an authoriser that every new connection gets answers to the statement that sets secure delete.
int g_secureDeleteAnswer = SQLITE_OK;

int authoriseSecureDelete(void*, int action, const char* pragma, const char*, const char*, const char*)
{
    return action == SQLITE_PRAGMA && pragma && strcasecmp(pragma, "secure_delete") == 0
               ? g_secureDeleteAnswer
               : SQLITE_OK;
}

// Runs as an auto extension on each new connection and installs the authoriser there; its return
// value is the extension's result.
int withholdSecureDelete(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_set_authorizer(db, &authoriseSecureDelete, nullptr);
}

// While it lives, every new connection has the authoriser above.
class SecureDeleteWithheld {
public:
    // Sets the answer before registering, so the first connection opened afterwards already sees
    // it.
    explicit SecureDeleteWithheld(int answer)
    {
        g_secureDeleteAnswer = answer;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&withholdSecureDelete));
    }
    // Unregisters, so connections opened after the scope get no authoriser.
    ~SecureDeleteWithheld()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&withholdSecureDelete));
    }
    // Not copyable, so each registration has exactly one unregistration.
    SecureDeleteWithheld(const SecureDeleteWithheld&) = delete;
    SecureDeleteWithheld& operator=(const SecureDeleteWithheld&) = delete;
};

} // namespace

TEST(SecureDelete, AConnectionThatCannotEraseWhatItRemovesDoesNotOpen)
{
    struct Case {
        const char* name;
        int answer;
        const char* cause;
    };
    // Ignored, the statement sets nothing and answers nothing; refused, it fails.
    const Case cases[] = {{"the engine ignores the setting", SQLITE_IGNORE, "the setting did not take"},
                          {"the engine refuses the setting", SQLITE_DENY, "not authorized"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Connection con(dir.file("s.sqlite3"));
        con.setSecureDelete(true);
        bool hookRan = false;
        con.setAfterConnect([&](Connection&) { hookRan = true; });
        {
            const SecureDeleteWithheld withheld(c.answer);
            try {
                con.open();
                ADD_FAILURE() << "opened";
            } catch (const DatabaseError& e) {
                const std::string text = e.what();
                EXPECT_NE(text.find("zeros"), std::string::npos) << text;
                EXPECT_NE(text.find(dir.file("s.sqlite3")), std::string::npos) << text;
                EXPECT_NE(text.find(c.cause), std::string::npos) << text;
            }
            EXPECT_FALSE(con.connected());
            EXPECT_FALSE(hookRan);
            // A connection that does not ask for it opens as before.
            Connection other(dir.file("s.sqlite3"));
            EXPECT_NO_THROW(other.open());
        }
        // With the authoriser gone, the same connection opens and its hook runs.
        con.open();
        EXPECT_TRUE(hookRan);
    }
}
