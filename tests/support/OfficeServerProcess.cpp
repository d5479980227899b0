#include "support/OfficeServerProcess.h"

#include "core/platform/Errors.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

// This process's environment with the given "NAME=value" entries in place of (or beside) its own.
std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    // Entries are matched by the text before '='. For example, changes {"TZ=UTC"} drop the
    // existing TZ entry, and TZ=UTC is appended at the end.
    std::vector<std::string> out;
    const auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& change : changes)
            replaced = replaced || name(change) == name(entry);
        if (!replaced)
            out.push_back(entry);
    }
    out.insert(out.end(), changes.begin(), changes.end());
    return out;
}

// The pointers point into texts, so texts must outlive them and must not change size. The trailing
// nullptr ends the list, as execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

OfficeServerProcess::OfficeServerProcess(const std::string& executable, const std::string& dataDir, bool demo,
                                         int port, const std::vector<std::string>& moreArguments,
                                         const std::vector<std::string>& environment)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw platform::Error("pipe failed");
    std::vector<std::string> args = {executable, "--port", std::to_string(port), "--data", dataDir};
    if (demo)
        args.push_back("--demo");
    args.insert(args.end(), moreArguments.begin(), moreArguments.end());
    std::vector<std::string> env = environmentWith(environment);
    // Made before the fork: the child only executes.
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execve(executable.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. The pipe then closes without the announcement, so the
        // parent throws with exit status 127.
        _exit(127);
    }
    close(fds[1]);
    m_output = fds[0];
    if (m_pid < 0)
        throw platform::Error("fork failed");

    const std::string prefix = "listening on 127.0.0.1:";
    std::string line;
    pollfd pfd{m_output, POLLIN, 0};
    const auto announced = [&] {
        const auto at = line.find(prefix);
        return at != std::string::npos && line.find('\n', at) != std::string::npos;
    };
    // Each poll waits up to 10 s for more output. The loop ends on the announcement, a timeout,
    // end of file or a read error.
    while (!announced() && poll(&pfd, 1, 10000) > 0) {
        char buf[256];
        const ssize_t n = read(m_output, buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<size_t>(n));
    }
    if (announced())
        m_port = std::atoi(line.c_str() + line.find(prefix) + prefix.size());
    if (m_port <= 0) {
        const int status = stop();
        throw platform::Error("office-server did not start (exit status " +
                              std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "): " + line);
    }
}

OfficeServerProcess::~OfficeServerProcess()
{
    stop();
}

// Can be called more than once. It returns the waitpid status, or -1 when there was no child left
// to wait for.
int OfficeServerProcess::stop()
{
    int status = -1;
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    if (m_output >= 0) {
        close(m_output);
        m_output = -1;
    }
    return status;
}

} // namespace testing_support
