#pragma once
// Database files that the program keeps instead of removing them: those of a deleted profile that it
// cannot read, and those that lie where a new profile's database is to be made while no profile names
// them. They are renamed in the Data folder, together with the files that SQLite keeps beside them
// (journal, write-ahead log and its index), to a name that says why and when and that no profile's
// database or backup can have: "<database>.onleesbaar-<yyyymmddhhnnss>" or
// "<database>.zonder-profiel-<yyyymmddhhnnss>". The files beside it keep their ending after that name
// ("...-wal"), so that SQLite still reads them together.
#include "core/platform/DateTime.h"

#include <string>

enum class TSetAsideReason {
    Unreadable, // the program cannot read it
    NoProfile,  // no profile names it
};

// The name under which the database file databaseName is kept; a sequence above 1 follows after a "-".
std::string SetAsideName(const std::string& databaseName, TSetAsideReason reason,
                         const platform::DateTime& when, int sequence = 1);

// Whether the database file at path, or a file that SQLite keeps beside it, exists (a folder in its
// place included).
bool DatabaseFilesExist(const std::string& path);

// The path in dataDir under which SetAsideDatabaseFiles keeps the database file now: the first
// SetAsideName at which nothing lies, with none of the endings of the files beside it either.
std::string SetAsidePath(const std::string& dataDir, const std::string& databaseName, TSetAsideReason reason,
                         const platform::DateTime& when);

// Moves the database file databaseName of dataDir (or whatever lies in its place, a folder included)
// with the files beside it to SetAsidePath, replacing no file: the files beside it first, the database
// file last, so that nothing of it stays behind beside a database that a new profile makes there.
// Returns the path the database file has now. Raises platform::Error naming the file and the cause when
// a file cannot be moved; what was moved before stays where it went.
std::string SetAsideDatabaseFiles(const std::string& dataDir, const std::string& databaseName,
                                  TSetAsideReason reason, const platform::DateTime& when);
