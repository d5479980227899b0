#include "core/data/DataFiles.h"

#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace {

// The tables that every profile's database holds and that the program reads or writes as soon as the
// profile is open or synchronised: its configuration (with the records of reports that await the
// office), the synchronisation's bookkeeping and the tables of the reports.
constexpr const char* kProfileTables[] = {
    "Configurations",
    "syncevents",
    "remotesets",
    "editstate",
    "tbl_visitreport_sendque",
    "tbl_document_groups",
    "tbl_visitreport_elements",
    "tbl_visitreport_appointments",
};

// The table of the profiles database that the program reads first.
constexpr const char* kProfilesTable = "profiles";

// The first bytes of every SQLite database file.
constexpr char kDatabaseHeader[] = "SQLite format 3";

// Whether the file or folder exists; an error other than its absence counts as existing, so that the
// check that follows says why it cannot be used.
bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0 || errno != ENOENT;
}

// Whether this process may write the file or folder (a read-only file system included).
bool writable(const std::string& path)
{
    return access(path.c_str(), W_OK) == 0;
}

std::string fileNotWritable(const std::string& path)
{
    return translatestr("Dit bestand in de map Data kan niet worden beschreven:") + "\n" + path;
}

// Whether the disk of the folder has no block, or no file entry, left for this process. A file system
// that counts no file entries (it reports none at all) is judged by its blocks alone.
bool noRoom(const std::string& path)
{
    struct statvfs disk {};
    if (statvfs(path.c_str(), &disk) != 0)
        return false;
    return disk.f_bavail == 0 || (disk.f_files > 0 && disk.f_favail == 0);
}

const char* const kStopsUnchanged = "Het programma stopt zonder iets te wijzigen.";
const char* const kNoDatabase = "Het bestand is geen database.";
const char* const kDamaged = "Het bestand is beschadigd.";

[[noreturn]] void refuse(const std::string& problem)
{
    throw ProfileDatabaseUnusable(problem + "\n\n" +
                                  translatestr("Het profiel is niet geopend; er is niets gewijzigd."));
}

[[noreturn]] void refuseUnusable(const std::string& path, const std::string& reason)
{
    refuse(translatestr("Het databasebestand van dit profiel kan niet worden gebruikt:") + "\n" + path +
           "\n" + reason);
}

bool hasTable(const std::vector<std::string>& tables, const char* table)
{
    return std::any_of(tables.begin(), tables.end(),
                       [&](const std::string& name) { return strcasecmp(name.c_str(), table) == 0; });
}

// Why tables read from a database file are not those that the program needs, or nothing.
using MissingTable = std::optional<std::string> (*)(const std::vector<std::string>& tables);

std::optional<std::string> missingProfileTable(const std::vector<std::string>& tables)
{
    for (const char* table : kProfileTables)
        if (!hasTable(tables, table))
            return translatestr("Het is geen database van een profiel: de tabel %s ontbreekt.", table);
    return std::nullopt;
}

std::optional<std::string> missingProfilesTable(const std::vector<std::string>& tables)
{
    if (hasTable(tables, kProfilesTable))
        return std::nullopt;
    return translatestr("Het is geen profielendatabase: de tabel %s ontbreekt.", kProfilesTable);
}

// What the engine's failure to read a file says of it: no database, or a damaged one; nothing when
// reading cannot tell (another program locks it, the disk cannot be read).
std::optional<std::string> unreadable(const platform::DatabaseError& e)
{
    switch (e.resultCode() & 0xFF) {
    case SQLITE_NOTADB:
        return translatestr(kNoDatabase);
    case SQLITE_CORRUPT:
        return translatestr(kDamaged);
    default:
        return std::nullopt;
    }
}

// Whether the file begins as a database does; true when it cannot be opened at all (the open then says
// why).
bool hasDatabaseHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return true;
    char head[sizeof kDatabaseHeader] = {};
    in.read(head, sizeof head);
    return in.gcount() == sizeof head && std::memcmp(head, kDatabaseHeader, sizeof head) == 0;
}

// Whether a log or a journal of SQLite lies beside the file; an error other than its absence counts as
// one, so that SQLite judges.
bool logOrJournalBeside(const std::string& path)
{
    for (const char* suffix : {"-wal", "-journal"})
        if (exists(path + suffix))
            return true;
    return false;
}

// What a check of a database file found: why it cannot be used, and whether reading told anything at
// all.
struct Judgement {
    std::optional<std::string> unusable;
    bool told = true;
};

// Judges a database file that exists and must hold the tables that missingTable asks for.
Judgement judgeDatabaseFile(const std::string& path, MissingTable missingTable)
{
    struct stat file {};
    if (stat(path.c_str(), &file) != 0)
        return {std::nullopt, false};
    if (S_ISDIR(file.st_mode))
        return {translatestr("Het is een map, geen bestand.")};
    // Nothing else is opened: a pipe or a device could keep the program waiting.
    if (!S_ISREG(file.st_mode))
        return {translatestr("Het is geen gewoon bestand.")};
    // SQLite would take an empty file for an empty database and remove a log beside it.
    if (file.st_size == 0)
        return {translatestr("Het bestand is leeg.")};
    // A log or a journal may hold the first page as it was before a crash tore it in the file: then
    // SQLite judges, after its own recovery.
    if (!logOrJournalBeside(path) && !hasDatabaseHeader(path))
        return {translatestr(kNoDatabase)};
    try {
        const platform::DatabaseFileReading reading = platform::readDatabaseFile(path);
        if (reading.quickCheck != "ok")
            return {translatestr(kDamaged)};
        return {missingTable(reading.tables)};
    } catch (const platform::DatabaseError& e) {
        const std::optional<std::string> why = unreadable(e);
        return {why, why.has_value()};
    }
}

// Judges a database that the connection has just opened, before anything is written into it: its pages
// (unless they were checked before the open) and its tables. A connection that finds it unusable leaves
// the files as they are when it closes.
std::optional<std::string> judgeOpenedDatabase(platform::Connection& con, bool pagesChecked,
                                               MissingTable missingTable)
{
    std::optional<std::string> unusable;
    try {
        if (!pagesChecked && platform::quickCheck(con) != "ok")
            unusable = translatestr(kDamaged);
        else
            unusable = missingTable(con.tableNames());
    } catch (const platform::DatabaseError& e) {
        unusable = unreadable(e);
        if (!unusable) {
            platform::leaveFilesAsTheyAreOnClose(con);
            throw;
        }
    }
    if (unusable)
        platform::leaveFilesAsTheyAreOnClose(con);
    return unusable;
}

std::string profilesDatabaseProblem(const std::string& problem)
{
    return problem + "\n\n" + translatestr(kStopsUnchanged) + " " +
           translatestr("Zet een goede kopie van het bestand terug of vraag de support om hulp; de "
                        "databases van de profielen zijn niet aangeraakt.");
}

std::string unusableProfilesDatabase(const std::string& path, const std::string& reason)
{
    return profilesDatabaseProblem(translatestr("De profielendatabase kan niet worden gebruikt:") + "\n" +
                                   path + "\n" + reason);
}

} // namespace

std::optional<std::string> DataFolderProblem(const std::string& dataDir)
{
    if (!exists(dataDir))
        return std::nullopt;
    if (!writable(dataDir))
        return translatestr("De map Data kan niet worden beschreven:") + "\n" + dataDir + "\n\n" +
               translatestr(kStopsUnchanged);
    const std::string profiles = platform::joinPath(dataDir, "profiles.sqlite3");
    if (!exists(profiles))
        return profilesDatabaseProblem(translatestr("De profielendatabase is niet gevonden:") + "\n" +
                                       profiles);
    if (const std::optional<std::string> reason = UnusableProfilesDatabase(profiles))
        return unusableProfilesDatabase(profiles, *reason);
    if (!writable(profiles))
        return fileNotWritable(profiles) + "\n\n" + translatestr(kStopsUnchanged);
    return std::nullopt;
}

std::string DataFolderLockProblem(const std::string& dataDir, const std::string& lockFile, int cause)
{
    if (!exists(dataDir))
        return translatestr("De map Data bestaat niet:") + "\n" + dataDir + "\n\n" +
               translatestr(kStopsUnchanged);
    if (noRoom(dataDir))
        return translatestr("De schijf van de map Data is vol:") + "\n" + dataDir + "\n\n" +
               translatestr(kStopsUnchanged) + " " +
               translatestr("Maak ruimte vrij op de schijf en start het programma opnieuw.");
    // What lies in the lock file's place is the user's: it is named, and left as it is.
    struct stat inPlace {};
    if (lstat(lockFile.c_str(), &inPlace) == 0 && !S_ISREG(inPlace.st_mode)) {
        const bool folder = S_ISDIR(inPlace.st_mode);
        return translatestr(folder ? "In de map Data kan het slotbestand niet worden gemaakt: op zijn plaats "
                                     "staat een map:"
                                   : "In de map Data kan het slotbestand niet worden gemaakt: op zijn plaats "
                                     "staat iets dat geen gewoon bestand is:") +
               "\n" + lockFile + "\n\n" + translatestr(kStopsUnchanged) + " " +
               translatestr(folder ? "Geef die map een andere naam of verplaats hem, en start het programma "
                                     "opnieuw."
                                   : "Geef het een andere naam of verplaats het, en start het programma "
                                     "opnieuw.");
    }
    return translatestr("In de map Data kan het slotbestand niet worden gemaakt:") + "\n" + dataDir +
           (cause != 0 ? "\n(" + std::generic_category().message(cause) + ")" : std::string()) + "\n\n" +
           translatestr(kStopsUnchanged);
}

std::optional<std::string> UnusableProfilesDatabase(const std::string& path)
{
    return judgeDatabaseFile(path, missingProfilesTable).unusable;
}

void CheckOpenedProfilesDatabase(platform::Connection& con)
{
    if (const std::optional<std::string> reason = judgeOpenedDatabase(con, false, missingProfilesTable))
        throw platform::Error(unusableProfilesDatabase(con.database(), *reason));
}

std::optional<std::string> UnusableProfileDatabase(const std::string& path)
{
    return judgeDatabaseFile(path, missingProfileTable).unusable;
}

bool CheckProfileDatabaseFile(const std::string& path)
{
    if (!exists(path))
        refuse(translatestr("Het databasebestand van dit profiel is niet gevonden:") + "\n" + path);
    const Judgement judgement = judgeDatabaseFile(path, missingProfileTable);
    if (judgement.unusable)
        refuseUnusable(path, *judgement.unusable);
    if (!writable(path))
        refuse(fileNotWritable(path));
    return judgement.told;
}

void CheckOpenedProfileDatabase(platform::Connection& con, bool pagesChecked)
{
    if (const std::optional<std::string> reason = judgeOpenedDatabase(con, pagesChecked, missingProfileTable))
        refuseUnusable(con.database(), *reason);
}
