#pragma once
// Schema versions: every database records its steps in tbl_databaseVersion. The profiles database is
// brought to version 2; a profile database stays at version 0 and loses any step rows above it.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {
class Connection;
class Query;
} // namespace platform

// The step module of one kind of database: steps registered under "UpdateToVersion<N>".
class TdmUpdateQueriesBase {
public:
    TdmUpdateQueriesBase(platform::Connection& con, int newVersionNr, std::string activityText);
    virtual ~TdmUpdateQueriesBase() = default;

    int NewVersionNr() const { return fNewVersionNr; }
    void UpdateToVersion(int version);
    void InsertNewDatabaseVersion(int number, const std::string& name);

protected:
    void registerStep(int version, std::function<void()> step);
    void execute(const std::string& sql);
    platform::Connection& connection() { return fCon; }

    platform::Connection& fCon;

private:
    int fNewVersionNr;
    std::string fActivityText;
    std::map<std::string, std::function<void()>> fSteps;
};

class TdmProfileUpdateQueries : public TdmUpdateQueriesBase {
public:
    explicit TdmProfileUpdateQueries(platform::Connection& profileCon);

private:
    void UpdateToVersion1();
    void UpdateToVersion2();
};

class TdmDatabaseUpdateQueries : public TdmUpdateQueriesBase {
public:
    explicit TdmDatabaseUpdateQueries(platform::Connection& dbCon);
    void deletegreaterversions();
};

class TdmDatabaseVersionCheck {
public:
    // Works on the given connections of the profile database and the profiles database; each is open
    // whenever a check on it runs (the checks run right after a connection opened).
    TdmDatabaseVersionCheck(platform::Connection& dbCon, platform::Connection& profileCon);
    ~TdmDatabaseVersionCheck();

    void CheckForUpdates(bool ProfileDB);
    int GetDatabaseVersion(bool ProfileDB);

private:
    void CreateVersionTable(bool ProfileDB);
    TdmUpdateQueriesBase& module(bool ProfileDB);
    platform::Connection& connection(bool ProfileDB);
    std::unique_ptr<platform::Query> openQuery(bool ProfileDB, const std::string& sql);

    platform::Connection& fDbCon;
    platform::Connection& fProfileCon;
    std::unique_ptr<TdmDatabaseUpdateQueries> fdmDatabaseUpdateQueries;
    std::unique_ptr<TdmProfileUpdateQueries> fdmProfileUpdateQueries;
};
