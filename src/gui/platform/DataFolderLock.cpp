#include "gui/platform/DataFolderLock.h"

#include "core/language/SecondStart.h"
#include "core/platform/Services.h"
#include "gui/platform/StringConversion.h"

#include <QDir>
#include <cstdio>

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

bool claimDataFolder(DataFolderLock& lock, const std::string& dataDir, const std::string& languageCode)
{
    switch (lock.acquire()) {
    case DataFolderLock::State::Held:
        return true;
    case DataFolderLock::State::Unavailable:
        platform::debugLog().write("Geen slot op " + dataDir);
        return true;
    case DataFolderLock::State::InUse:
        break;
    }
    const std::string message = secondStartMessage(languageCode, dataDir);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    platform::prompts().showMessage(message);
    return false;
}

} // namespace qtplatform
