/*
 * Brings a database's schema to the version its step module targets, recording each step as a row
 * of tbl_databaseVersion. TdmDatabaseVersionCheck picks the connection and module for either
 * database. CheckForUpdates reads the version through GetDatabaseVersion, which creates the
 * version table with a version 0 row when it is missing. It then has the module run each later
 * step in turn. Each step runs in its own transaction and writes its version row inside it, so the
 * row is committed only together with that step's changes.
 */
#include "core/data/dm_DatabaseVersionCheck.h"

#include "core/data/un_GeneralMethods.h"
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"

using platform::Error;

TdmUpdateQueriesBase::TdmUpdateQueriesBase(platform::Connection& con, int newVersionNr,
                                           std::string activityText)
    : fCon(con), fNewVersionNr(newVersionNr), fActivityText(std::move(activityText))
{
}

// Keys use the same "UpdateToVersion<N>" text that UpdateToVersion looks up; registering a version
// twice keeps the later step.
void TdmUpdateQueriesBase::registerStep(int version, std::function<void()> step)
{
    fSteps["UpdateToVersion" + std::to_string(version)] = std::move(step);
}

void TdmUpdateQueriesBase::execute(const std::string& sql)
{
    platform::Query(fCon, sql).execute();
}

// The activity is labelled with the module's text and the number, e.g. "Profiel Database updaten
// naar versie 2". A missing step, or any error inside a step, comes out as "Error updaten versie
// N! " with the cause, and the commit is then skipped.
void TdmUpdateQueriesBase::UpdateToVersion(int version)
{
    const platform::ActivityScope activity(fActivityText + std::to_string(version));
    try {
        platform::Transaction step(connection());
        const auto it = fSteps.find("UpdateToVersion" + std::to_string(version));
        if (it == fSteps.end())
            throw Error("Geen stap voor versie " + std::to_string(version));
        it->second();
        step.commit();
    } catch (const std::exception& e) {
        throw Error("Error updaten versie " + std::to_string(version) + "! " + e.what());
    }
}

void TdmUpdateQueriesBase::InsertNewDatabaseVersion(int number, const std::string& name)
{
    try {
        platform::Query qry(fCon, "insert into tbl_databaseVersion(vs_number,vs_name,vs_appVersion) "
                                  "values(:vs_number,:vs_name,:vs_appVersion);");
        qry.param("vs_number", number).param("vs_name", name).param("vs_appVersion", GetAppVersion());
        qry.execute();
    } catch (const std::exception& e) {
        throw Error(std::string("Error inserten new databaseVersion ") + e.what());
    }
}

TdmProfileUpdateQueries::TdmProfileUpdateQueries(platform::Connection& profileCon)
    : TdmUpdateQueriesBase(profileCon, 2, "Profiel Database updaten naar versie ")
{
    registerStep(1, [this] { UpdateToVersion1(); });
    registerStep(2, [this] { UpdateToVersion2(); });
}

// Profiles database step 1: adds the compatibility-check table and gives every profile without a
// year the year 2016.
void TdmProfileUpdateQueries::UpdateToVersion1()
{
    // creates, inserts, alters, updates
    execute("CREATE TABLE tbl_hx_version_compatibilty_check (hvc_id INTEGER PRIMARY KEY, hvc_year INTEGER, "
            "hvc_version INTEGER, hvc_subversion INTEGER, hvc_build INTEGER);");
    platform::Query upd(fCon, "UPDATE profiles set year=:year where year is null;");
    upd.param("year", 2016);
    upd.execute();
    InsertNewDatabaseVersion(1, "HX version update");
}

// Step 2: adds the style column and sets "red" on every profile that has none.
void TdmProfileUpdateQueries::UpdateToVersion2()
{
    execute("ALTER TABLE profiles add style TEXT;");
    platform::Query upd(fCon, "UPDATE profiles set style=:style where style is null;");
    upd.param("style", "red");
    upd.execute();
    InsertNewDatabaseVersion(2, "profiel style update");
}

// Target version 0 with no steps: a profile database is never stepped forward, only trimmed back.
TdmDatabaseUpdateQueries::TdmDatabaseUpdateQueries(platform::Connection& dbCon)
    : TdmUpdateQueriesBase(dbCon, 0, "Database updaten naar versie ")
{
}

// Drops the version rows above the target, 0, so the version read next is at most the target; the
// count skips the delete when there is nothing to drop.
void TdmDatabaseUpdateQueries::deletegreaterversions()
{
    const std::string target = std::to_string(NewVersionNr());
    platform::Query qry(fCon, "select count(*) aant from tbl_databaseVersion where vs_number>" + target);
    qry.open();
    if (qry.field("aant").asInteger() > 0)
        execute("delete from tbl_databaseVersion where vs_number>" + target);
}

TdmDatabaseVersionCheck::TdmDatabaseVersionCheck(platform::Connection& dbCon,
                                                 platform::Connection& profileCon)
    : fDbCon(dbCon), fProfileCon(profileCon),
      fdmDatabaseUpdateQueries(std::make_unique<TdmDatabaseUpdateQueries>(dbCon)),
      fdmProfileUpdateQueries(std::make_unique<TdmProfileUpdateQueries>(profileCon))
{
}

TdmDatabaseVersionCheck::~TdmDatabaseVersionCheck() = default;

platform::Connection& TdmDatabaseVersionCheck::connection(bool ProfileDB)
{
    return ProfileDB ? fProfileCon : fDbCon;
}

std::unique_ptr<platform::Query> TdmDatabaseVersionCheck::openQuery(bool ProfileDB, const std::string& sql)
{
    auto qry = std::make_unique<platform::Query>(connection(ProfileDB), sql);
    qry->open();
    return qry;
}

TdmUpdateQueriesBase& TdmDatabaseVersionCheck::module(bool ProfileDB)
{
    if (ProfileDB)
        return *fdmProfileUpdateQueries;
    return *fdmDatabaseUpdateQueries;
}

// Example with the profiles database, target 2: at version 0 steps 1 and 2 run, at 1 only step 2,
// at 2 or above none. A profile database at 3 loses its rows above 0 and is read again, so the
// loop runs nothing. The profiles database is never trimmed.
void TdmDatabaseVersionCheck::CheckForUpdates(bool ProfileDB)
{
    TdmUpdateQueriesBase& m = module(ProfileDB);
    const int target = m.NewVersionNr();
    int v = GetDatabaseVersion(ProfileDB);
    if (!ProfileDB && v > target) {
        fdmDatabaseUpdateQueries->deletegreaterversions();
        v = GetDatabaseVersion(ProfileDB);
    }
    for (int n = v + 1; n <= target; ++n)
        m.UpdateToVersion(n);
}

// A database without tbl_databaseVersion gets the table, with a version 0 row, in one transaction
// and reports 0. Otherwise the highest recorded number is the version; no row, or a value that
// asInteger cannot convert, counts as 0.
int TdmDatabaseVersionCheck::GetDatabaseVersion(bool ProfileDB)
{
    auto qry = openQuery(
        ProfileDB, "SELECT name FROM sqlite_master WHERE type=\"table\" AND name=\"tbl_databaseVersion\";");
    if (qry->isEmpty()) {
        platform::Connection& con = connection(ProfileDB);
        try {
            platform::Transaction step(con);
            CreateVersionTable(ProfileDB);
            module(ProfileDB).InsertNewDatabaseVersion(0, "Version tabel update");
            step.commit();
        } catch (const std::exception& e) {
            throw Error(std::string("Error updaten versie 0! ") + e.what());
        }
        return 0;
    }
    auto ver = openQuery(ProfileDB, "select MAX(vs_number) version from tbl_databaseVersion;");
    if (ver->eof())
        return 0;
    try {
        return static_cast<int>(ver->field("version").asInteger());
    } catch (const platform::ConversionError&) {
        return 0;
    }
}

void TdmDatabaseVersionCheck::CreateVersionTable(bool ProfileDB)
{
    platform::Query(connection(ProfileDB),
                    "CREATE TABLE tbl_databaseVersion (vs_id\tINTEGER,vs_number\tINTEGER,vs_name\tTEXT,"
                    "vs_appVersion\tTEXT,PRIMARY KEY(vs_id));")
        .execute();
}
