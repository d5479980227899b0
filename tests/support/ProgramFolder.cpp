/*
 * Sets up a copy of a program for process tests and lets a test watch its data. The constructor
 * copies the program into a temporary folder, builds a Data folder beside it with the installed
 * databases, and registers one profile. databases() then takes a snapshot of every Data file, so a
 * test can compare two snapshots, and waitUntil polls a condition until it holds or time runs out.
 */
#include "support/ProgramFolder.h"

#include "core/platform/Database.h"
#include "support/Fixtures.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace testing_support {

ProgramFolder::ProgramFolder(const std::string& program) : executable(dir.file(fs::path(program).filename()))
{
    fs::copy_file(program, executable);
    fs::create_directory(dir.file("Data"));
    // canonical needs the folder to exist, so it comes after create_directory; the resolved path
    // is the one the program itself reports.
    dataDir = fs::canonical(dir.file("Data")).string();
    installDatabases(dataDir);
    makeProfileDatabase(data("Test2021.sqlite3"));
    platform::Connection profiles(data("profiles.sqlite3"));
    profiles.execute("insert into profiles (id, name, databasename, year) values (1, 'Test', "
                     "'Test2021.sqlite3', 2021)");
}

std::map<std::string, std::string> ProgramFolder::databases(const std::string& except) const
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dataDir)) {
        const std::string name = entry.path().filename().string();
        if (name == except)
            continue;
        std::error_code ec;
        const auto changed = fs::last_write_time(entry.path(), ec);
        std::ifstream in(entry.path(), std::ios::binary);
        if (ec || !in) {
            // A file that SQLite keeps only for a moment (a journal) may go between the listing and the read.
            if (!fs::exists(entry.path()))
                continue;
            throw std::runtime_error("cannot read " + entry.path().string());
        }
        std::stringstream content;
        content << in.rdbuf();
        // The change time goes in front of the content, so a file rewritten with the same bytes
        // still compares unequal between two snapshots.
        files[name] = std::to_string(changed.time_since_epoch().count()) + "\n" + content.str();
    }
    return files;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before each deadline check, so a limit of 0 still tests it once, and
    // a true condition returns without any sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace testing_support
