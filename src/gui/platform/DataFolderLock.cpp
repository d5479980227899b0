#include "gui/platform/DataFolderLock.h"

#include "core/data/DataFiles.h"
#include "core/language/SecondStart.h"
#include "core/platform/FileDescriptor.h"
#include "core/platform/Services.h"
#include "gui/platform/StringConversion.h"

#include <QDir>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qtplatform {

const char* const DataFolderLock::kFileName = "bezoekverslagen.lock";

DataFolderLock::DataFolderLock(const std::string& dataDir)
    : m_path(toStdString(QDir(toQString(dataDir)).filePath(QString::fromLatin1(kFileName)))),
      m_file(toQString(m_path))
{
    // The program runs for days without touching the file: only a holder that no longer holds it makes a
    // lock stale, never its age.
    m_file.setStaleLockTime(0);
}

namespace {

// A lock file is made empty and written by its maker once the maker holds its file lock: an empty file
// that changed less than this long ago may be one that another start is making right now.
constexpr std::chrono::seconds kMaking{1};
// How long a start goes on judging lock files that are being made or replaced by other starts.
constexpr std::chrono::seconds kJudging{3};

// What a lock file that lies in the folder turned out to be.
enum class Found {
    Held,   // someone holds its file lock
    Gone,   // it was left behind and has been removed, or it went or was replaced meanwhile
    Making, // an empty file that another start may be making, or one that another start is removing
    NoFile, // what lies in its place is no regular file (a folder, a link, a pipe)
    Failed  // it cannot be judged or removed (the cause is set)
};

bool changedLately(const struct stat& file)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto age = std::chrono::seconds(now.tv_sec - file.st_mtim.tv_sec) +
                     std::chrono::nanoseconds(now.tv_nsec - file.st_mtim.tv_nsec);
    return age < kMaking && age > -kMaking;
}

// Judges the lock file at the path by its file lock, as its holder keeps it (QLockFile takes both a
// flock and a record lock), and removes it when nobody holds it. What the file says (a process id, a
// host) plays no part: an id may belong to another process by now, or to one of another namespace.
Found removeWhenLeft(const std::string& path, int& cause)
{
    const platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return Found::Gone;
        if (errno == ELOOP)
            return Found::NoFile;
        cause = errno;
        return Found::Failed;
    }
    struct stat file {};
    if (fstat(fd.get(), &file) != 0) {
        cause = errno;
        return Found::Failed;
    }
    if (!S_ISREG(file.st_mode))
        return Found::NoFile;
    // A maker locks its file before it writes into it: the file lock of a file that holds something is
    // never one that its maker has still to take.
    if (file.st_size == 0 && changedLately(file))
        return Found::Making;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Found::Held;
        cause = errno;
        return Found::Failed;
    }
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    if (fcntl(fd.get(), F_GETLK, &record) != 0) {
        cause = errno;
        return Found::Failed;
    }
    if (record.l_type != F_UNLCK)
        return Found::Held;
    // One start at a time removes a lock file, under the same lock as QLockFile's own removals. Where
    // that lock cannot be made (a full disk), the left file stays: it is not replaced either.
    QLockFile removal(QString::fromStdString(path + ".rmlock"));
    if (!removal.tryLock(0)) {
        if (removal.error() == QLockFile::LockFailedError)
            return Found::Making;
        cause = errno;
        return Found::Failed;
    }
    // Only the file that was judged goes. Nobody replaces it while its file lock is taken here: a start
    // removes a lock file only while it holds that file's lock, and makes one only where none lies.
    struct stat now {};
    if (lstat(path.c_str(), &now) != 0 || now.st_dev != file.st_dev || now.st_ino != file.st_ino)
        return Found::Gone;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        cause = errno;
        return Found::Failed;
    }
    return Found::Gone;
}

} // namespace

DataFolderLock::State DataFolderLock::acquire()
{
    m_cause = 0;
    const auto end = std::chrono::steady_clock::now() + kJudging;
    for (;;) {
        // Where no lock file lies, QLockFile makes one and holds it. It also removes, by itself, a lock
        // file whose process has ended when nobody holds its file lock.
        if (m_file.tryLock(0))
            return State::Held;
        if (m_file.error() != QLockFile::LockFailedError) {
            m_cause = errno;
            return State::Unavailable;
        }
        switch (removeWhenLeft(m_path, m_cause)) {
        case Found::Held:
            return State::InUse;
        case Found::NoFile:
        case Found::Failed:
            return State::Unavailable;
        case Found::Making:
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            break;
        case Found::Gone:
            break;
        }
        // Other starts that keep making lock files: one of them has the folder.
        if (std::chrono::steady_clock::now() > end)
            return State::InUse;
    }
}

namespace {
// Said on standard error and to the user.
void tell(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    platform::prompts().showMessage(message);
}
} // namespace

bool claimDataFolder(DataFolderLock& lock, const std::string& dataDir, const std::string& languageCode)
{
    const DataFolderLock::State state = lock.acquire();
    if (state == DataFolderLock::State::InUse) {
        tell(secondStartMessage(languageCode, dataDir));
        return false;
    }
    // Nothing is changed in a folder whose databases cannot be written.
    if (const std::optional<std::string> problem = DataFolderProblem(dataDir)) {
        tell(*problem);
        return false;
    }
    if (state != DataFolderLock::State::Held) {
        tell(DataFolderLockProblem(dataDir, lock.path(), lock.cause()));
        return false;
    }
    return true;
}

} // namespace qtplatform
