#include "core/data/Profiles.h"

#include "core/admin/BackupFiles.h"
#include "core/data/ConnectionValues.h"
#include "core/data/DataFiles.h"
#include "core/data/SetAside.h"
#include "core/data/dm_DatabaseConnection.h"
#include "core/data/un_GeneralDatabaseMethods.h"
#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "core/platform/TcpProbe.h"
#include "core/reports/dm_Data.h"

#include <cstdint>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The longest path that the database engine opens; its file layer refuses longer ones.
constexpr size_t kEnginePathMax = 512;

// The longest file name that the file system of a folder holds, in bytes.
size_t nameMax(const std::string& dir)
{
    const long max = pathconf(dir.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : 255;
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool sameFile(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Whether a profile other than the one with the id exceptId (any profile with 0), or the current one,
// names the database file at path.
bool fileInUseElsewhere(const TdmDatabaseConnection& con, const std::string& path, int exceptId = 0)
{
    for (const auto& other : con.Profiles())
        if (other->Id() != exceptId && sameFile(other->GetDbPathName(), path))
            return true;
    const TProfile* current = con.Profile();
    return current && sameFile(current->GetDbPathName(), path);
}

// What a profile's database holds of reports that the office has not confirmed, read on a connection
// of its own that writes nothing; why it cannot be read, when it cannot.
struct TReportsNotAtOffice {
    std::int64_t count = 0;
    std::optional<std::string> unreadable;
};

TReportsNotAtOffice reportsNotAtOffice(const std::string& path)
{
    if (const std::optional<std::string> reason = UnusableProfileDatabase(path))
        return {0, reason};
    try {
        platform::Connection profileDb(path);
        profileDb.setReadOnly(true);
        profileDb.setSecureDelete(true);
        profileDb.open();
        return {TdmData::CountReportsNotAtOffice(profileDb), std::nullopt};
    } catch (const std::exception& e) {
        return {0, std::string(e.what())};
    }
}

// The question before a profile's database is deleted; it says how many of its reports the office has
// not confirmed, when there are any. Of a file that cannot be read it says so, that those reports
// cannot be counted, and where the file will be kept.
std::string deleteProfileQuestion(const std::string& databaseName, const std::string& path,
                                  const TReportsNotAtOffice& reports, const std::string& keptPath)
{
    const std::string question = translatestr("Weet u zeker dat u profiel %s wilt verwijderen", databaseName);
    if (reports.unreadable)
        return translatestr("Het databasebestand van dit profiel kan niet worden gelezen:") + "\n" + path +
               "\n" + *reports.unreadable + "\n\n" +
               translatestr(
                   "Daarom is niet bekend hoeveel bezoekverslagen het bevat waarvan het kantoor de "
                   "ontvangst nog niet heeft bevestigd. Het wordt niet verwijderd, maar bewaard als:") +
               "\n" + keptPath + "\n\n" + question;
    if (reports.count <= 0)
        return question;
    const std::string unconfirmed =
        reports.count == 1
            ? translatestr("Dit profiel bevat 1 bezoekverslag waarvan het kantoor de ontvangst nog "
                           "niet heeft bevestigd; het wordt met het profiel verwijderd.")
            : translatestr("Dit profiel bevat %s bezoekverslagen waarvan het kantoor de ontvangst nog "
                           "niet heeft bevestigd; ze worden met het profiel verwijderd.",
                           std::to_string(reports.count));
    return unconfirmed + "\n\n" + question;
}

} // namespace

std::string ProfileDatabaseName(const std::string& profileName, int year)
{
    return profileName + std::to_string(year) + ".sqlite3";
}

bool IsValidProfileFileName(const std::string& name)
{
    if (name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool IsValidProfileName(const std::string& profileName, int year)
{
    const std::string databaseName = ProfileDatabaseName(profileName, year);
    if (!IsValidProfileFileName(profileName) || !IsValidProfileFileName(databaseName))
        return false;
    const std::string dataDir = platform::paths().dataDir();
    const std::string longest = longestBackupFileName(databaseName);
    return longest.size() <= nameMax(dataDir) && platform::joinPath(dataDir, longest).size() < kEnginePathMax;
}

bool AcceptProfileName(const std::string& profileName, int year)
{
    if (IsValidProfileName(profileName, year))
        return true;
    platform::prompts().showMessage("Ongeldige profielnaam!");
    return false;
}

bool MakeProfile(const std::string& profileName, int year, const std::string& style,
                 const TConfigValues& config)
{
    TdmDatabaseConnection& con = CurrentDatabaseConnection();
    if (!AcceptProfileName(profileName, year))
        return false;
    const std::string databaseName = ProfileDatabaseName(profileName, year);
    const std::string dataDir = platform::paths().dataDir();
    const std::string path = platform::joinPath(dataDir, databaseName);
    if (DatabaseFilesExist(path)) {
        if (fileInUseElsewhere(con, path)) {
            platform::prompts().showMessage(
                databaseName +
                " bestaat al! U kunt het profiel niet overschrijven, verwijder eerst het oude profiel.");
            return false;
        }
        // Left by a new profile whose making was cut off, or put there by hand: it is kept, not
        // removed, and a new profile of that name can be made.
        const std::string kept =
            SetAsideDatabaseFiles(dataDir, databaseName, TSetAsideReason::NoProfile, platform::clock().now());
        platform::prompts().showMessage(
            translatestr("Het bestand %s in de map Data hoorde bij geen profiel; het is niet verwijderd, "
                         "maar bewaard als:",
                         databaseName) +
            "\n" + kept);
    }

    int id = 0;
    try {
        platform::copyDatabase(platform::joinPath(dataDir, "default.sqlite3"), path,
                               translatestr("Profiel aanmaken"));
        id = con.AddProfile(databaseName, profileName, year, style);
    } catch (...) {
        platform::removeDatabaseFiles(path);
        throw;
    }
    try {
        con.SetProfile(con.GetProfileById(id));
    } catch (...) {
        // When the new profile is current and only the screens' refresh after the switch failed, its
        // connection values are stored all the same: the error must not lose them.
        if (con.Profile() && con.Profile()->Id() == id && con.DbCon.connected())
            for (const auto& [name, value] : config)
                StoreConfigOption(value, name);
        throw;
    }
    for (const auto& [name, value] : config)
        StoreConfigOption(value, name);
    return true;
}

TConfigValues ProfileConnectionValues(const std::string& device, const std::string& host,
                                      const std::string& port, const std::string& transport,
                                      const std::string& account)
{
    return {{"mobiledeviceid", device},
            {"host", host},
            {"port", port},
            {"transport", transport},
            {"accountid", account}};
}

std::string YearConversionName(const std::string& currentName)
{
    std::string name = currentName;
    for (size_t pos = name.find("2018"); pos != std::string::npos; pos = name.find("2018", pos))
        name.erase(pos, 4);
    return name;
}

std::optional<std::string> YearConversionAccount(int account)
{
    const std::string next = std::to_string(static_cast<long long>(account) + 1);
    return OfficeNumber(next) ? std::optional(next) : std::nullopt;
}

bool DeleteProfileAndDatabase(int Id)
{
    TdmDatabaseConnection& con = CurrentDatabaseConnection();
    const TProfile* chosen = con.GetProfileById(Id);
    if (!chosen)
        return false;
    if (con.Profile() && con.Profile()->Id() == Id) {
        platform::prompts().showMessage("U kunt niet het profiel verwijderen waarin u aan het werk bent");
        return false;
    }
    const std::string databaseName = chosen->DatabaseName();
    const std::string path = chosen->GetDbPathName();
    const std::string dataDir = platform::paths().dataDir();
    // A database that another profile keeps is not deleted, and neither are its reports. What cannot be
    // read is not deleted either: it is kept aside, and said so.
    const bool present = fileExists(path);
    const bool shared = present && fileInUseElsewhere(con, path, Id);
    const TReportsNotAtOffice reports = present && !shared ? reportsNotAtOffice(path) : TReportsNotAtOffice{};
    const platform::DateTime asked = platform::clock().now();
    const std::string keptPath =
        reports.unreadable ? SetAsidePath(dataDir, databaseName, TSetAsideReason::Unreadable, asked) : "";

    bool confirmed = false;
    platform::prompts().question(deleteProfileQuestion(databaseName, path, reports, keptPath),
                                 platform::Buttons::YesNo,
                                 [&](int answer) { confirmed = answer == platform::mrYes; });
    if (!confirmed)
        return false;

    bool deleted = false;
    platform::Activity& activity = platform::activity();
    activity.showActivity("Database verwijderen");
    try {
        if (present && !shared && (databaseName.empty() || !IsValidProfileFileName(databaseName)))
            throw platform::Error("not a file of the Data folder");
        if (present && !shared && reports.unreadable) {
            const std::string kept =
                SetAsideDatabaseFiles(dataDir, databaseName, TSetAsideReason::Unreadable, asked);
            con.DeleteProfile(Id);
            deleted = true;
            activity.hideActivity();
            platform::prompts().showMessage(translatestr("Profiel succesvol verwijderd!") + "\n" +
                                            translatestr("Het databasebestand is bewaard als:") + "\n" +
                                            kept);
        } else if (present) {
            if (!shared)
                if (const std::error_code ec = platform::removeDatabaseFiles(path); ec || fileExists(path))
                    throw platform::Error(ec ? ec.message() : "not removed");
            con.DeleteProfile(Id);
            deleted = true;
            activity.hideActivity();
            if (!shared)
                platform::prompts().showMessage("Database succesvol verwijderd!");
        } else {
            // A profile whose database is gone has nothing left to delete but its row.
            con.DeleteProfile(Id);
            deleted = true;
            activity.hideActivity();
            platform::prompts().showMessage(translatestr("Profiel succesvol verwijderd!"));
        }
        con.LoadProfiles();
    } catch (const std::exception&) {
        activity.hideActivity();
        throw platform::Error("Fout tijdens verwijderen van bestand " + path);
    }
    activity.hideActivity();
    return deleted;
}

bool TestConnection(const std::string& host, const std::string& port)
{
    try {
        platform::probeTcp(host, platform::portFromText(port), ConnectionTestTimeoutMs,
                           ConnectionTestTimeoutMs);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string ConnectionTestMessage(const std::string& account, const std::string& device,
                                  const std::string& host, const std::string& port)
{
    if (const std::optional<TConnectionValue> unusable = UnusableOfficeNumber(account, device))
        return UnusableConnectionSettings(*unusable);
    return translatestr(TestConnection(host, port) ? "Test succesvol!" : "Geen Connectie met host!");
}
