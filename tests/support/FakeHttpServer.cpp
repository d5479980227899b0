/*
 * A scripted HTTP/1.1 server on a loopback port that replies to each request as the test's script
 * says. One thread accepts connections and starts a serving thread for each. Each serving thread
 * reads requests one after another on its connection, calls the script and writes the reply, in
 * pieces and with pauses if the reply asks for them. A pipe that is written once at destruction
 * wakes every blocked poll. The open sockets are then shut down so that the serving threads return
 * before anything is closed.
 */
#include "support/FakeHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

FakeHttpServer::FakeHttpServer(Script script) : m_script(std::move(script))
{
    // The address keeps port 0, so bind takes a free port; getsockname reads back which one.
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::listen(m_listen, 16) != 0 || ::pipe(m_stopPipe) != 0)
        throw std::runtime_error("no fake server");
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FakeHttpServer::~FakeHttpServer()
{
    // Set before the pipe is written, so that send and recv loops that wake up see it and return.
    m_stopping = true;
    [[maybe_unused]] const ssize_t n = ::write(m_stopPipe[1], "x", 1);
    // Joined first, so that no thread or socket is added to m_threads and m_open while they are
    // walked below.
    m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        // Shutting a socket down wakes a serving thread blocked in recv or send on it, so the
        // joins below can finish.
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : m_threads)
        t.join();
    // Closed only after the joins, so no serving thread can still be using a descriptor whose
    // number is reused.
    for (int fd : m_open)
        ::close(fd);
    ::close(m_listen);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

void FakeHttpServer::acceptLoop()
{
    pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    // Ends when poll fails or the stop pipe becomes readable. Connections still waiting when stop
    // comes are not accepted.
    while (::poll(fds, 2, -1) > 0 && !fds[1].revents) {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_connections;
        std::lock_guard lock(m_mutex);
        m_open.push_back(fd);
        m_threads.emplace_back([this, fd] { serve(fd); });
    }
}

bool FakeHttpServer::pause(int ms)
{
    pollfd p{m_stopPipe[0], POLLIN, 0};
    // True only when the whole time passes without a stop. The pipe is never drained, so after a
    // stop every pause returns false at once.
    return ::poll(&p, 1, ms) == 0;
}

bool FakeHttpServer::sendAll(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE
        // that would end the test program.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0 || m_stopping)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void FakeHttpServer::serve(int fd)
{
    std::string buffer;
    char chunk[16384];
    // One pass per request, so a kept-alive connection can carry many. Bytes read past a request's
    // end stay in buffer for the next one.
    for (;;) {
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0 || m_stopping)
                return;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        const std::string head = buffer.substr(0, end + 4);
        size_t length = 0;
        const auto at = head.find("Content-Length: ");
        // The header is matched case-sensitively with exactly one space; without it the body is
        // empty. stoul stops at the "\r" after the digits.
        if (at != std::string::npos)
            length = std::stoul(head.substr(at + 16));
        while (buffer.size() < end + 4 + length) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0 || m_stopping)
                return;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        Request request;
        const auto space = head.find(' ');
        request.method = head.substr(0, space);
        // For "GET /a HTTP/1.1" the method is "GET" and the target is "/a".
        request.target = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        request.body = buffer.substr(end + 4, length);
        buffer.erase(0, end + 4 + length);
        ++m_requests;

        const Reply reply = m_script(request);
        // A nonzero announcedLength lets a reply claim more or fewer bytes than it sends.
        const size_t announced = reply.announcedLength ? reply.announcedLength : reply.body.size();
        if (!sendAll(fd, "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason +
                             "\r\nContent-Type: application/json\r\n"
                             "Content-Length: " +
                             std::to_string(announced) + "\r\n\r\n"))
            return;
        // Never zero, so the loop always moves on. Without pieceBytes the whole body goes in one
        // piece.
        const size_t piece = reply.pieceBytes ? reply.pieceBytes : std::max<size_t>(reply.body.size(), 1);
        do {
            for (size_t from = 0; from < reply.body.size(); from += piece)
                if (!sendAll(fd, reply.body.substr(from, piece)) ||
                    (reply.pauseMs > 0 && !pause(reply.pauseMs)))
                    return;
        } while (reply.endless);
    }
}

} // namespace testing_support
