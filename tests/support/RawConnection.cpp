/*
 * Acts as a blocking loopback TCP client for tests. send pushes bytes out untouched. readMore
 * gathers incoming data into m_buffer, from which reply cuts one HTTP response at a time and
 * closedWithin watches for the peer's close. Once readMore sees the stream end, m_closed stays
 * set, and later reads return at once.
 */
#include "support/RawConnection.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A passed deadline clamps to 0 because a negative timeout makes poll wait without end.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

RawConnection::RawConnection(int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // Both a failed socket and a failed connect raise, and an open socket is closed first.
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw std::runtime_error("no connection to port " + std::to_string(port));
    }
}

RawConnection::~RawConnection()
{
    ::close(m_fd);
}

bool RawConnection::send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE;
        // partial writes loop until all bytes are out.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool RawConnection::readMore(int timeoutMs)
{
    pollfd p{m_fd, POLLIN, 0};
    // A timeout or poll error returns true while the connection is open, so false always means
    // closed.
    if (m_closed || ::poll(&p, 1, timeoutMs) <= 0)
        return !m_closed;
    char chunk[16384];
    const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
    // Zero marks an orderly close, and a negative result is treated as closed too.
    if (n <= 0) {
        m_closed = true;
        return false;
    }
    m_buffer.append(chunk, static_cast<size_t>(n));
    return true;
}

RawConnection::Reply RawConnection::reply(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t end;
    while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos && remainingMs(deadline) > 0)
        if (!readMore(remainingMs(deadline)))
            break;
    Reply reply;
    if (end == std::string::npos)
        return reply;
    reply.head = m_buffer.substr(0, end + 4);
    size_t length = 0;
    const auto at = reply.head.find("Content-Length: ");
    if (at != std::string::npos)
        length = std::stoul(reply.head.substr(at + 16));
    while (m_buffer.size() < end + 4 + length && remainingMs(deadline) > 0)
        if (!readMore(remainingMs(deadline)))
            break;
    // On an incomplete body the buffer is kept, and status stays 0, so a later call can finish the
    // reply.
    if (m_buffer.size() < end + 4 + length)
        return reply;
    reply.body = m_buffer.substr(end + 4, length);
    m_buffer.erase(0, end + 4 + length);
    // The status is the number after the first space, so "HTTP/1.1 404 Not Found" gives 404.
    reply.status = std::stoi(reply.head.substr(reply.head.find(' ') + 1));
    return reply;
}

bool RawConnection::closedWithin(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Reads on while anything arrives, also once the time is up.
    while (!m_closed) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0)
            break;
        readMore(0);
    }
    return m_closed;
}

std::string requestHead(const std::string& method, const std::string& target, const std::string& headers)
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

} // namespace testing_support
