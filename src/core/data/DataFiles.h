#pragma once
// Whether the Data folder and its database files can be used, and what the program says when they
// cannot. Nothing here changes a file.
#include "core/platform/Errors.h"

#include <optional>
#include <string>
#include <vector>

// Why the program cannot work on the Data folder: the folder, or the profiles database in it, cannot be
// written. The text names what cannot be written and says that the program stops. None when both can
// be written, and when the folder does not exist (opening the profiles database then says why).
std::optional<std::string> DataFolderProblem(const std::string& dataDir);

// Why the program could not take its lock (the file lockFile) in a Data folder in which
// DataFolderProblem finds nothing to say: the folder does not exist, its disk is full, a folder or
// something else that is no file lies in the lock file's place (each with what to do), or else the lock
// file cannot be made, for the system's cause (an error number; 0 when none is known). The text names
// the folder, or what lies in the lock file's place, and says that the program stops.
std::string DataFolderLockProblem(const std::string& dataDir, const std::string& lockFile, int cause);

// A profile's database that cannot be opened: the file is missing, it is no profile database, or it
// cannot be written.
class ProfileDatabaseUnusable : public platform::Error {
public:
    using Error::Error;
};

// Why a file that exists cannot be a profile's database, in a line of its own: it is no regular file (a
// folder), it is empty, it is no database or a damaged one, or it lacks a table that every profile's
// database holds. Nothing when it can be used, or when that cannot be told by reading alone (an
// unfinished transaction's journal lies beside it, another program locks it): opening it then says what
// is wrong. Reads the file without making or changing any file.
std::optional<std::string> UnusableProfileDatabase(const std::string& path);

// Raises ProfileDatabaseUnusable, saying in Dutch and naming the file why a profile's database cannot
// be opened: it is missing, it cannot be used (UnusableProfileDatabase), or it cannot be written. Nothing
// is changed by the check.
void CheckProfileDatabaseFile(const std::string& path);

// Raises ProfileDatabaseUnusable, as CheckProfileDatabaseFile does, when the tables of the profile's
// database at the path lack one that every profile's database holds (names compared without case).
void CheckProfileTables(const std::string& path, const std::vector<std::string>& tables);
