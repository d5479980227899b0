#pragma once
// Work that a real process does and is then killed for, as a program that the system or the user kills.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace testing_support {

// A child process that runs work and then waits until it is killed with SIGKILL: by kill(), at the
// latest when the object ends. The child must make its own database connections: none of the caller's
// may be open across the fork (nor any of the same file opened in the child).
class ChildAtWork {
public:
    explicit ChildAtWork(const std::function<void()>& work);
    ~ChildAtWork();
    ChildAtWork(const ChildAtWork&) = delete;
    ChildAtWork& operator=(const ChildAtWork&) = delete;

    // What the work came to, waiting for it at most limit: "done", or "raised: " and what it raised;
    // empty while it has not ended.
    std::string outcome(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Kills the child with SIGKILL, wherever its work is, and waits for its end. False when it had
    // ended by itself.
    bool kill();

private:
    pid_t m_child = -1;
    int m_outcome = -1;
    std::string m_read;
    bool m_complete = false;
};

// Runs work in a child process, which then waits; once the work is done (or after 30 s) the child is
// killed with SIGKILL. Gives what the work raised, empty when it raised nothing.
std::string killedAfter(const std::function<void()>& work);

} // namespace testing_support
