#include "core/data/DataFiles.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"

#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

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

std::string DataFolderLockProblem(const std::string& dataDir)
{
    if (!exists(dataDir))
        return translatestr("De map Data bestaat niet:") + "\n" + dataDir + "\n\n" +
               translatestr(kStopsUnchanged);
    if (noRoom(dataDir))
        return translatestr("De schijf van de map Data is vol:") + "\n" + dataDir + "\n\n" +
               translatestr(kStopsUnchanged) + " " +
               translatestr("Maak ruimte vrij op de schijf en start het programma opnieuw.");
    return translatestr("In de map Data kan het slotbestand niet worden gemaakt:") + "\n" + dataDir + "\n\n" +
           translatestr(kStopsUnchanged);
}

void CheckProfileDatabaseFile(const std::string& path)
{
    std::string problem;
    if (!exists(path))
        problem = translatestr("Het databasebestand van dit profiel is niet gevonden:") + "\n" + path;
    else if (!writable(path))
        problem = fileNotWritable(path);
    else
        return;
    throw ProfileDatabaseUnusable(problem + "\n\n" +
                                  translatestr("Het profiel is niet geopend; er is niets gewijzigd."));
}
