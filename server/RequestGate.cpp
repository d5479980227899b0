/*
 * Holds every connection that waits for a request head on one gate thread, and hands each to the
 * worker pool once its head is whole. add() queues a connection under m_mutex from any thread and
 * writes a byte to the wake pipe. loop() swaps that queue out, admits each connection into
 * m_waiting, and polls the pipe and every waiting socket until the nearest deadline. It then
 * reads, dispatches, refuses or closes. m_stopped starts true, so add() only keeps connections
 * after start(); stop() wakes and joins the thread before it closes what is left and shuts the
 * pool down.
 */
#include "RequestGate.h"

#include "RequestError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace office {

namespace {

using Clock = std::chrono::steady_clock;

bool headComplete(const std::string& data)
{
    // Either terminator counts, so a head with bare line feeds passes too; the whole buffer is
    // searched again after each read.
    return data.find("\r\n\r\n") != std::string::npos || data.find("\n\n") != std::string::npos;
}

// A last reply on a connection that is then closed; sent only as far as the socket takes it at once.
void refuseAndClose(int fd, int status, const char* reason, const std::string& message)
{
    const std::string body = errorBody(message);
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                             "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    // MSG_NOSIGNAL keeps a peer that has gone from raising SIGPIPE, and MSG_DONTWAIT keeps the
    // gate thread from blocking; a short or failed send is ignored because the socket is closed
    // next anyway.
    [[maybe_unused]] const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

} // namespace

void RequestGate::start()
{
    std::lock_guard lock(m_mutex);
    // Non-blocking, so wake() never blocks on a full pipe and the drain in loop() ends once the
    // pipe is empty.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        throw platform::Error("Unable to start the server");
    m_stopped = false;
    m_workers = std::make_unique<httplib::ThreadPool>(m_limits.workers);
    m_thread = std::thread([this] { loop(); });
}

void RequestGate::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // A second stop(), or one without start() (m_stopped starts true), returns here, so the
        // destructor after an explicit stop() does nothing.
        if (m_stopped)
            return;
        m_stopped = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    for (auto& [connection, keptAlive] : m_incoming)
        ::close(connection.fd);
    m_incoming.clear();
    if (m_workers) {
        m_workers->shutdown();
        m_workers.reset();
    }
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void RequestGate::add(Connection connection, bool keptAlive)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopped) {
            m_incoming.emplace_back(std::move(connection), keptAlive);
            // Marks the connection as handed over, so the check below wakes the gate instead of
            // closing the socket that is now queued.
            connection.fd = -1;
        }
    }
    if (connection.fd >= 0)
        ::close(connection.fd);
    else
        wake();
}

void RequestGate::wake()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
}

void RequestGate::dispatch(Connection connection)
{
    m_workers->enqueue([this, connection]() mutable {
        bool stopped;
        {
            std::lock_guard lock(m_mutex);
            stopped = m_stopped;
        }
        if (stopped)
            ::close(connection.fd);
        else
            m_serve(std::move(connection));
    });
}

void RequestGate::admit(Connection connection, bool keptAlive, Clock::time_point now)
{
    // When pending already holds a whole head, the connection goes straight to a worker without
    // waiting.
    if (headComplete(connection.pending)) {
        dispatch(std::move(connection));
        return;
    }
    const bool started = !connection.pending.empty();
    // A connection new to the gate, or one with bytes already, gets the header time-out (5000 ms
    // by default); only an empty kept-alive one gets the idle time-out (15000 ms).
    const int timeout = started || !keptAlive ? m_limits.headerTimeoutMs : m_limits.idleTimeoutMs;
    m_waiting.push_back({std::move(connection), now, now + std::chrono::milliseconds(timeout), started});
    // Over maxWaiting, the connection admitted earliest is closed without a reply: with 512
    // waiting, the 513th admission evicts the one waiting longest.
    if (m_waiting.size() > m_limits.maxWaiting) {
        const auto oldest =
            std::min_element(m_waiting.begin(), m_waiting.end(),
                             [](const Waiting& a, const Waiting& b) { return a.since < b.since; });
        ::close(oldest->connection.fd);
        m_waiting.erase(oldest);
    }
}

// Reads what arrived on a waiting connection; false when it is done with (dispatched or closed).
bool RequestGate::receive(Waiting& w, Clock::time_point now)
{
    char chunk[4096];
    const ssize_t n = ::recv(w.connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (n <= 0) {
        ::close(w.connection.fd);
        return false;
    }
    w.connection.pending.append(chunk, static_cast<size_t>(n));
    // The first byte restarts the deadline as the header time-out counted from now.
    if (!w.started) {
        w.started = true;
        w.deadline = now + std::chrono::milliseconds(m_limits.headerTimeoutMs);
    }
    // Checked before the size limit, so a head whose terminator arrives in the same read still
    // goes through.
    if (headComplete(w.connection.pending)) {
        dispatch(std::move(w.connection));
        return false;
    }
    if (w.connection.pending.size() > m_limits.maxHeadBytes) {
        refuseAndClose(w.connection.fd, 431, "Request Header Fields Too Large",
                       "The request head is too large");
        return false;
    }
    return true;
}

void RequestGate::loop()
{
    std::vector<pollfd> fds;
    for (;;) {
        std::vector<std::pair<Connection, bool>> incoming;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopped)
                break;
            incoming.swap(m_incoming);
        }
        Clock::time_point now = Clock::now();
        for (auto& [connection, keptAlive] : incoming)
            admit(std::move(connection), keptAlive, now);

        // Entry 0 is the wake pipe, and entry i + 1 is m_waiting[i]; the walk below relies on that
        // order.
        fds.assign(1, pollfd{m_wake[0], POLLIN, 0});
        Clock::time_point next = Clock::time_point::max();
        for (const Waiting& w : m_waiting) {
            fds.push_back(pollfd{w.connection.fd, POLLIN, 0});
            next = std::min(next, w.deadline);
        }
        // Milliseconds to the nearest deadline plus one, so poll does not return just before it:
        // 2499.6 ms left truncates to 2499 and gives 2500. -1 waits without limit when nothing
        // waits.
        const int timeout =
            next == Clock::time_point::max()
                ? -1
                : static_cast<int>(std::max<std::int64_t>(
                      0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        now = Clock::now();
        // Walked backwards so that erasing entry i keeps the entries still to visit aligned with
        // their fds entries.
        for (size_t i = m_waiting.size(); i-- > 0;) {
            Waiting& w = m_waiting[i];
            bool keep = !fds[i + 1].revents || receive(w, now);
            if (keep && now >= w.deadline) {
                // Only a connection that began a head gets a 408 reply; an idle one is just
                // closed.
                if (w.started)
                    refuseAndClose(w.connection.fd, 408, "Request Timeout",
                                   "The request head came too slowly");
                else
                    ::close(w.connection.fd);
                keep = false;
            }
            if (!keep)
                m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (Waiting& w : m_waiting)
        ::close(w.connection.fd);
    m_waiting.clear();
}

} // namespace office
