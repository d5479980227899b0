#include "OfficeServer.h"

#include "RequestError.h"
#include "core/platform/Errors.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace office {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kJson = "application/json";

// Set by a refusal that leaves a body unread: the connection cannot carry another request.
thread_local bool t_closeAfterReply = false;

std::string errorBody(const std::string& message)
{
    return nlohmann::json{{"error", message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ServiceReply refusal(int status, const std::string& message)
{
    return {status, errorBody(message), {}};
}

std::string statusMessage(int status)
{
    switch (status) {
    case 413:
        return "The request is too large";
    case 404:
        return "Unknown path";
    case 405:
        return "Method not allowed";
    default:
        return "HTTP error " + std::to_string(status);
    }
}

void setReply(httplib::Response& res, const ServiceReply& reply)
{
    res.status = reply.status;
    res.set_content(reply.body, kJson);
    if (!reply.allow.empty())
        res.set_header("Allow", reply.allow);
}

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int rc;
    while ((rc = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    return rc > 0;
}

// A connection between the gate and the workers: its socket and the bytes already read from it
// that belong to its next request.
struct Connection {
    int fd = -1;
    std::string pending;
};

bool headComplete(const std::string& data)
{
    return data.find("\r\n\r\n") != std::string::npos || data.find("\n\n") != std::string::npos;
}

// A last reply on a connection that is then closed; sent only as far as the socket takes it at once.
void refuseAndClose(int fd, int status, const char* reason, const std::string& message)
{
    const std::string body = errorBody(message);
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                             "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
    [[maybe_unused]] const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

// One request's view of a connection for the HTTP library: first the bytes that the gate has read,
// then the socket, with time-outs on every wait and a minimum average rate for the body.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& connection, const ServerLimits& limits)
        : m_fd(connection.fd), m_buffer(std::move(connection.pending)), m_limits(limits),
          m_start(Clock::now())
    {
    }

    bool is_readable() const override
    {
        return m_pos < m_buffer.size() || waitFor(m_fd, POLLIN, m_limits.readTimeoutMs);
    }
    bool is_writable() const override { return waitFor(m_fd, POLLOUT, m_limits.writeTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_pos == m_buffer.size()) {
            m_buffer.clear();
            m_pos = 0;
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start);
            if (elapsed.count() > m_limits.readTimeoutMs &&
                m_received < m_limits.minBodyBytesPerSecond * static_cast<size_t>(elapsed.count()) / 1000)
                return -1; // too slow
            if (!waitFor(m_fd, POLLIN, m_limits.readTimeoutMs))
                return -1;
            char chunk[16384];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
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

    // Writes everything or fails.
    ssize_t write(const char* ptr, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            if (!waitFor(m_fd, POLLOUT, m_limits.writeTimeoutMs))
                return -1;
            const ssize_t n = ::send(m_fd, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return -1;
            done += n > 0 ? static_cast<size_t>(n) : 0;
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        address(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_fd; }

    // What was read beyond this request: the start of the next one.
    std::string leftover() const { return m_buffer.substr(m_pos); }

private:
    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = 0;
        if (get(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.ss_family != AF_INET)
            return;
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(in->sin_port);
    }

    int m_fd;
    std::string m_buffer;
    size_t m_pos = 0;
    size_t m_received = 0;
    const ServerLimits& m_limits;
    Clock::time_point m_start;
};

// Runs each task at once on the thread that hands it over: the listener only passes new
// connections to the gate.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

} // namespace

// ---- Gate ------------------------------------------------------------------------------------------

class OfficeServer::Gate {
public:
    using Serve = std::function<void(Connection)>;
    Gate(const ServerLimits& limits, Serve serve) : m_limits(limits), m_serve(std::move(serve)) {}
    ~Gate() { stop(); }

    void start()
    {
        std::lock_guard lock(m_mutex);
        if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
            throw platform::Error("Unable to start the server");
        m_stopped = false;
        m_workers = std::make_unique<httplib::ThreadPool>(m_limits.workers);
        m_thread = std::thread([this] { loop(); });
    }

    // Closes every waiting connection; requests that are being served finish first.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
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

    // Takes a connection that waits for its (next) request; from any thread.
    void add(Connection connection, bool keptAlive)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_stopped) {
                m_incoming.emplace_back(std::move(connection), keptAlive);
                connection.fd = -1;
            }
        }
        if (connection.fd >= 0)
            ::close(connection.fd);
        else
            wake();
    }

private:
    struct Waiting {
        Connection connection;
        Clock::time_point since;
        Clock::time_point deadline;
        bool started = false; // a byte of the head has come
    };

    void wake()
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }

    void dispatch(Connection connection)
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

    void admit(Connection connection, bool keptAlive, Clock::time_point now)
    {
        if (headComplete(connection.pending)) {
            dispatch(std::move(connection));
            return;
        }
        const bool started = !connection.pending.empty();
        const int timeout = started || !keptAlive ? m_limits.headerTimeoutMs : m_limits.idleTimeoutMs;
        m_waiting.push_back({std::move(connection), now, now + std::chrono::milliseconds(timeout), started});
        if (m_waiting.size() > m_limits.maxWaiting) {
            const auto oldest =
                std::min_element(m_waiting.begin(), m_waiting.end(),
                                 [](const Waiting& a, const Waiting& b) { return a.since < b.since; });
            ::close(oldest->connection.fd);
            m_waiting.erase(oldest);
        }
    }

    // Reads what arrived on a waiting connection; false when it is done with (dispatched or closed).
    bool receive(Waiting& w, Clock::time_point now)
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
        if (!w.started) {
            w.started = true;
            w.deadline = now + std::chrono::milliseconds(m_limits.headerTimeoutMs);
        }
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

    void loop()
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

            fds.assign(1, pollfd{m_wake[0], POLLIN, 0});
            Clock::time_point next = Clock::time_point::max();
            for (const Waiting& w : m_waiting) {
                fds.push_back(pollfd{w.connection.fd, POLLIN, 0});
                next = std::min(next, w.deadline);
            }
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
            for (size_t i = m_waiting.size(); i-- > 0;) {
                Waiting& w = m_waiting[i];
                bool keep = !fds[i + 1].revents || receive(w, now);
                if (keep && now >= w.deadline) {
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

    const ServerLimits& m_limits;
    Serve m_serve;
    std::mutex m_mutex;
    bool m_stopped = true;
    std::vector<std::pair<Connection, bool>> m_incoming;
    std::vector<Waiting> m_waiting; // the gate's thread only
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::unique_ptr<httplib::ThreadPool> m_workers;
};

// ---- Http ------------------------------------------------------------------------------------------

class OfficeServer::Http : public httplib::Server {
public:
    Http(OfficeService& service, const ServerLimits& limits, Gate& gate)
        : m_service(service), m_limits(limits), m_gate(gate)
    {
        auto serve = [this](const httplib::Request& req, httplib::Response& res) {
            setReply(res, m_service.handle(req.method, req.target, req.body));
        };
        Get(R"(/datasnap/rest/.*)", serve);
        Post(R"(/datasnap/rest/.*)", serve);
        set_payload_max_length(limits.maxBodyBytes);
        set_keep_alive_timeout(std::max(1, limits.idleTimeoutMs / 1000));
        set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            return refusedUnread(req, res) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
        });
        set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
            return refusedUnread(req, res) ? res.status : 100;
        });
        set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty())
                res.set_content(errorBody(statusMessage(res.status)), kJson);
        });
        // Address reuse lets a restarted server take its port at once, but no two servers share a
        // port: a port on which another socket listens is refused.
        set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        new_task_queue = [] { return new InlineQueue; };
    }

    // A burst of new connections waits in the queue of the listening socket instead of being
    // turned away; the gate takes them at once.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

    // Closes the listening socket, also before listening has begun (then listening ends at once).
    void close()
    {
        const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock != INVALID_SOCKET) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
    }

    // Serves one request of a connection whose head has arrived; runs on a worker.
    void serve(Connection connection)
    {
        ConnectionStream stream(connection, m_limits);
        t_closeAfterReply = false;
        bool clientCloses = false;
        const bool served = process_request(stream, false, clientCloses, {});
        if (served && !clientCloses && !t_closeAfterReply)
            m_gate.add({connection.fd, stream.leftover()}, true);
        else
            ::close(connection.fd);
    }

private:
    // New connections go to the gate, not to a worker.
    bool process_and_close_socket(socket_t sock) override
    {
        int yes = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        m_gate.add({sock, {}}, false);
        return true;
    }

    // Refuses a request before its body is read; true when refused.
    bool refusedUnread(const httplib::Request& req, httplib::Response& res)
    {
        std::optional<ServiceReply> refused;
        const std::string encoding = req.get_header_value("Content-Encoding");
        if (req.has_header("Transfer-Encoding"))
            refused = refusal(LengthRequired, "A request body must come with its length");
        else if (!encoding.empty() && !sameEncoding(encoding, "identity"))
            refused = refusal(UnsupportedMediaType,
                              "Content encoding " + quotedText(encoding) + " is not accepted");
        else
            refused = m_service.admit(req.method, req.target);
        const std::string length = req.get_header_value("Content-Length");
        std::uint64_t bytes = 0;
        const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), bytes);
        if (!refused && req.method == "POST" && length.empty())
            refused = refusal(LengthRequired, "A request body must come with its length");
        else if (!refused && !length.empty() && (ec != std::errc() || end != length.data() + length.size()))
            refused = refusal(BadRequest, "Invalid Content-Length " + quotedText(length));
        else if (!refused && bytes > m_limits.maxBodyBytes)
            refused = refusal(PayloadTooLarge, statusMessage(PayloadTooLarge));
        if (!refused)
            return false;
        setReply(res, *refused);
        // A body left unread would be taken for the next request: the connection ends here.
        const bool unreadBody =
            req.has_header("Transfer-Encoding") || (!length.empty() && (ec != std::errc() || bytes > 0));
        if (unreadBody) {
            res.set_header("Connection", "close");
            t_closeAfterReply = true;
        }
        return true;
    }

    static bool sameEncoding(const std::string& a, const std::string& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) == std::tolower(y);
        });
    }

    OfficeService& m_service;
    const ServerLimits& m_limits;
    Gate& m_gate;
};

// ---- OfficeServer ----------------------------------------------------------------------------------

OfficeServer::OfficeServer(OfficeService& service, ServerLimits limits)
    : m_service(service), m_limits(limits),
      m_gate(std::make_unique<Gate>(m_limits, [this](Connection c) { m_http->serve(std::move(c)); })),
      m_http(std::make_unique<Http>(m_service, m_limits, *m_gate))
{
}

OfficeServer::~OfficeServer()
{
    m_gate->stop();
}

int OfficeServer::bind(const std::string& host, int port)
{
    errno = 0;
    const int bound =
        port == 0 ? m_http->bind_to_any_port(host) : (m_http->bind_to_port(host, port) ? port : -1);
    const int error = errno;
    if (bound <= 0)
        throw platform::Error("Unable to listen on " + host + ":" + std::to_string(port) +
                              (error == EADDRINUSE ? ": the port is in use"
                               : error != 0        ? std::string(": ") + std::strerror(error)
                                                   : std::string()));
    m_http->widenBacklog();
    return bound;
}

void OfficeServer::run()
{
    m_gate->start();
    m_http->listen_after_bind();
    m_gate->stop();
}

void OfficeServer::stop()
{
    m_http->close();
}

} // namespace office
