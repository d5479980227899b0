#pragma once
// Whether the Data folder and its database files can be used, and what the program says when they
// cannot. Nothing here changes a file.
#include "core/platform/Errors.h"

#include <optional>
#include <string>

// Why the program cannot work on the Data folder: the folder, or the profiles database in it, cannot be
// written. The text names what cannot be written and says that the program stops. None when both can
// be written, and when the folder does not exist (opening the profiles database then says why).
std::optional<std::string> DataFolderProblem(const std::string& dataDir);

// Why the program could not take its lock in a Data folder in which DataFolderProblem finds nothing to
// say: the folder does not exist, its disk is full (with what to do), or else the lock file cannot be
// made. The text names the folder and says that the program stops.
std::string DataFolderLockProblem(const std::string& dataDir);

// A profile's database that cannot be opened: the file is missing, or it cannot be written.
class ProfileDatabaseUnusable : public platform::Error {
public:
    using Error::Error;
};

// Raises ProfileDatabaseUnusable, saying in Dutch and naming the file why a profile's database cannot
// be opened. Nothing is changed by the check.
void CheckProfileDatabaseFile(const std::string& path);
