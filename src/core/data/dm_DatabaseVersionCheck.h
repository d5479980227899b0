#pragma once
// Schema versions: every database records its steps in tbl_databaseVersion. The profiles database is
// brought to version 2; a profile database stays at version 0 and loses any step rows above it.
#include <functional>
#include <map>
#include <memory>
#include <string>

class TdmDatabaseConnection;
namespace platform {
class Connection;
}

// The step module of one kind of database: steps registered under "UpdateToVersion<N>".
class TdmUpdateQueriesBase {
public:
    TdmUpdateQueriesBase(TdmDatabaseConnection& con, bool profileDb, int newVersionNr,
                         std::string activityText);
    virtual ~TdmUpdateQueriesBase() = default;

    int NewVersionNr() const { return fNewVersionNr; }
    void UpdateToVersion(int version);
    void InsertNewDatabaseVersion(int number, const std::string& name);

protected:
    void registerStep(int version, std::function<void()> step);
    void execute(const std::string& sql);
    platform::Connection& connection();

    TdmDatabaseConnection& fCon;
    bool fProfileDb;

private:
    int fNewVersionNr;
    std::string fActivityText;
    std::map<std::string, std::function<void()>> fSteps;
};

class TdmProfileUpdateQueries : public TdmUpdateQueriesBase {
public:
    explicit TdmProfileUpdateQueries(TdmDatabaseConnection& con);

private:
    void UpdateToVersion1();
    void UpdateToVersion2();
};

class TdmDatabaseUpdateQueries : public TdmUpdateQueriesBase {
public:
    explicit TdmDatabaseUpdateQueries(TdmDatabaseConnection& con);
    void deletegreaterversions();
};

class TdmDatabaseVersionCheck {
public:
    explicit TdmDatabaseVersionCheck(TdmDatabaseConnection& con);
    ~TdmDatabaseVersionCheck();

    void CheckForUpdates(bool ProfileDB);
    int GetDatabaseVersion(bool ProfileDB);

private:
    void CreateVersionTable(bool ProfileDB);
    TdmUpdateQueriesBase& module(bool ProfileDB);

    TdmDatabaseConnection& fCon;
    std::unique_ptr<TdmDatabaseUpdateQueries> fdmDatabaseUpdateQueries;
    std::unique_ptr<TdmProfileUpdateQueries> fdmProfileUpdateQueries;
};
