#include "core/data/DataFiles.h"

#include "core/language/dm_Language.h"
#include "core/platform/Database.h"
#include "core/platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

std::optional<std::string> missingProfileTable(const std::vector<std::string>& tables)
{
    for (const char* table : kProfileTables)
        if (std::none_of(tables.begin(), tables.end(),
                         [&](const std::string& name) { return strcasecmp(name.c_str(), table) == 0; }))
            return std::string(table);
    return std::nullopt;
}

std::string missingTableText(const std::string& table)
{
    return translatestr("Het is geen database van een profiel: de tabel %s ontbreekt.", table);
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

} // namespace

std::optional<std::string> DataFolderProblem(const std::string& dataDir)
{
    if (!exists(dataDir))
        return std::nullopt;
    std::string problem;
    if (!writable(dataDir)) {
        problem = translatestr("De map Data kan niet worden beschreven:") + "\n" + dataDir;
    } else {
        const std::string profiles = dataDir + "/profiles.sqlite3";
        if (!exists(profiles) || writable(profiles))
            return std::nullopt;
        problem = fileNotWritable(profiles);
    }
    return problem + "\n\n" + translatestr(kStopsUnchanged);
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

std::optional<std::string> UnusableProfileDatabase(const std::string& path)
{
    struct stat file {};
    if (stat(path.c_str(), &file) != 0)
        return std::nullopt;
    if (S_ISDIR(file.st_mode))
        return translatestr("Het is een map, geen bestand.");
    // Nothing else is opened: a pipe or a device could keep the program waiting.
    if (!S_ISREG(file.st_mode))
        return translatestr("Het is geen gewoon bestand.");
    if (file.st_size == 0)
        return translatestr("Het bestand is leeg.");
    if (!hasDatabaseHeader(path))
        return translatestr("Het bestand is geen database.");
    try {
        if (const std::optional<std::string> table = missingProfileTable(platform::readTableNames(path)))
            return missingTableText(*table);
    } catch (const platform::DatabaseError& e) {
        switch (e.resultCode() & 0xFF) {
        case SQLITE_NOTADB:
            return translatestr("Het bestand is geen database.");
        case SQLITE_CORRUPT:
            return translatestr("Het bestand is beschadigd.");
        default: // not to be told by reading alone
            break;
        }
    }
    return std::nullopt;
}

void CheckProfileDatabaseFile(const std::string& path)
{
    if (!exists(path))
        refuse(translatestr("Het databasebestand van dit profiel is niet gevonden:") + "\n" + path);
    if (const std::optional<std::string> reason = UnusableProfileDatabase(path))
        refuseUnusable(path, *reason);
    if (!writable(path))
        refuse(fileNotWritable(path));
}

void CheckProfileTables(const std::string& path, const std::vector<std::string>& tables)
{
    if (const std::optional<std::string> table = missingProfileTable(tables))
        refuseUnusable(path, missingTableText(*table));
}
