#include "core/data/DataFiles.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"

#include <cerrno>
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
    return problem + "\n\n" + translatestr("Het programma stopt zonder iets te wijzigen.");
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
