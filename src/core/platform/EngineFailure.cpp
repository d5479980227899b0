/*
 * Turns the engine's last failure on a connection into a DatabaseError whose text puts the
 * installed cause words first. The words live in one atomic function pointer: setEngineCauseWords
 * swaps it, and every engineFailureText call reads it.
 */
#include "core/platform/EngineFailure.h"

#include <atomic>
#include <sqlite3.h>

namespace platform {

namespace {

// Installed once at the start, read by every thread that works on a database.
std::atomic<EngineCauseWords> installedWords{nullptr};

} // namespace

EngineCauseWords setEngineCauseWords(EngineCauseWords words)
{
    return installedWords.exchange(words);
}

std::string engineFailureText(const std::string& engineText, int extendedCode, int systemError)
{
    const EngineCauseWords words = installedWords.load();
    const std::string cause = words ? words(extendedCode, systemError) : std::string();
    return cause.empty() ? engineText : cause + " (" + engineText + ")";
}

DatabaseError engineFailure(sqlite3* db, const std::string& context)
{
    // Without a connection there is no extended code to read, so the error keeps the default
    // result code -1.
    if (!db)
        return DatabaseError(context.empty() ? "database error" : context + ": database error");
    const int code = sqlite3_extended_errcode(db);
    const std::string text = engineFailureText(sqlite3_errmsg(db), code, sqlite3_system_errno(db));
    return DatabaseError(context.empty() ? text : context + ": " + text, code);
}

} // namespace platform
