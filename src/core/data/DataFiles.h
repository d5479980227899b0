#pragma once
// Whether the Data folder and its database files can be used, and what the program says when they
// cannot. Nothing here makes a file or writes into one; a database file is judged as SQLite judges it
// (platform::readDatabaseFile), after SQLite's own recovery of a log or a journal that lies beside it.
#include "core/platform/Errors.h"

#include <optional>
#include <string>

namespace platform {
class Connection;
}

// Why the program cannot work on the Data folder: the folder, or the profiles database in it, cannot be
// written, or the profiles database is missing or cannot be used (UnusableProfilesDatabase). The text
// names the folder or the file, says why and that the program stops without changing anything, and for
// the profiles database what to do. None when both can be used, and when the folder does not exist (the
// lock then says why).
std::optional<std::string> DataFolderProblem(const std::string& dataDir);

// Why the profiles database (Data/profiles.sqlite3), which exists, cannot be used, in a line of its own:
// it is no regular file (a folder), it is empty, it is no database or a damaged one (SQLite's
// quick_check finds a page unsound), or it lacks the table profiles. Nothing when it can be used, or
// when that cannot be told by reading (the open then says why).
std::optional<std::string> UnusableProfilesDatabase(const std::string& path);

// Raises platform::Error with DataFolderProblem's text for the profiles database when the connection,
// which has just opened it and written nothing yet, finds a page unsound or no table profiles. The
// connection then leaves the files as they are when it closes.
void CheckOpenedProfilesDatabase(platform::Connection& con);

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
// folder), it is empty, it is no database or a damaged one (SQLite's quick_check finds a page unsound),
// or it lacks a table that every profile's database holds. Nothing when it can be used, or when that
// cannot be told by reading (another program locks it, the disk cannot be read): opening it then says
// what is wrong. Whether it begins as a database does is only asked of a file without a log or a
// journal beside it: with one, SQLite judges (a log or a journal may hold the first page as it was
// before a crash tore it).
std::optional<std::string> UnusableProfileDatabase(const std::string& path);

// Raises ProfileDatabaseUnusable, saying in Dutch and naming the file why a profile's database cannot
// be opened: it is missing, it cannot be used (UnusableProfileDatabase), or it cannot be written. Gives
// whether the check read the whole file and found it sound; when that could not be told, the open checks
// its pages (CheckOpenedProfileDatabase).
bool CheckProfileDatabaseFile(const std::string& path);

// Raises ProfileDatabaseUnusable, as CheckProfileDatabaseFile does, when the profile's database that the
// connection has just opened, and not yet written into, lacks a table that every profile's database
// holds (names compared without case) or, unless its pages were checked before the open, when SQLite's
// quick_check finds a page unsound. The connection then leaves the files as they are when it closes.
void CheckOpenedProfileDatabase(platform::Connection& con, bool pagesChecked);
