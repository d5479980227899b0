#pragma once
// Work that a real process does and is then killed for, as a program that the system or the user kills.
#include <functional>
#include <string>

namespace testing_support {

// Runs work in a child process, which then waits; once the work is done (or after 30 s) the child is
// killed with SIGKILL. Gives what the work raised, empty when it raised nothing. The child must make
// its own database connections: none of the caller's may be open across the fork.
std::string killedAfter(const std::function<void()>& work);

} // namespace testing_support
