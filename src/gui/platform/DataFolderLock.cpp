#include "gui/platform/DataFolderLock.h"

#include "core/data/DataFiles.h"
#include "core/language/SecondStart.h"
#include "core/platform/Services.h"
#include "gui/platform/StringConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>

namespace qtplatform {

const char* const DataFolderLock::kFileName = "bezoekverslagen.lock";

DataFolderLock::DataFolderLock(const std::string& dataDir)
    : m_file(QDir(toQString(dataDir)).filePath(QString::fromLatin1(kFileName)))
{
    // The program runs for days without touching the file: only a holder that no longer runs makes a
    // lock stale, never its age.
    m_file.setStaleLockTime(0);
}

namespace {

// Whether the program that a lock file names still runs, judged as QLockFile judges it: a lock made on
// another host counts as held; on this one the process must run and be the same program.
bool holderRuns(qint64 pid, const QString& host, const QString& application)
{
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
        return false;
    const QString running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return running.isEmpty() || QFileInfo(running).fileName() == QFileInfo(application).fileName();
}

} // namespace

DataFolderLock::State DataFolderLock::acquire()
{
    if (m_file.tryLock(0))
        return State::Held;
    if (m_file.error() != QLockFile::LockFailedError)
        return State::Unavailable;
    qint64 pid = 0;
    QString host, application;
    if (m_file.getLockInfo(&pid, &host, &application)) {
        // The lock of a holder that no longer runs is one that QLockFile tried to take over: that failed
        // too (a full disk has no room for the new lock), so the folder is not in use but unavailable.
        return holderRuns(pid, host, application) ? State::InUse : State::Unavailable;
    }
    // A lock file without a readable owner (cut short by a power failure) is removed unless a running
    // program still has it open and locked.
    if (!m_file.removeStaleLockFile())
        return State::InUse;
    if (m_file.tryLock(0))
        return State::Held;
    return m_file.error() == QLockFile::LockFailedError ? State::InUse : State::Unavailable;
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
        tell(DataFolderLockProblem(dataDir));
        return false;
    }
    return true;
}

} // namespace qtplatform
