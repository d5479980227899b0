// The download of one data set into its local table (TdmSynchroniserD10::DownloadFDD101) against a
// baseline in the same run: the same rows inserted with one prepared statement in one transaction.
//   wide:      50,000 rows of 15 columns, served over HTTP by a small server process that answers
//              with a reply written by the office server's own table writer (the office server
//              has no set this wide);
//   employees: 50,000 rows of the office server's widest set (8 columns) from a real office-server.
// After the runs the program prints per case "ratio <case>: <download time / baseline time>" (goal
// at most 2) and "memory <case>: <peak growth during the download / reply size>" (goal at most 5),
// where the peak growth counts the program's heap and SQLite's own memory.
#include "DataSets.h"
#include "DemoData.h"
#include "OfficeStore.h"
#include "core/platform/Database.h"
#include "core/platform/TableReader.h"
#include "core/sync/dm_SynchroniserD10.h"
#include "support/OfficeServerProcess.h"
#include "support/SyncDatabase.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <malloc.h>
#include <memory>
#include <new>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

// ---- heap accounting: every operator new and delete of the program ----------------------------

namespace {

std::atomic<long long> g_heapNow{0};
std::atomic<long long> g_heapPeak{0};

// Every byte the counters see goes through here. malloc gets at least one byte, so a zero-size new
// still returns its own non-null pointer. The counter adds malloc_usable_size rather than the
// requested size, so release subtracts exactly what was added for the same pointer: a new of 10
// bytes may count 24.
void* allocate(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    // The atomic += returns the new total, so now is the heap size just after this allocation.
    const long long now = g_heapNow += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_heapPeak.load();
    // Raises the peak only while now exceeds it. On a failed exchange compare_exchange_weak
    // reloads peak, so the loop also ends once another thread has stored a higher peak.
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void release(void* p) noexcept
{
    // Deleting null must leave the counter alone.
    if (!p)
        return;
    // The usable size is read before free, since it cannot be asked after.
    g_heapNow -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

} // namespace

// Replacing the global forms sends every plain and array new and delete in the program through the
// counters, in libraries as well as here.
void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
// The sized forms ignore the size they are given, because it is the requested size and not the
// usable size that allocate added.
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}

namespace {

using nlohmann::json;
namespace dbx = platform::dbx;

// Both cases hold this many rows, and timed checks the table against it after its runs.
constexpr int kRows = 50000;

// ---- the wide set -------------------------------------------------------------------------------

const char* const kWideTable = "create table tbl_wide (id integer primary key on conflict replace, code text,"
                               " name text, street text, city text, zipcode text, phone text, email text,"
                               " kind integer, region integer, amount real, rate real, credit real,"
                               " created text, active integer)";

// The wide set: kRows rows with the 15 columns of kWideTable, in the same order. Row 7, for
// example, is "K-000007", city "Zwolle", zipcode "1007 AB", amount 8.75, rate 1.0, credit 3500.0.
TableReader wideRows()
{
    static const char* const kCities[] = {"Amsterdam", "Utrecht", "Zwolle", "Groningen", "Eindhoven"};
    TableReader reader;
    reader.columns = {{"id", dbx::Int32},      {"code", dbx::Text},     {"name", dbx::Text},
                      {"street", dbx::Text},   {"city", dbx::Text},     {"zipcode", dbx::Text},
                      {"phone", dbx::Text},    {"email", dbx::Text},    {"kind", dbx::Int32},
                      {"region", dbx::Int32},  {"amount", dbx::Double}, {"rate", dbx::Double},
                      {"credit", dbx::Double}, {"created", dbx::Text},  {"active", dbx::Int32}};
    char buf[64];
    const auto text = [&](const char* format, int value) {
        std::snprintf(buf, sizeof buf, format, value);
        return std::string(buf);
    };
    for (int i = 1; i <= kRows; ++i) {
        reader.rows.push_back({i, text("K-%06d", i), text("Relatie nummer %d", i),
                               text("Hoofdstraat %d", i % 300), kCities[i % 5],
                               text("%04d AB", 1000 + i % 9000), text("06-%08d", i * 7),
                               text("relatie%d@voorbeeld.nl", i), i % 4, i % 50, i * 1.25, (i % 100) / 7.0,
                               (i % 20) * 500.0, "2021-06-15 10:30:00", i % 2});
    }
    return reader;
}

// Wraps the table's JSON as {"result":[table]}. The server body and Case::replyBytes both come
// from this function, so the memory ratio of the wide case divides by the bytes actually served.
std::string resultBody(const TableReader& reader)
{
    return json{{"result", json::array({reader.toJson()})}}.dump();
}

// Serves the wide set to every GetDataset call from a process of its own, so that its memory and time
// are not the program's. Started before any thread of the benchmark exists.
class WideServer {
public:
    // Forks the server and blocks on the pipe until the child sends its port. The child keeps only
    // the forking thread, which is why this runs before any benchmark thread exists.
    WideServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            serve(fds[1]);
            // _exit keeps the child from running the parent's static destructors and exit
            // handlers.
            _exit(0);
        }
        // With its own write end closed, the parent's read sees end of file if the child dies
        // before writing, instead of waiting forever.
        close(fds[1]);
        // Fails on a failed fork, a short read, or a port that is not positive.
        if (m_pid < 0 || read(fds[0], &m_port, sizeof m_port) != sizeof m_port || m_port <= 0)
            throw std::runtime_error("the wide set's server did not start");
        close(fds[0]);
    }
    ~WideServer()
    {
        // SIGTERM ends the child's listen, and waitpid reaps it so no zombie is left.
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    int port() const { return m_port; }

private:
    static void serve(int portPipe)
    {
        // The rows and their JSON are built in the child, so their memory and build time never
        // reach the parent's counters.
        const std::string body = resultBody(wideRows());
        httplib::Server server;
        // Any POST path under this prefix that contains GetDataset gets the same body, whatever
        // its parameters.
        server.Post(R"(/datasnap/rest/TdsServerHadrom/.*GetDataset.*)", [&body](const httplib::Request&,
                                                                                httplib::Response& res) {
            // httplib asks for the body in pieces by offset and length. body stays alive because
            // listen_after_bind blocks until the process ends.
            res.set_content_provider(body.size(), "application/json",
                                     [&body](size_t offset, size_t length, httplib::DataSink& sink) {
                                         sink.write(body.data() + offset, length);
                                         return true;
                                     });
        });
        // Binds to loopback on a free port. The port goes to the parent before the listen loop
        // starts.
        const int port = server.bind_to_any_port("127.0.0.1");
        if (write(portPipe, &port, sizeof port) != sizeof port)
            _exit(1);
        close(portPipe);
        server.listen_after_bind();
    }

    pid_t m_pid = -1;
    int m_port = 0;
};

// ---- one case: a profile database, its synchroniser and the baseline rows -----------------------

struct Case {
    std::string name;
    std::string table;
    std::unique_ptr<testing_support::SyncDatabase> data;
    std::unique_ptr<TdmSynchroniserD10> sync;
    // Converted once in the constructor, so the timed baseline only binds and steps.
    std::vector<std::vector<platform::Value>> rows; // the baseline's rows, as the set holds them
    std::vector<std::string> columns;
    size_t replyBytes = 0;
    // Fastest single iteration in seconds. 0 means none has run yet.
    double bestDownload = 0, bestBaseline = 0;
    double memoryRatio = 0;

    Case(std::string caseName, std::string localTable, const std::string& setName, int port,
         const TableReader& reader)
        : name(std::move(caseName)), table(std::move(localTable)),
          data(std::make_unique<testing_support::SyncDatabase>(port, 1, 1)),
          sync(std::make_unique<TdmSynchroniserD10>())
    {
        // Describes one remote set that feeds the local table, with the reader's first column name
        // given last.
        data->remoteSets({{setName, table, 10, 1, "false", "", "false", "", 1, reader.columns[0].name}});
        data->attach(*sync);
        sync->setMessageCallBack(nullptr);
        sync->SetConnectionParametersD101();
        for (const TableColumn& c : reader.columns)
            columns.push_back(c.name);
        for (size_t r = 0; r < reader.rowCount(); ++r) {
            std::vector<platform::Value> row;
            for (size_t c = 0; c < reader.columns.size(); ++c)
                row.push_back(reader.value(r, c));
            rows.push_back(std::move(row));
        }
        // The reply size, computed from the same reader, is the denominator of memoryRatio.
        replyBytes = resultBody(reader).size();
    }

    // Each run starts on an empty table, so both paths insert every row and stored() counts one
    // run.
    void empty() { data->exec("delete from " + table); }
    size_t stored() { return static_cast<size_t>(data->count("select count(*) from " + table)); }

    void download() { sync->DownloadFDD101(); }

    // Builds "insert into t (a,b,c) values (?1,?2,?3)" for the case's columns and inserts every
    // row inside one BEGIN/COMMIT.
    void baseline()
    {
        sqlite3* db = data->db.handle().getHandle();
        std::string names, params;
        for (size_t c = 0; c < columns.size(); ++c) {
            names += (c ? "," : "") + columns[c];
            params += (c ? ",?" : "?") + std::to_string(c + 1);
        }
        const std::string sql = "insert into " + table + " (" + names + ") values (" + params + ")";
        sqlite3_stmt* stmt = nullptr;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (const auto& row : rows) {
            for (size_t c = 0; c < row.size(); ++c) {
                const int at = static_cast<int>(c + 1);
                // int64, double and string values get their own bind. Any other alternative is
                // bound as NULL. SQLITE_STATIC skips the copy, since rows outlives each step.
                if (const auto* i = std::get_if<std::int64_t>(&row[c]))
                    sqlite3_bind_int64(stmt, at, *i);
                else if (const auto* d = std::get_if<double>(&row[c]))
                    sqlite3_bind_double(stmt, at, *d);
                else if (const auto* s = std::get_if<std::string>(&row[c]))
                    sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
                else
                    sqlite3_bind_null(stmt, at);
            }
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            // reset keeps the bindings, but each column is bound again for the next row anyway.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    // The peak growth of the heap and of SQLite's memory during one download, against the reply size.
    void measureMemory()
    {
        // One download on an empty table, as in the timed runs.
        empty();
        const long long heapBefore = g_heapNow.load();
        // Setting the peak to the current size makes it measure only the growth during this
        // download.
        g_heapPeak = heapBefore;
        const long long sqliteBefore = sqlite3_memory_used();
        // Resets SQLite's high-water mark to its current use. Passing 0 afterwards reads the peak
        // without resetting it. Example: 30 MB of heap and 10 MB of SQLite growth for a 10 MB
        // reply gives 4.0.
        sqlite3_memory_highwater(1);
        download();
        const long long growth =
            (g_heapPeak.load() - heapBefore) + (sqlite3_memory_highwater(0) - sqliteBefore);
        memoryRatio = static_cast<double>(growth) / static_cast<double>(replyBytes);
    }
};

// Set by main before the benchmarks run. Index 0 is the wide case and 1 the employees case,
// matching the Arg values.
std::vector<std::unique_ptr<Case>>* g_cases = nullptr;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Times one iteration by hand and keeps the fastest, which is what the ratio compares.
void timed(benchmark::State& state, Case& c, bool download, double& best)
{
    // Emptying runs with the framework's timer paused. The own steady_clock measurement covers
    // only the download or the insert, and best keeps the minimum across every iteration.
    for (auto _ : state) {
        state.PauseTiming();
        c.empty();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (download)
            c.download();
        else
            c.baseline();
        const double t = seconds(start);
        if (best == 0 || t < best)
            best = t;
    }
    // Checks the rows the last iteration left behind.
    if (c.stored() != static_cast<size_t>(kRows))
        state.SkipWithError(
            ("the " + c.name + " table holds " + std::to_string(c.stored()) + " rows").c_str());
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Download(benchmark::State& state)
{
    Case& c = *(*g_cases)[static_cast<size_t>(state.range(0))];
    state.SetLabel(c.name);
    timed(state, c, true, c.bestDownload);
}

void BM_Baseline(benchmark::State& state)
{
    Case& c = *(*g_cases)[static_cast<size_t>(state.range(0))];
    state.SetLabel(c.name);
    timed(state, c, false, c.bestBaseline);
}

// Exactly five iterations per case, with wall-clock time.
BENCHMARK(BM_Download)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Baseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The office server's data folder with the demonstration data and 50,000 employees of account 1.
TableReader seedEmployees(const std::string& dir)
{
    // Demo data with every employee replaced by kRows employees of account 1, in one transaction.
    // Two of every three get the prefix "van", and every tenth has a leaving date. Returns the
    // Employees set read from the store, used for the baseline rows and the reply size.
    office::OfficeStore store(dir);
    office::seedDemo(store);
    platform::Connection& con = store.connection();
    platform::Transaction transaction(con);
    con.execute("delete from tbl_employees");
    platform::Query q(con,
                      "insert into tbl_employees (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname,"
                      " cn_firstname, pe_voorvoegsels, cn_searchname, we_datum_uit_dienst) values"
                      " (1, :id, 13, :number, :last, :first, :prefix, :search, :out)");
    for (int i = 1; i <= kRows; ++i) {
        q.param("id", i)
            .param("number", "M-" + std::to_string(i))
            .param("last", "Achternaam " + std::to_string(i));
        q.param("first", "Voornaam").param("prefix", i % 3 ? "van" : "");
        q.param("search", "ACHTERNAAM" + std::to_string(i));
        q.param("out",
                i % 10 ? platform::Value(platform::Null{}) : platform::Value(std::string("2021-01-01")));
        q.execute();
    }
    transaction.commit();
    return office::readDataSet(store, 1, "Employees", json::array(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        // The fork comes first, before any other object of the run. The office data is seeded
        // before its server process starts, so that process finds all the rows.
        WideServer wideServer;
        testing_support::TempDir officeDir;
        const TableReader employees = seedEmployees(officeDir.path());
        testing_support::OfficeServerProcess office(OFFICE_SERVER_EXE, officeDir.path(), false);

        std::vector<std::unique_ptr<Case>> cases;
        cases.push_back(std::make_unique<Case>("wide", "tbl_wide", "Wide", wideServer.port(), wideRows()));
        // The wide case's local table is created here, before measureMemory downloads into it.
        cases[0]->data->exec(kWideTable);
        cases.push_back(
            std::make_unique<Case>("employees", "tbl_employees", "Employees", office.port(), employees));
        g_cases = &cases;
        // Measured once per case, before the benchmarks, so the counters see only the download.
        for (auto& c : cases)
            c->measureMemory();

        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        for (const auto& c : cases) {
            // The ratio is printed only when both paths ran. Times are converted from seconds to
            // milliseconds.
            if (c->bestBaseline > 0 && c->bestDownload > 0)
                std::printf("ratio %s: %.2f (%.1f ms against %.1f ms)\n", c->name.c_str(),
                            c->bestDownload / c->bestBaseline, c->bestDownload * 1000,
                            c->bestBaseline * 1000);
            std::printf("memory %s: %.2f (reply of %zu bytes)\n", c->name.c_str(), c->memoryRatio,
                        c->replyBytes);
        }
        // Cleared before cases is destroyed at the end of the block.
        g_cases = nullptr;
    } catch (const std::exception& e) {
        g_cases = nullptr;
        std::fprintf(stderr, "bench_download: %s\n", e.what());
        return 1;
    }
    return 0;
}
