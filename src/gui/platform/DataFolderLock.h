#pragma once
// The program's hold on its Data folder: a lock file in the folder, held while the object lives, so that
// a second program started on the same folder sees that the folder is in use and leaves its databases
// alone. A lock left behind by a program that ended without releasing it (killed, crashed) is taken over,
// as is a lock file that names no program; a lock that a running program holds never is.
#include <QLockFile>
#include <string>

namespace qtplatform {

class DataFolderLock {
public:
    // The lock file's name inside the Data folder.
    static const char* const kFileName;

    enum class State {
        Held,       // this program holds the folder
        InUse,      // another running program holds it
        Unavailable // no lock file can be made there (a missing, read-only or full folder)
    };

    explicit DataFolderLock(const std::string& dataDir);
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock without waiting; released when the object goes.
    State acquire();

private:
    QLockFile m_file;
};

// Takes the Data folder for the program. When another running program holds it, when the folder or its
// profiles database cannot be written or that database is missing or cannot be used (DataFolderProblem),
// or when no lock can be taken for any other reason (DataFolderLockProblem: a missing folder, a full
// disk), the message goes to standard error and to the user, and the result is false: the program then
// ends without opening a database. No program works on a Data folder without holding its lock.
bool claimDataFolder(DataFolderLock& lock, const std::string& dataDir, const std::string& languageCode);

} // namespace qtplatform
