#include "core/data/dm_DatabaseConnection.h"

#include "core/data/CommitRecords.h"
#include "core/data/DataFiles.h"
#include "core/data/TableIds.h"
#include "core/data/dm_DatabaseVersionCheck.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"

#include <algorithm>
#include <filesystem>
#include <utility>

TdmDatabaseConnection* dmDatabaseConnection = nullptr;

namespace {
std::function<void(const std::string&)>& profileListErrorSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

void reportProfileListError(const std::string& message)
{
    if (profileListErrorSink())
        profileListErrorSink()(message);
}
} // namespace

void TdmDatabaseConnection::setProfileListErrorSink(std::function<void(const std::string&)> sink)
{
    profileListErrorSink() = std::move(sink);
}

std::string TProfile::GetDbPathName() const
{
    return platform::joinPath(platform::paths().dataDir(), fDatabaseName);
}

TdmDatabaseConnection::TdmDatabaseConnection()
{
    ProfileCon.setDatabase(GetProfileDBPath());
    // The profiles database is installed with the program: a missing one is not made by opening it.
    ProfileCon.setMustExist(true);
    // A profile's database is never made by opening it: a missing file stays missing.
    DbCon.setMustExist(true);
    fdmDatabaseVersionCheck = std::make_unique<TdmDatabaseVersionCheck>(DbCon, ProfileCon);
    // What leaves a profile database (a sent or deleted report, its signatures) is overwritten with zeros.
    DbCon.setSecureDelete(true);
    DbCon.setAfterConnect([this](platform::Connection&) { dbConAfterConnect(); });
    ProfileCon.setAfterConnect([this](platform::Connection&) { profileConAfterConnect(); });
    platform::localNotifications().setReceiver([this](const std::string& name) {
        platform::reportErrors([&] { NotificationCenterReceiveLocalNotification(name); });
    });
}

TdmDatabaseConnection::~TdmDatabaseConnection()
{
    platform::localNotifications().setReceiver(nullptr);
    closeProfileDatabase();
    ProfileCon.close();
    if (dmDatabaseConnection == this)
        dmDatabaseConnection = nullptr;
}

void TdmDatabaseConnection::dbConAfterConnect()
{
    // A file that is no profile's database, or a damaged one, is left as it is: nothing below may write
    // into it. The check before a profile becomes current read its pages already; the open checks them
    // when that check could not tell, and always checks the tables.
    CheckOpenedProfileDatabase(DbCon, std::exchange(fPagesChecked, false));
    // The synchronisation commits each report on its own and the screens read while it runs.
    platform::useWriteAheadLog(DbCon);
    // A log that a program left when it was killed still holds the pages as they were before its last
    // removals: it is folded into the file and cut off before anything else is read.
    platform::truncateWriteAheadLog(DbCon);
    fdmDatabaseVersionCheck->CheckForUpdates(false);
    // Before any setting can change: a record of an earlier version keeps the account and device number
    // that the profile holds now, under which that version sent its report.
    adoptOlderCommitRecords(DbCon);
}

namespace {
// Closes a profile's database after emptying its write-ahead log, which the synchronisation could not do
// while another connection still read from it.
void closeEmptyingLog(platform::Connection& con)
{
    if (con.connected())
        platform::truncateWriteAheadLog(con);
    con.close();
}
} // namespace

void TdmDatabaseConnection::closeProfileDatabase()
{
    closeEmptyingLog(DbCon);
}

void TdmDatabaseConnection::profileConAfterConnect()
{
    // Nothing is written into a profiles database that is damaged or holds no profiles.
    CheckOpenedProfilesDatabase(ProfileCon);
    fdmDatabaseVersionCheck->CheckForUpdates(true);
}

std::unique_ptr<platform::Query> TdmDatabaseConnection::CreateQry(const std::string& SqlString, bool aActive,
                                                                  bool aProfileConnection)
{
    platform::Connection& con = aProfileConnection ? ProfileCon : DbCon;
    auto qry = std::make_unique<platform::Query>(con, SqlString);
    if (!con.connected())
        con.open();
    if (aActive)
        qry->open();
    return qry;
}

std::string TdmDatabaseConnection::GetProfileDBPath()
{
    return platform::joinPath(platform::paths().dataDir(), "profiles.sqlite3");
}

void TdmDatabaseConnection::OpenProfileDB()
{
    ProfileCon.open();
    LoadProfiles();
}

void TdmDatabaseConnection::LoadProfiles()
{
    std::unique_ptr<platform::Query> qry;
    try {
        qry = CreateQry("select * from profiles order by name asc", true, true);
    } catch (const std::exception& e) {
        reportProfileListError(e.what());
    }
    // The current profile object survives the reload apart from the list.
    fProfiles = ProfileList();
    if (!qry)
        return;
    try {
        for (; !qry->eof(); qry->next()) {
            fProfiles.push_back(std::make_shared<TProfile>(
                static_cast<int>(qry->field("id").asInteger()), qry->field("name").asString(),
                qry->field("databasename").asString(), static_cast<int>(qry->field("year").asInteger()),
                qry->hasField("style") ? qry->field("style").asString() : std::string()));
        }
    } catch (const std::exception& e) {
        reportProfileListError(e.what());
    }
}

void TdmDatabaseConnection::SetProfile(TProfile* Value)
{
    if (!Value)
        throw platform::Error("Error selecting profile Geen profiel gevonden");
    // A database that is missing, cannot be used or cannot be written is said before anything changes:
    // the current profile stays as it is.
    const bool pagesChecked = CheckProfileDatabaseFile(Value->GetDbPathName());
    // A listener may remove itself or others while it runs: each runs only while it is still there.
    std::vector<int> keys;
    for (const auto& entry : fProfileLeaving)
        keys.push_back(entry.first);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        const auto it = std::find_if(fProfileLeaving.begin(), fProfileLeaving.end(),
                                     [&](const auto& entry) { return entry.first == *key; });
        if (it != fProfileLeaving.end()) {
            const auto listener = it->second;
            listener();
        }
    }
    try {
        std::shared_ptr<TProfile> chosen;
        for (const auto& p : fProfiles)
            if (p.get() == Value)
                chosen = p;
        if (!chosen && fProfile.get() == Value)
            chosen = fProfile;
        if (!chosen) // not an entry of the list: keep a copy of it
            chosen = std::make_shared<TProfile>(*Value);
        fPagesChecked = pagesChecked;
        openInsteadOfCurrent(chosen);
        if (ChangeProfile)
            ChangeProfile();
    } catch (const ProfileDatabaseUnusable&) {
        forgetUnopenedProfile();
        throw;
    } catch (const std::exception& e) {
        forgetUnopenedProfile();
        throw platform::Error(std::string("Error selecting profile ") + e.what());
    }
}

void TdmDatabaseConnection::openInsteadOfCurrent(const std::shared_ptr<TProfile>& chosen)
{
    // The current profile's database stays open, aside, until the chosen one has opened: when that
    // fails (a full disk, a damaged file), the current profile is current and open as it was, without
    // having been closed and opened again.
    platform::Connection previous;
    DbCon.handOverTo(previous);
    const std::shared_ptr<TProfile> previousProfile = fProfile;
    try {
        fProfile = chosen;
        DbCon.setDatabase(fProfile->GetDbPathName());
        DbCon.open();
    } catch (...) {
        fProfile = previousProfile;
        previous.handOverTo(DbCon);
        throw;
    }
    closeEmptyingLog(previous);
}

void TdmDatabaseConnection::forgetUnopenedProfile()
{
    // A profile whose database did not open is not current: it counts as open nowhere (it can be
    // deleted), and no statement opens its file later on.
    fPagesChecked = false;
    if (DbCon.connected())
        return;
    fProfile.reset();
    DbCon.setDatabase({});
}

int TdmDatabaseConnection::AddProfileLeaving(std::function<void()> listener)
{
    fProfileLeaving.emplace_back(fNextLeavingKey, std::move(listener));
    return fNextLeavingKey++;
}

void TdmDatabaseConnection::RemoveProfileLeaving(int key)
{
    std::erase_if(fProfileLeaving, [key](const auto& entry) { return entry.first == key; });
}

int TdmDatabaseConnection::AddProfile(const std::string& DatabaseName, const std::string& profileName,
                                      int Year, const std::string& Style)
{
    const int Id = static_cast<int>(GetMaxColumn(ProfileCon, "profiles", "id")) + 1;
    try {
        auto qry =
            CreateQry("insert into profiles (databasename, id, name, year, style) values (:databasename, "
                      ":id, :name, :year, :style);",
                      false, true);
        qry->param("databasename", DatabaseName)
            .param("id", Id)
            .param("name", profileName)
            .param("year", Year);
        qry->param("style", Style);
        qry->execute();
    } catch (...) {
        LoadProfiles();
        throw;
    }
    LoadProfiles();
    return Id;
}

void TdmDatabaseConnection::DeleteProfile(int Id)
{
    try {
        auto qry = CreateQry("delete from profiles where id=:id;", false, true);
        qry->param("id", Id);
        qry->execute();
    } catch (...) {
        LoadProfiles();
        throw;
    }
    LoadProfiles();
}

void TdmDatabaseConnection::UpdateProfileStyle(const std::string& Style)
{
    if (!fProfile)
        return;
    auto qry = CreateQry("update profiles set style=:style where id=:id;", false, true);
    qry->param("style", Style).param("id", fProfile->Id());
    qry->execute();
    fProfile->setStyle(Style);
    LoadProfiles();
}

namespace {
template <typename Pred> TProfile* findLast(const TdmDatabaseConnection::ProfileList& list, Pred pred)
{
    TProfile* found = nullptr;
    for (const auto& p : list)
        if (pred(*p))
            found = p.get();
    return found;
}
} // namespace

TProfile* TdmDatabaseConnection::GetProfileById(int Id) const
{
    return findLast(fProfiles, [Id](const TProfile& p) { return p.Id() == Id; });
}

TProfile* TdmDatabaseConnection::GetProfileByName(const std::string& aName) const
{
    return findLast(fProfiles, [&](const TProfile& p) { return p.Name() == aName; });
}

TProfile* TdmDatabaseConnection::GetProfileByDatabase(const std::string& aDatabase) const
{
    return findLast(fProfiles, [&](const TProfile& p) { return p.DatabaseName() == aDatabase; });
}

void TdmDatabaseConnection::AddHXVersion(int Major, int Minor, int Release, int Build)
{
    if (!fHXVersions)
        fHXVersions = std::make_unique<std::vector<THXVersion>>();
    fHXVersions->emplace_back(Major, Minor, Release, Build);
}

void TdmDatabaseConnection::AddEditHxVersion(int Year, int version, int subversion, int build)
{
    auto sel =
        CreateQry("select * from tbl_hx_version_compatibilty_check where hvc_year=:hvc_year", false, true);
    sel->param("hvc_year", Year);
    sel->open();
    const bool exists = !sel->isEmpty();
    auto qry =
        CreateQry(exists ? "update tbl_hx_version_compatibilty_check set hvc_version=:hvc_version, "
                           "hvc_subversion=:hvc_subversion, hvc_build=:hvc_build where hvc_year=:hvc_year"
                         : "insert into tbl_hx_version_compatibilty_check (hvc_year, hvc_version, "
                           "hvc_subversion, hvc_build) values (:hvc_year, :hvc_version, :hvc_subversion, "
                           ":hvc_build)",
                  false, true);
    qry->param("hvc_year", Year).param("hvc_version", version).param("hvc_subversion", subversion);
    qry->param("hvc_build", build);
    qry->execute();
}

void TdmDatabaseConnection::DeleteAllDatabases()
{
    closeProfileDatabase();
    fProfile.reset();
    LoadProfiles();
    const ProfileList snapshot = fProfiles;
    for (const auto& p : snapshot) {
        std::error_code ec;
        const std::string path = p->GetDbPathName();
        if (std::filesystem::exists(path, ec)) {
            platform::removeDatabaseFiles(path);
            DeleteProfile(p->Id());
        }
    }
}

void TdmDatabaseConnection::SetNotification(const std::string& messagetext)
{
    ResetNotification();
    if (!fProfile)
        return;
    const platform::DateTime due = platform::clock().now().addDays(30.0 / (24 * 60));
    platform::localNotifications().schedule(fProfile->DatabaseName(), fProfile->Name() + ": " + messagetext,
                                            due);
}

void TdmDatabaseConnection::ResetNotification()
{
    if (fProfile)
        platform::localNotifications().cancel(fProfile->DatabaseName());
}

void TdmDatabaseConnection::NotificationCenterReceiveLocalNotification(const std::string& name)
{
    if (!MainFormShown || !MainFormShown())
        return;
    if (fProfile && name == fProfile->DatabaseName())
        return;
    TProfile* profile = GetProfileByDatabase(name);
    if (!profile)
        return;
    SetProfile(profile);
    if (ShowMainForm)
        ShowMainForm();
}

TdmDatabaseConnection& CurrentDatabaseConnection()
{
    if (!dmDatabaseConnection)
        throw platform::Error("Geen databaseverbinding");
    return *dmDatabaseConnection;
}
