/*
 * Makes, names, encodes and clears up backups of a profile database. CreateBackup first clears
 * leftovers through RemoveUnfinishedBackups, copies the database under the ".partial" name, then
 * takes the final name through claimName, moving to the next sequence from backupFileName while a
 * name is taken. sendBackup encodes the finished file with EncodeBackupToStream, hands it on and
 * deletes it. isUnfinishedBackupName matches only names shaped like those that partialName
 * produces, or the engine's journal beside one, so the clean-up leaves other files alone.
 */
#include "core/admin/BackupFiles.h"

#include "core/platform/Base64.h"
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBase64LineLength = 76;
constexpr int kMaxSequence = 1000;

// Gives the complete copy its final name without replacing any file; false when the name is in use.
bool claimName(const fs::path& partial, const fs::path& target)
{
    std::error_code ec;
    // Creating a hard link fails when the target exists, so the name is taken without overwriting
    // anything; only after success is the partial name removed.
    fs::create_hard_link(partial, target, ec);
    if (!ec) {
        fs::remove(partial, ec);
        return true;
    }
    // The link can also fail for another reason while the target exists; the name then still
    // counts as in use.
    if (ec == std::errc::file_exists || fs::exists(target))
        return false;
    // A file system without hard links: the name is free, so the copy can be renamed to it.
    fs::rename(partial, target);
    return true;
}

} // namespace

std::string TBackupFile::path() const
{
    return platform::joinPath(Directory, FileName);
}

std::string backupFileName(const platform::DateTime& now, const std::string& databaseName, int sequence)
{
    std::string name = "Backup_" + now.format("yyyymmddhhnnss");
    // Sequence 1 adds nothing, so the first backup in a second has no suffix; sequence 3 puts "-3"
    // between the time and the "_".
    if (sequence > 1)
        name += "-" + std::to_string(sequence);
    return name + "_" + databaseName;
}

namespace {
constexpr std::string_view kPartial = ".partial";

// The temporary name under which a backup is written until it is complete.
std::string partialName(const std::string& path)
{
    return path + std::string(kPartial);
}

// Whether a file name is that of a backup's temporary copy or of the journal beside one:
// "Backup_" + 14 digits, a sequence ("-" and digits) or none, "_", a database name, ".partial" and
// "-journal" or nothing.
bool isUnfinishedBackupName(std::string_view name)
{
    constexpr std::string_view prefix = "Backup_";
    constexpr std::string_view journal = "-journal";
    if (!name.starts_with(prefix))
        return false;
    if (name.ends_with(journal))
        name.remove_suffix(journal.size());
    if (!name.ends_with(kPartial))
        return false;
    name.remove_suffix(kPartial.size());
    name.remove_prefix(prefix.size());
    const auto digits = [&name] {
        size_t n = 0;
        while (n < name.size() && name[n] >= '0' && name[n] <= '9')
            ++n;
        name.remove_prefix(n);
        return n;
    };
    // Exactly 14 digits, the length of the yyyymmddhhnnss stamp, must follow the prefix.
    if (digits() != 14)
        return false;
    if (name.starts_with('-')) {
        name.remove_prefix(1);
        if (digits() == 0)
            return false;
    }
    // Requires the "_" and at least one character of a database name after it.
    return name.size() > 1 && name.front() == '_';
}
} // namespace

void RemoveUnfinishedBackups(const std::string& dataDir)
{
    std::error_code ec;
    // A folder that cannot be listed, or an error while iterating, ends the walk quietly.
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // Symlinks and entries that are not regular files stay even when the name matches; removal
        // errors are ignored, so one stuck file does not stop the rest.
        if (isUnfinishedBackupName(it->path().filename().string()) && it->is_regular_file(ignored) &&
            !it->is_symlink(ignored))
            fs::remove(it->path(), ignored);
    }
}

std::string longestBackupFileName(const std::string& databaseName)
{
    // Any fixed time gives the same length, since the stamp always has 14 digits; kMaxSequence
    // gives the longest suffix.
    const platform::DateTime any = platform::DateTime::fromParts({2000, 1, 1, 0, 0, 0, 0});
    return partialName(backupFileName(any, databaseName, kMaxSequence)) + "-journal";
}

TBackupFile CreateBackup(const std::string& dataDir, const std::string& databaseName,
                         const platform::DateTime& now, int busyTimeoutMs)
{
    TBackupFile file{dataDir, backupFileName(now, databaseName)};
    const fs::path partial = fs::path(partialName(file.path()));
    try {
        RemoveUnfinishedBackups(dataDir);
        platform::backupDatabase(platform::joinPath(dataDir, databaseName), partial.string(), busyTimeoutMs);
        // The first try uses the name without a sequence. Names with sequences 2 to 1000 follow,
        // and once the name with sequence 1000 is taken, sequence 1001 raises.
        for (int sequence = 2; !claimName(partial, file.path()); ++sequence) {
            if (sequence > kMaxSequence)
                throw platform::Error("no free name for " + file.FileName);
            file.FileName = backupFileName(now, databaseName, sequence);
        }
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove(partial, ec);
        throw platform::Error(std::string("Failed to backup! Exception:") + e.what());
    }
    return file;
}

std::string EncodeBackupToStream(const TBackupFile& file)
{
    std::ifstream in(file.path(), std::ios::binary);
    if (!in)
        throw platform::Error("Cannot open file \"" + file.path() + "\"");
    std::ostringstream bytes;
    // Reads the whole file into memory before encoding it.
    bytes << in.rdbuf();
    if (in.bad())
        throw platform::Error("Cannot read file \"" + file.path() + "\"");
    return platform::base64Encode(bytes.str(), kBase64LineLength);
}

void sendBackup(const TBackupFile& file, const TBackupSend& send)
{
    // The failure is held so that the file is deleted before it is rethrown; a delete error is
    // reported only when encoding and sending succeeded.
    std::exception_ptr failure;
    try {
        const std::string data = EncodeBackupToStream(file);
        send(file.FileName, data);
    } catch (...) {
        failure = std::current_exception();
    }
    std::error_code ec;
    fs::remove(file.path(), ec);
    if (failure)
        std::rethrow_exception(failure);
    if (ec)
        throw platform::Error("Cannot delete file \"" + file.path() + "\": " + ec.message());
}
