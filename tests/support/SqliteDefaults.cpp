// Linked into every test program of the device's code: each SQLite connection that the program opens
// starts with SQLite's own default for secure delete (off), whatever the distribution's build of SQLite
// does. An auto-extension runs inside the open, before the program's own settings, so whatever the
// program's connections rely on they must set themselves.
#include <sqlite3.h>

namespace {

int secureDeleteOff(sqlite3* db, char** errorMessage, const sqlite3_api_routines*)
{
    return sqlite3_exec(db, "PRAGMA secure_delete = 0", nullptr, nullptr, errorMessage);
}

[[maybe_unused]] const int registered =
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&secureDeleteOff));

} // namespace
