#include "core/data/SetAside.h"

#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The endings of the files that SQLite keeps beside a database file, in the order in which they move.
constexpr const char* kBeside[] = {"-journal", "-wal", "-shm"};

constexpr int kMaxSequence = 1000;

// Whether anything lies at the path; a path that cannot be looked at counts as taken.
bool lies(const std::string& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Renames a file or folder to a name at which nothing lies, and never replaces what does lie there.
std::error_code renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return {errno, std::generic_category()};
    // A file system that cannot refuse to replace: the name is checked first.
    if (lies(to))
        return std::make_error_code(std::errc::file_exists);
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return {};
    return {errno, std::generic_category()};
}

} // namespace

std::string SetAsideName(const std::string& databaseName, TSetAsideReason reason,
                         const platform::DateTime& when, int sequence)
{
    std::string name = databaseName +
                       (reason == TSetAsideReason::Unreadable ? ".onleesbaar-" : ".zonder-profiel-") +
                       when.format("yyyymmddhhnnss");
    if (sequence > 1)
        name += "-" + std::to_string(sequence);
    return name;
}

bool DatabaseFilesExist(const std::string& path)
{
    if (lies(path))
        return true;
    for (const char* ending : kBeside)
        if (lies(path + ending))
            return true;
    return false;
}

std::string SetAsidePath(const std::string& dataDir, const std::string& databaseName, TSetAsideReason reason,
                         const platform::DateTime& when)
{
    for (int sequence = 1;; ++sequence) {
        const std::string path =
            platform::joinPath(dataDir, SetAsideName(databaseName, reason, when, sequence));
        if (!DatabaseFilesExist(path) || sequence >= kMaxSequence)
            return path;
    }
}

std::string SetAsideDatabaseFiles(const std::string& dataDir, const std::string& databaseName,
                                  TSetAsideReason reason, const platform::DateTime& when)
{
    const std::string path = platform::joinPath(dataDir, databaseName);
    const std::string kept = SetAsidePath(dataDir, databaseName, reason, when);
    const auto move = [&](const std::string& ending) {
        if (!lies(path + ending))
            return;
        if (const std::error_code ec = renameWithoutReplacing(path + ending, kept + ending))
            throw platform::Error(translatestr("Dit bestand in de map Data kan niet opzij worden gezet:") +
                                  "\n" + path + ending + "\n" + ec.message());
    };
    for (const char* ending : kBeside)
        move(ending);
    move("");
    return kept;
}
