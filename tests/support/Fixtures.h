#pragma once
// Databases for tests, made from the same SQL the build installs.
#include "data/dm_DatabaseConnection.h"
#include "support/FakeServices.h"

#include <memory>
#include <string>

namespace testing_support {

std::string readFile(const std::string& path);
// The SQL of db/ (profiles.sql or default.sql).
std::string installedSql(const std::string& name);
// Makes Data/profiles.sqlite3 and Data/default.sqlite3 in the given folder.
void installDatabases(const std::string& dataDir);
// Makes a profile database from the template at the given path.
void makeProfileDatabase(const std::string& path);

// Fake services with installed databases and a connection module in dmDatabaseConnection.
// With withProfile, a profile "Test" (database "Test2021.sqlite3") is added and made current.
class ProfileFixture {
public:
    explicit ProfileFixture(bool withProfile = true);
    ~ProfileFixture();
    FakeServices services;
    std::unique_ptr<TdmDatabaseConnection> connection;
    std::string dataPath(const std::string& name) const;
    // Runs SQL on the current profile database.
    void exec(const std::string& sql);
};

} // namespace testing_support
