/*
 * Forks a child that runs the work, writes "done" or "raised: " with the message into a pipe,
 * closes the pipe and then sleeps in pause() until it is killed. The parent's outcome() reads the
 * pipe until end of file, which marks the outcome complete. kill() sends SIGKILL, reaps the child,
 * closes the pipe and reports whether SIGKILL is what ended it. killedAfter chains these and turns
 * the result into an error text.
 */
#include "support/KilledChild.h"

#include <csignal>
#include <exception>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

ChildAtWork::ChildAtWork(const std::function<void()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    m_child = fork();
    if (m_child < 0)
        throw std::runtime_error("fork failed");
    // Only exceptions derived from std::exception are caught here.
    if (m_child == 0) {
        close(fds[0]);
        std::string outcome = "done";
        try {
            work();
        } catch (const std::exception& e) {
            outcome = std::string("raised: ") + e.what();
        }
        const ssize_t written = write(fds[1], outcome.data(), outcome.size());
        close(fds[1]);
        // If the write failed, the child exits with status 1 instead of waiting, so kill() later
        // returns false.
        if (written >= 0)
            for (;;)
                pause();
        _exit(1);
    }
    close(fds[1]);
    m_outcome = fds[0];
}

ChildAtWork::~ChildAtWork()
{
    kill();
}

std::string ChildAtWork::outcome(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Repeated calls go on from where the last stopped, adding to m_read. A timeout or a poll
    // error ends the loop with an empty result until the child's end of the pipe is closed.
    while (!m_complete && m_outcome >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{m_outcome, POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buf[512];
        const ssize_t n = read(m_outcome, buf, sizeof buf);
        if (n <= 0)
            m_complete = true; // the child closed its end after writing the whole outcome
        else
            m_read.append(buf, static_cast<size_t>(n));
    }
    return m_complete ? m_read : std::string();
}

bool ChildAtWork::kill()
{
    // A second call finds m_child at -1 and returns false.
    if (m_child <= 0)
        return false;
    ::kill(m_child, SIGKILL);
    int status = 0;
    waitpid(m_child, &status, 0);
    m_child = -1;
    if (m_outcome >= 0)
        close(m_outcome);
    m_outcome = -1;
    // An _exit(1) or a crash from another signal gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Gives an empty string only when the work printed "done" and SIGKILL ended the child; otherwise
// it gives the reason.
std::string killedAfter(const std::function<void()>& work)
{
    ChildAtWork child(work);
    const std::string outcome = child.outcome();
    if (!child.kill())
        return "the child ended by itself";
    return outcome == "done" ? std::string() : "no outcome: " + outcome;
}

} // namespace testing_support
