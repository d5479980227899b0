#pragma once
// The program's words for the causes of failures of the database engine (platform/EngineFailure.h): a
// full disk, a disk that cannot be read or written, a database that another program or connection holds,
// a file that is no database or is damaged, a database that cannot be written or opened, missing access,
// a lack of memory. Each in the active list's language (Dutch when it has none), and what the user can do
// where there is something to do.
#include <string>

// The cause for an extended result code and the system's error number of the failed call (a full disk
// also where the engine reports an I/O error or a file it cannot open); empty for every other failure.
std::string engineCause(int extendedCode, int systemError);
