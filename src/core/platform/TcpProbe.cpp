/*
 * Tests whether an IPv4 TCP server accepts a connection within a time limit. probeTcp checks its
 * arguments and resolves the host to IPv4 stream addresses. It hands the first address to
 * connectWithin, which connects without blocking and waits for the outcome with poll. portFromText
 * turns typed text into a port number that probeTcp accepts.
 */
#include "core/platform/TcpProbe.h"

#include "core/platform/Errors.h"
#include "core/platform/FileDescriptor.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace platform {

namespace {

std::string systemError(int code)
{
    return std::strerror(code);
}

void connectWithin(const sockaddr* address, socklen_t length, int connectTimeoutMs, int readTimeoutMs)
{
    const FileDescriptor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0)
        throw Error("Socket error: " + systemError(errno));

    timeval tv{};
    // Example: a readTimeoutMs of 2500 gives 2 s and 500000 µs.
    tv.tv_sec = readTimeoutMs / 1000;
    tv.tv_usec = (readTimeoutMs % 1000) * 1000;
    ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    const int flags = ::fcntl(s.get(), F_GETFL, 0);
    ::fcntl(s.get(), F_SETFL, flags | O_NONBLOCK);
    if (::connect(s.get(), address, length) == 0)
        return;
    if (errno != EINPROGRESS)
        throw Error("Connect error: " + systemError(errno));

    pollfd pfd{s.get(), POLLOUT, 0};
    int ready;
    // A poll interrupted by a signal is retried with the full time-out again.
    do {
        ready = ::poll(&pfd, 1, connectTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        throw Error("Connect timed out.");
    if (ready < 0)
        throw Error("Connect error: " + systemError(errno));
    int error = 0;
    socklen_t len = sizeof error;
    // Writability only says the attempt has ended; SO_ERROR tells whether it succeeded, for
    // example ECONNREFUSED when nothing listens.
    if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        error = errno;
    if (error != 0)
        throw Error("Connect error: " + systemError(error));
}

} // namespace

int portFromText(const std::string& text)
{
    // The length limit keeps std::stoi from overflowing. Leading zeros pass, so "00080" gives 80,
    // while "0" and "65536" fail the range check below.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        throw ConversionError("'" + text + "' is not a valid port");
    const int port = std::stoi(text);
    if (port < 1 || port > 65535)
        throw ConversionError("'" + text + "' is not a valid port");
    return port;
}

void probeTcp(const std::string& host, int port, int connectTimeoutMs, int readTimeoutMs)
{
    if (port < 1 || port > 65535)
        throw Error("Invalid port " + std::to_string(port));
    if (host.empty())
        throw Error("No host given");

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0 || !found)
        throw Error("Host not found: " + host);
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    // Only the first resolved address is tried.
    connectWithin(addresses->ai_addr, addresses->ai_addrlen, connectTimeoutMs, readTimeoutMs);
}

} // namespace platform
