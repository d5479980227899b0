#pragma once
// The profile database that a settings screen reads from and stores into.
#include <string>

// The path of the current profile's open database; empty text when no profile database is open.
std::string openProfileDatabase();
