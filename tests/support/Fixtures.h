#pragma once
// Databases for tests, made from the same SQL the build installs.
#include "core/data/dm_DatabaseConnection.h"
#include "core/platform/DateTime.h"
#include "support/FakeServices.h"
#include "support/Files.h"
#include "support/GlobalScope.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The SQL of db/ (profiles.sql or default.sql).
std::string installedSql(const std::string& name);
// Makes Data/profiles.sqlite3 and Data/default.sqlite3 in the given folder.
void installDatabases(const std::string& dataDir);
// Makes a profile database from the template at the given path.
void makeProfileDatabase(const std::string& path);

// The first column of every row of a select, as text (null as empty text).
std::vector<std::string> column(platform::Connection& con, const std::string& sql);
// The first column of the first row of a select, as an integer.
std::int64_t scalar(platform::Connection& con, const std::string& sql);
// Writes bytes that are no database into a file.
void writeGarbage(const std::string& path);
// Writes bytes into a file at an offset, as a failing disk or a torn write leaves them.
void overwrite(const std::string& path, std::int64_t offset, const std::string& bytes);
// The first page (the root) of a table or an index of a database file.
std::int64_t rootPage(const std::string& path, const std::string& object);
// Overwrites the root page of a table or an index of a database file with zeros.
void zeroRootPage(const std::string& path, const std::string& object);
// A profile database from the template with a finished report made on the device (id -1, document
// kind 7) and its debtor (200).
void makeProfileWithAReport(const std::string& path);

// A profile's database file as a crash, a full disk or a mistake leaves it: it exists but is no profile's
// database. make puts it at a path; reason is the line that the program says of it.
struct UnusableProfileFile {
    const char* name;
    void (*make)(const std::string& path);
    const char* reason;
};
// Every such kind: 0 bytes, random bytes, a short text, a folder, a database without a profile's tables
// (in write-ahead-log mode, which a reader that is not careful gives a log and an index), a profile
// database cut short, and profile databases with a report that are damaged inside, where only a check of
// every page finds it: a page of the reports, of the debtors or of an index overwritten with zeros, and a
// freelist page that points out of the file.
const std::vector<UnusableProfileFile>& unusableProfileFiles();
// The profiles database (Data/profiles.sqlite3) as a crash during the first start, a full disk, a failing
// disk or a mistake leaves it: missing (make is null), or there but unusable. reason is the line that the
// program says of it after its path.
struct UnusableProfilesFile {
    const char* name;
    void (*make)(const std::string& path);
    const char* reason;
};
// Every such kind: missing, 0 bytes, random bytes, cut short, a folder, a database without the table
// profiles, and a page of the profiles overwritten with zeros.
const std::vector<UnusableProfilesFile>& unusableProfilesFiles();
// The message with which the program stops on such a profiles database at the path.
std::string unusableProfilesFileMessage(const UnusableProfilesFile& kind, const std::string& path);

// What a folder holds: each entry's name ("/" after a folder), its file mode, its time of change and
// the size and a hash of the content of a file.
std::map<std::string, std::string> folderState(const std::string& dir);

// What a local backup of the database file databaseName of dataDir leaves when it is killed half-way
// (with kill -9, while another process held the database, so that the copy waited for it): gives the
// path of the temporary copy that it left. The database must keep a rollback journal.
std::string leaveKilledBackup(const std::string& dataDir, const std::string& databaseName,
                              const platform::DateTime& when);

// A second connection to a connection's database that holds the database's write lock (BEGIN IMMEDIATE)
// from its making until release() or its end, as another writer would. The connection whose writes it
// holds up waits for it only waitMs from then on, instead of kBusyTimeoutMs.
class WriteLock {
public:
    explicit WriteLock(platform::Connection& waiting, int waitMs = 50);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    void release();

private:
    std::unique_ptr<platform::Connection> m_holder;
};

// Fake services and a connection module in dmDatabaseConnection that has opened nothing yet: the
// test writes the Data folder's databases itself and then opens them.
class ConnectionFixture {
public:
    ConnectionFixture();
    FakeServices services;
    std::unique_ptr<TdmDatabaseConnection> connection;
    GlobalScope<TdmDatabaseConnection> connectionScope{dmDatabaseConnection, connection.get()};
    std::string dataPath(const std::string& name) const;
    // Runs SQL on Data/profiles.sqlite3 (creating it) without the connection module.
    void writeProfilesDatabase(const std::string& sql);
};

// Records the messages of failing profile-list loads while it exists.
class ProfileListErrors {
public:
    ProfileListErrors();
    ~ProfileListErrors();
    ProfileListErrors(const ProfileListErrors&) = delete;
    ProfileListErrors& operator=(const ProfileListErrors&) = delete;
    std::vector<std::string> messages;
};

// Fake services with installed databases and a connection module in dmDatabaseConnection.
// With withProfile, a profile "Test" (database "Test2021.sqlite3") is added and made current.
class ProfileFixture {
public:
    explicit ProfileFixture(bool withProfile = true);
    FakeServices services;
    std::unique_ptr<TdmDatabaseConnection> connection;
    GlobalScope<TdmDatabaseConnection> connectionScope{dmDatabaseConnection};
    std::string dataPath(const std::string& name) const;
    // Runs SQL on the current profile database.
    void exec(const std::string& sql);
};

} // namespace testing_support
