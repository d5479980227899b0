#include "support/LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

LoopbackPort::LoopbackPort(bool listening)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // sin_port is still 0 from zero-initialisation, which lets bind pick the port. If any step
    // fails, the socket is closed and the constructor throws.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        (listening && ::listen(m_fd, 4) != 0)) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw std::runtime_error("no loopback socket");
    }
    m_port = ntohs(addr.sin_port);
}

LoopbackPort::~LoopbackPort()
{
    ::close(m_fd);
}

} // namespace testing_support
