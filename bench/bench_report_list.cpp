// The build of the main screen's report list (TVisitReportRows::BuildAll) against one joined select that
// reads the same columns, for 1,000, 10,000 and 100,000 reports. The reports point at relations of all four
// kinds. After the runs the program prints "ratio <reports>: <build time / baseline time>" per size (goal
// at most 2 at 100,000) and the time per report of both (goal: not growing from 10,000 to 100,000).
// It also measures the switch to the largest profile up to its built list, as the user waits for it
// (the check of its file before it becomes current, its open, the build), and that check alone, and
// prints the switch with and without the check (goal: the check adds at most a fifth).
#include "BenchSupport.h"
#include "core/data/DataFiles.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/platform/Database.h"
#include "core/platform/DateTime.h"
#include "core/platform/Services.h"
#include "core/reports/dm_Data.h"
#include "core/screens/VisitReportRows.h"
#include "support/Files.h"

#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};
constexpr int kLargest = kSizes[std::size(kSizes) - 1];

// Relation ids per kind lie in separate ranges, so that every id is found in one table only.
struct RelationKind {
    const char* table;
    int kind;
    std::int64_t firstId;
    const char* description;
};
constexpr RelationKind kKinds[] = {{"tbl_projects", 1, 100000, "Project"},
                                   {"tbl_debtors", 11, 200000, "Debiteur"},
                                   {"tbl_employees", 13, 300000, "Medewerker"},
                                   {"tbl_prospects", 23, 400000, "Prospect"}};
constexpr int kDocumentKinds = 8;

std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

std::string stamp(int i, int hourOffset)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "2021-%02d-%02d %02d:%02d:%02d", 1 + i % 12, 1 + i % 28,
                  (8 + hourOffset + i) % 24, i % 60, (i * 7) % 60);
    return buf;
}

// The master data and reports of a profile with the given number of reports: relations of all four kinds
// (a tenth of the report count per kind), the reports spread over them in turn, a work order on every third
// report, device-made reports (negative ids) among them and some reports that are not ready yet.
std::string reportData(int reports)
{
    std::string sql = "BEGIN;\n";
    for (const auto& k : kKinds)
        sql += "insert into tbl_relation_kinds (rtk_id, rtk_description) values (" + std::to_string(k.kind) +
               ", " + quoted(k.description) + ");\n";
    for (int d = 1; d <= kDocumentKinds; ++d)
        sql += "insert into tbl_app_document_kinds (adk_id, adk_description, adk_start_date) values (" +
               std::to_string(d) + ", 'Inspectie type " + std::to_string(d) + "', '2020-01-01');\n";
    const int perKind = std::max(10, reports / 10);
    for (const auto& k : kKinds) {
        for (int i = 0; i < perKind; ++i) {
            const std::string id = std::to_string(k.firstId + i);
            const std::string number = quoted(std::to_string(k.kind) + "-" + std::to_string(10000 + i));
            const std::string name = quoted(std::string(k.description) + " Achternaam " + std::to_string(i));
            if (k.kind == 13)
                sql +=
                    "insert into tbl_employees (rel_id, rel_kind_id, cn_more_id, cn_lastname, cn_firstname, "
                    "pe_voorvoegsels, cn_searchname) values (" +
                    id + ", 13, " + number + ", " + name + ", 'Voornaam" + std::to_string(i) + "', " +
                    (i % 3 == 0 ? "'van der'" : "''") + ", 'ZOEK" + std::to_string(i) + "');\n";
            else
                sql += std::string("insert into ") + k.table +
                       " (rel_id, rel_kind_id, cn_more_id, cn_lastname) values (" + id + ", " +
                       std::to_string(k.kind) + ", " + number + ", " + name + ");\n";
        }
    }
    for (int i = 1; i <= reports; ++i) {
        const auto& k = kKinds[i % 4];
        const std::int64_t id = i % 10 == 0 ? -i : i;
        const std::int64_t relation = k.firstId + (i / 4) % perKind;
        const int state = i % 4;
        const std::string ready = state == 0 ? "NULL" : quoted(stamp(i, 3));
        const std::string workOrder = i % 3 == 0 ? quoted("WO" + std::to_string(500000 + i)) : "NULL";
        sql +=
            "insert into tbl_visitreport_sendque (vrs_id, vrs_document_kind, vrs_relation, vrs_local_made, "
            "vrs_plan_date, vrs_week, vrs_state, vrs_datetime_ready, vrs_workorder_id, vrs_contact) values "
            "(" +
            std::to_string(id) + ", " + std::to_string(1 + i % kDocumentKinds) + ", " +
            std::to_string(relation) + ", " + (id < 0 ? "1" : "0") + ", " + quoted(stamp(i, 0)) + ", " +
            std::to_string(202100 + 1 + i % 52) + ", " + std::to_string(state) + ", " + ready + ", " +
            workOrder + ", 'Contactpersoon');\n";
    }
    sql += "COMMIT;\n";
    return sql;
}

// One profile database per size, made once and removed at exit.
class BenchEnvironment {
public:
    BenchEnvironment()
    {
        for (const int size : kSizes)
            m_profileIds[size] = m_data.addProfile("Bench" + std::to_string(size) + ".sqlite3",
                                                   "Bench " + std::to_string(size), reportData(size));
    }
    // Makes the profile with this many reports current.
    void use(int reports) { m_data.use(m_profileIds.at(reports)); }
    // The database file of the profile with this many reports.
    std::string file(int reports) const
    {
        return dmDatabaseConnection->GetProfileById(m_profileIds.at(reports))->GetDbPathName();
    }

private:
    bench::ProfileData m_data;
    std::map<int, int> m_profileIds;
};

BenchEnvironment* environment = nullptr;

// The joined select: every column the list rows are made of, read into text.
constexpr const char* kBaselineSql =
    "select r.vrs_id, r.vrs_relation, r.vrs_document_kind, r.vrs_workorder_id, r.vrs_plan_date, r.vrs_state, "
    "r.vrs_datetime_ready, r.vrs_week, "
    "coalesce(p.rel_kind_id, d.rel_kind_id, e.rel_kind_id, s.rel_kind_id) as rel_kind_id, "
    "coalesce(p.cn_more_id, d.cn_more_id, e.cn_more_id, s.cn_more_id) as cn_more_id, "
    "coalesce(p.cn_lastname, d.cn_lastname, e.cn_lastname, s.cn_lastname) as cn_lastname, "
    "e.cn_firstname, e.pe_voorvoegsels, e.cn_searchname, k.adk_description, t.rtk_description "
    "from tbl_visitreport_sendque r "
    "left join tbl_projects p on p.rel_id = r.vrs_relation "
    "left join tbl_debtors d on d.rel_id = r.vrs_relation "
    "left join tbl_employees e on e.rel_id = r.vrs_relation "
    "left join tbl_prospects s on s.rel_id = r.vrs_relation "
    "left join tbl_app_document_kinds k on k.adk_id = r.vrs_document_kind "
    "left join tbl_relation_kinds t on t.rtk_id = coalesce(p.rel_kind_id, d.rel_kind_id, e.rel_kind_id, "
    "s.rel_kind_id) "
    "order by r.vrs_id desc";

std::vector<std::vector<std::string>> runBaseline()
{
    sqlite3* db = dmDatabaseConnection->DbCon.handle().getHandle();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kBaselineSql, -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    const int cols = sqlite3_column_count(stmt);
    std::vector<std::vector<std::string>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.emplace_back(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
}

std::vector<TVisitReportView> runBuild()
{
    std::vector<TVisitReportView> rows;
    TVisitReportRows builder(*dmData, false);
    builder.BuildAll("vrs_id", "desc", rows);
    return rows;
}

void BM_BuildAll(benchmark::State& state)
{
    const int reports = static_cast<int>(state.range(0));
    try {
        environment->use(reports);
        if (runBuild().size() != static_cast<size_t>(reports)) {
            state.SkipWithError("the build left reports out");
            return;
        }
        for (auto _ : state) {
            auto rows = runBuild();
            benchmark::DoNotOptimize(rows.data());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations() * reports);
}

void BM_JoinedSelect(benchmark::State& state)
{
    const int reports = static_cast<int>(state.range(0));
    try {
        environment->use(reports);
        if (runBaseline().size() != static_cast<size_t>(reports)) {
            state.SkipWithError("the select missed reports");
            return;
        }
        for (auto _ : state) {
            auto rows = runBaseline();
            benchmark::DoNotOptimize(rows.data());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations() * reports);
}

// The switch from the smallest profile to the largest until its list is built: the check of its file,
// its open and the build of its list.
void BM_SwitchToList(benchmark::State& state)
{
    try {
        for (auto _ : state) {
            state.PauseTiming();
            environment->use(kSizes[0]);
            state.ResumeTiming();
            environment->use(kLargest);
            auto rows = runBuild();
            benchmark::DoNotOptimize(rows.data());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// The check of the largest profile's file alone, as the switch runs it while another profile is current.
void BM_ProfileCheck(benchmark::State& state)
{
    try {
        environment->use(kSizes[0]);
        const std::string file = environment->file(kLargest);
        for (auto _ : state)
            benchmark::DoNotOptimize(CheckProfileDatabaseFile(file));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int size : kSizes)
        b->Arg(size);
    bench::repeatedRuns(b, 0.2);
}

BENCHMARK(BM_BuildAll)->Apply(sizes);
BENCHMARK(BM_JoinedSelect)->Apply(sizes);
BENCHMARK(BM_SwitchToList)->Apply([](benchmark::internal::Benchmark* b) { bench::repeatedRuns(b, 0.2); });
BENCHMARK(BM_ProfileCheck)->Apply([](benchmark::internal::Benchmark* b) { bench::repeatedRuns(b, 0.2); });

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        BenchEnvironment env;
        environment = &env;
        bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        for (const int size : kSizes) {
            const std::string args = std::to_string(size);
            reporter.printRatio(args, "BM_BuildAll", "BM_JoinedSelect", args);
            const auto build = reporter.best("BM_BuildAll", args);
            const auto select = reporter.best("BM_JoinedSelect", args);
            // Times are in milliseconds per iteration.
            if (build && select)
                std::printf("per report %d: %.2f us (joined select %.2f us)\n", size, *build * 1000 / size,
                            *select * 1000 / size);
        }
        const auto withCheck = reporter.best("BM_SwitchToList");
        const auto check = reporter.best("BM_ProfileCheck");
        if (withCheck && check)
            std::printf("switch to %d reports until the list is built: %.1f ms with the check of its file, "
                        "%.1f ms without (the check %.1f ms): the check adds %.1f%%\n",
                        kLargest, *withCheck, *withCheck - *check, *check,
                        100 * *check / (*withCheck - *check));
        environment = nullptr;
    } catch (const std::exception& e) {
        environment = nullptr;
        std::fprintf(stderr, "bench_report_list: %s\n", e.what());
        return 1;
    }
    return 0;
}
