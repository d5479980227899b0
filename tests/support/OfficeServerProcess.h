#pragma once
// A real office-server process on a free loopback port, stopped when the object goes.
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

class OfficeServerProcess {
public:
    // Starts the executable on the port (0: a free one) and the data folder, and waits (at most
    // 10 s) for the line that names its port. Raises platform::Error with the exit status and what
    // the process wrote when that line does not come. moreArguments follow the usual ones; each
    // "NAME=value" of environment sets that variable for the process (TZ, for its time zone).
    OfficeServerProcess(const std::string& executable, const std::string& dataDir, bool demo, int port = 0,
                        const std::vector<std::string>& moreArguments = {},
                        const std::vector<std::string>& environment = {});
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
