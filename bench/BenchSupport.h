#pragma once
// What the benchmarks share: a Data folder service, the fastest-repetition statistic, and a console
// reporter that keeps the best time of every benchmark and argument for the ratios printed after the runs.
#include "core/data/dm_DatabaseConnection.h"
#include "core/platform/Database.h"
#include "core/platform/DateTime.h"
#include "core/platform/Services.h"
#include "core/reports/dm_Data.h"
#include "support/Files.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

class BenchPaths : public platform::Paths {
public:
    explicit BenchPaths(std::string dir) : m_dir(std::move(dir)) {}
    std::string dataDir() const override { return m_dir; }
    std::string tempDir() const override { return m_dir; }

private:
    std::string m_dir;
};

// The SQL of db/ (profiles.sql or default.sql).
inline std::string dbSql(const std::string& name)
{
    return testing_support::readFile(std::string(FIELD_DB_DIR) + "/" + name);
}

// A temporary Data folder with the installed databases, the connection module in dmDatabaseConnection and
// the report data module in dmData, for the lifetime of the object.
class ProfileData {
public:
    ProfileData() : m_paths(m_folder.path())
    {
        platform::services().paths = &m_paths;
        platform::formatSettings().shortDateFormat = "dd/mm/yyyy";
        platform::runScript(file("profiles.sqlite3"), dbSql("profiles.sql"));
        platform::runScript(file("default.sqlite3"), dbSql("default.sql"));
        m_connection = std::make_unique<TdmDatabaseConnection>();
        dmDatabaseConnection = m_connection.get();
        m_connection->OpenProfileDB();
        dmData = new TdmData();
    }
    ~ProfileData()
    {
        delete dmData;
        dmData = nullptr;
        m_connection.reset();
        dmDatabaseConnection = nullptr;
        platform::services().paths = nullptr;
    }
    ProfileData(const ProfileData&) = delete;
    ProfileData& operator=(const ProfileData&) = delete;

    // Adds a profile whose database is made from the template and then the given SQL; returns its id.
    int addProfile(const std::string& databaseName, const std::string& name, const std::string& sql)
    {
        platform::runScript(file(databaseName), dbSql("default.sql"));
        platform::runScript(file(databaseName), sql);
        return m_connection->AddProfile(databaseName, name, 2021, "red");
    }
    // Makes the profile current, reopening its database only on a change.
    void use(int profileId)
    {
        if (m_connection->Profile() && m_connection->Profile()->Id() == profileId)
            return;
        m_connection->SetProfile(m_connection->GetProfileById(profileId));
    }

private:
    std::string file(const std::string& name) const { return platform::joinPath(m_folder.path(), name); }

    testing_support::TempDir m_folder;
    BenchPaths m_paths;
    std::unique_ptr<TdmDatabaseConnection> m_connection;
};

inline double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// Three short repetitions in milliseconds; the ratios use the fastest repetition, which is the least
// disturbed by other work on the machine.
inline void repeatedRuns(benchmark::internal::Benchmark* b, double minTime)
{
    b->Unit(benchmark::kMillisecond)
        ->MinTime(minTime)
        ->Repetitions(3)
        ->ComputeStatistics("min", fastest)
        ->DisplayAggregatesOnly(true);
}

// The console output, keeping the best CPU time per iteration of every benchmark and argument: the "min"
// statistic of its repetitions, or its fastest single run when only those are reported.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration;
            const bool fastestOfRepetitions =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!(single || fastestOfRepetitions) || run.error_occurred || run.iterations == 0)
                continue;
            const double perIteration = run.GetAdjustedCPUTime();
            auto& best = m_best[run.run_name.function_name][run.run_name.args];
            if (best == 0.0 || perIteration < best)
                best = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The best time of a benchmark with an argument ("" for none); nothing when it did not run.
    std::optional<double> best(const std::string& function, const std::string& args = {}) const
    {
        const auto f = m_best.find(function);
        if (f == m_best.end())
            return std::nullopt;
        const auto a = f->second.find(args);
        if (a == f->second.end())
            return std::nullopt;
        return a->second;
    }

    // Prints "ratio <label>: <program / baseline>" when both ran.
    void printRatio(const std::string& label, const std::string& program, const std::string& baseline,
                    const std::string& args = {}) const
    {
        const auto p = best(program, args);
        const auto b = best(baseline, args);
        if (p && b && *b > 0.0)
            std::printf("ratio %s: %.2f\n", label.c_str(), *p / *b);
    }

private:
    std::map<std::string, std::map<std::string, double>> m_best;
};

} // namespace bench
