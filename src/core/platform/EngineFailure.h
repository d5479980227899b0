#pragma once
// How a failure of the database engine reads. The engine's own text ("database or disk is full") tells
// support what went wrong; the user of the device is told the cause in words of the program, with what to
// do, and the engine's text follows in brackets:
//
//     De schijf is vol; maak ruimte vrij en probeer het opnieuw (database or disk is full)
//
// The program installs its words at its start (setEngineCauseWords). A process without them, such as the
// office server, whose failures reach the device as they are, keeps the engine's text alone.
#include "core/platform/Errors.h"

#include <string>

struct sqlite3;

namespace platform {

// The cause of a failure in the user's words, for the engine's extended result code and the system's
// error number (errno) of the call that failed, 0 when unknown; empty for a failure that the user can do
// nothing about (a constraint, a fault in a statement).
using EngineCauseWords = std::string (*)(int extendedCode, int systemError);

// Installs the words for the whole process (null: none) and returns the ones installed before.
EngineCauseWords setEngineCauseWords(EngineCauseWords words);

// The text of a failure: the cause in the installed words followed by the engine's text in brackets, or
// the engine's text alone.
std::string engineFailureText(const std::string& engineText, int extendedCode, int systemError = 0);

// The failure of the last call on the connection: a DatabaseError with its text (after context and ": "
// when there is one) and its extended result code.
DatabaseError engineFailure(sqlite3* db, const std::string& context = {});

} // namespace platform
