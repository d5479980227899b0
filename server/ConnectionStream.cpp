/*
 * Gives the HTTP library a blocking view of one connection. Reads first drain the bytes that the
 * gate already read and only then touch the socket. Every wait goes through poll with a time-out
 * taken from ServerLimits. Writes loop until every byte is sent, and bytes read past the request
 * stay buffered for leftover().
 */
#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace office {

namespace {

using Clock = std::chrono::steady_clock;

// Retries when a signal interrupts poll; a time-out or a poll error gives false.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int rc;
    while ((rc = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    return rc > 0;
}

} // namespace

// Moves the gate's pending bytes out of the connection and starts the clock that read's rate check
// measures from.
ConnectionStream::ConnectionStream(Connection& connection, const ServerLimits& limits)
    : m_fd(connection.fd), m_buffer(std::move(connection.pending)), m_limits(limits), m_start(Clock::now())
{
}

bool ConnectionStream::is_readable() const
{
    // Buffered bytes count as readable without polling.
    return m_pos < m_buffer.size() || waitFor(m_fd, POLLIN, m_limits.readTimeoutMs);
}

bool ConnectionStream::is_writable() const
{
    return waitFor(m_fd, POLLOUT, m_limits.writeTimeoutMs);
}

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    // The buffer is refilled only once it is used up, so leftover() never holds more than the
    // newest chunk's unread part.
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start);
        // Once the read time-out has passed, the average rate is checked. With 1000 bytes per
        // second and 5000 ms elapsed, fewer than 5000 bytes received fails. Only bytes taken from
        // the socket count.
        if (elapsed.count() > m_limits.readTimeoutMs &&
            m_received < m_limits.minBodyBytesPerSecond * static_cast<size_t>(elapsed.count()) / 1000)
            return -1; // too slow
        if (!waitFor(m_fd, POLLIN, m_limits.readTimeoutMs))
            return -1;
        char chunk[16384];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        // A closed peer (0) or a receive error goes straight back to the caller.
        if (n <= 0)
            return n;
        m_received += static_cast<size_t>(n);
        m_buffer.assign(chunk, static_cast<size_t>(n));
    }
    const size_t n = std::min(size, m_buffer.size() - m_pos);
    std::memcpy(ptr, m_buffer.data() + m_pos, n);
    m_pos += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    size_t done = 0;
    while (done < size) {
        if (!waitFor(m_fd, POLLOUT, m_limits.writeTimeoutMs))
            return -1;
        // The poll above does the waiting, so send never blocks, and a vanished peer gives an
        // error instead of SIGPIPE.
        const ssize_t n = ::send(m_fd, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    address(::getpeername, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    address(::getsockname, ip, port);
}

void ConnectionStream::address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ip.clear();
    port = 0;
    // Only IPv4 is reported; otherwise ip stays empty and port stays 0.
    if (get(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.ss_family != AF_INET)
        return;
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(in->sin_port);
}

} // namespace office
