#pragma once
// A copy of a program with a Data folder of its own beside it, for tests that start the program as
// separate processes: the folder holds the installed databases and one profile "Test" (2021, database
// "Test2021.sqlite3"), so that a start opens the profiles database and takes that profile.
#include "support/Files.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace testing_support {

struct ProgramFolder {
    TempDir dir;
    std::string executable;
    // The folder as the program names it (its own path with links resolved).
    std::string dataDir;

    explicit ProgramFolder(const std::string& program);
    std::string data(const std::string& name) const { return dataDir + "/" + name; }

    // Each file of the Data folder but the one named (the lock), with its time of change and its content.
    std::map<std::string, std::string> databases(const std::string& except) const;
};

// Polls a condition every 50 ms for at most the given time.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

} // namespace testing_support
