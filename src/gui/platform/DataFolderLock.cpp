#include "gui/platform/DataFolderLock.h"

#include "core/data/DataFiles.h"
#include "core/language/SecondStart.h"
#include "core/platform/Services.h"
#include "gui/platform/StringConversion.h"

#include <QDir>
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

DataFolderLock::State DataFolderLock::acquire()
{
    if (m_file.tryLock(0))
        return State::Held;
    if (m_file.error() != QLockFile::LockFailedError)
        return State::Unavailable;
    // A lock file without a readable owner (cut short by a power failure) is removed unless a running
    // program still has it open and locked.
    qint64 pid = 0;
    QString host, application;
    if (!m_file.getLockInfo(&pid, &host, &application) && m_file.removeStaleLockFile() && m_file.tryLock(0))
        return State::Held;
    return State::InUse;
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
    if (state == DataFolderLock::State::Unavailable)
        platform::debugLog().write("Geen slot op " + dataDir);
    return true;
}

} // namespace qtplatform
