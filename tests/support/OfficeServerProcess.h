#pragma once
// A real office-server process on a free loopback port, stopped when the object goes.
#include <string>
#include <sys/types.h>

namespace testing_support {

class OfficeServerProcess {
public:
    // Starts the executable on the port (0: a free one) and the data folder, and waits (at most
    // 10 s) for the line that names its port. Raises platform::Error with the exit status and what
    // the process wrote when that line does not come.
    OfficeServerProcess(const std::string& executable, const std::string& dataDir, bool demo, int port = 0);
    ~OfficeServerProcess();
    OfficeServerProcess(const OfficeServerProcess&) = delete;
    OfficeServerProcess& operator=(const OfficeServerProcess&) = delete;

    int port() const { return m_port; }
    // Ends the process (SIGTERM) and waits for it; returns its exit status.
    int stop();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    int m_port = 0;
};

} // namespace testing_support
