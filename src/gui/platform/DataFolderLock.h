#pragma once
// The program's hold on its Data folder: a lock file in the folder, held while the object lives, so that
// a second program started on the same folder sees that the folder is in use and leaves its databases
// alone. Whether a lock is held is judged by the file lock that its holder keeps on the lock file (the
// lock file itself is made and held by QLockFile, which takes that file lock), never by the process id
// that the file names: a lock file that nobody holds (its program was killed, crashed, or ran in another
// process-id namespace, as the first process of a container) is taken over whatever id it names; a lock
// that a running program holds is never removed.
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
        Unavailable // no lock file can be made there (a missing, read-only or full folder, a folder or
                    // another thing that is no file in the lock file's place)
    };

    explicit DataFolderLock(const std::string& dataDir);
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock; released when the object goes. Waits only while another start is making or removing
    // a lock file (a few seconds at most).
    State acquire();

    // The lock file's path.
    const std::string& path() const { return m_path; }
    // The system's error number of the step that made the last acquire Unavailable; 0 when it gave none.
    int cause() const { return m_cause; }

private:
    std::string m_path;
    QLockFile m_file;
    int m_cause = 0;
};

// Takes the Data folder for the program. When another running program holds it, when the folder or its
// profiles database cannot be written or that database is missing or cannot be used (DataFolderProblem),
// or when no lock can be taken for any other reason (DataFolderLockProblem: a missing folder, a full
// disk, a folder in the lock file's place), the message goes to standard error and to the user, and the
// result is false: the program then ends without opening a database. No program works on a Data folder
// without holding its lock.
bool claimDataFolder(DataFolderLock& lock, const std::string& dataDir, const std::string& languageCode);

} // namespace qtplatform
