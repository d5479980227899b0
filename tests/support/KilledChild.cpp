#include "support/KilledChild.h"

#include <csignal>
#include <exception>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

std::string killedAfter(const std::function<void()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(fds[0]);
        std::string outcome = "done";
        try {
            work();
        } catch (const std::exception& e) {
            outcome = std::string("raised: ") + e.what();
        }
        const ssize_t written = write(fds[1], outcome.data(), outcome.size());
        close(fds[1]);
        if (written >= 0)
            for (;;)
                pause();
        _exit(1);
    }
    close(fds[1]);
    std::string outcome;
    pollfd pfd{fds[0], POLLIN, 0};
    char buf[512];
    ssize_t n = 0;
    while (poll(&pfd, 1, 30000) > 0 && (n = read(fds[0], buf, sizeof buf)) > 0)
        outcome.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return "the child ended by itself";
    return outcome == "done" ? std::string() : "no outcome: " + outcome;
}

} // namespace testing_support
