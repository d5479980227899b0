#pragma once
// A TCP socket bound to a free port on the loopback interface, for connection tests.
#include <string>

namespace testing_support {

class LoopbackPort {
public:
    // listening: whether connections are accepted; a bound socket that does not listen refuses them.
    explicit LoopbackPort(bool listening);
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    int port() const { return m_port; }
    std::string text() const { return std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace testing_support
