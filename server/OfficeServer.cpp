#include "OfficeServer.h"

#include "RequestError.h"
#include "RequestGate.h"
#include "UploadFloor.h"
#include "core/platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace office {

namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kZeroResult = R"({"result":[0]})";

// Set by a refusal that leaves a body unread: the connection cannot carry another request.
thread_local bool t_closeAfterReply = false;
// Set once the service has admitted the request that this worker serves: a request with
// "Expect: 100-continue" comes to the check twice, and the method need not look up again what the
// admission looked up.
thread_local bool t_admitted = false;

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

// Runs each task at once on the thread that hands it over: the listener only passes new
// connections to the gate.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

} // namespace

// ---- Http ------------------------------------------------------------------------------------------

class OfficeServer::Http : public httplib::Server {
public:
    Http(OfficeService& service, const ServerLimits& limits, RequestGate& gate, bool benchRoutes)
        : m_service(service), m_limits(limits), m_gate(gate), m_benchRoutes(benchRoutes),
          m_floor(service.dataDir() + "/floor.sqlite3", limits.maxBodyBytes)
    {
        auto serve = [this](const httplib::Request& req, httplib::Response& res) {
            setReply(res, m_service.handle(req.method, req.target, req.body, t_admitted));
        };
        Get(R"(/datasnap/rest/.*)", serve);
        Post(R"(/datasnap/rest/.*)", serve);
        if (m_benchRoutes) {
            Post(kSinkPath, [](const httplib::Request&, httplib::Response& res) {
                res.set_content(kZeroResult, kJson);
            });
            Post(kFloorPath, [this](const httplib::Request& req, httplib::Response& res) {
                floor(res, [&] { m_floor.take(req.body); });
            });
            Post(kFloorCommitPath, [this](const httplib::Request&, httplib::Response& res) {
                floor(res, [&] { m_floor.commit(); });
            });
        }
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
        t_admitted = false;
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
        const std::string length = req.get_header_value("Content-Length");
        size_t bytes = 0;
        const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), bytes);
        const bool validLength =
            length.empty() || (ec == std::errc() && end == length.data() + length.size());
        if (req.has_header("Transfer-Encoding"))
            refused = refusal(LengthRequired, "A request body must come with its length");
        else if (!encoding.empty() && !sameEncoding(encoding, "identity"))
            refused = refusal(UnsupportedMediaType,
                              "Content encoding " + quotedText(encoding) + " is not accepted");
        else if (!measureRoute(req.target) && !t_admitted) {
            refused = m_service.admit(req.method, req.target, validLength ? bytes : 0);
            t_admitted = !refused;
        }
        if (!refused && req.method == "POST" && length.empty())
            refused = refusal(LengthRequired, "A request body must come with its length");
        else if (!refused && !validLength)
            refused = refusal(BadRequest, "Invalid Content-Length " + quotedText(length));
        else if (!refused && bytes > m_limits.maxBodyBytes)
            refused = refusal(PayloadTooLarge, statusMessage(PayloadTooLarge));
        if (!refused)
            return false;
        setReply(res, *refused);
        // A body left unread would be taken for the next request: the connection ends here.
        const bool unreadBody = req.has_header("Transfer-Encoding") || !validLength || bytes > 0;
        if (unreadBody) {
            // The HTTP layer writes "Connection: close" itself when the request asked for it; a second
            // one would make the header a list.
            if (req.get_header_value("Connection") != "close")
                res.set_header("Connection", "close");
            t_closeAfterReply = true;
        }
        return true;
    }

    // The routes that measure the transport and the floor, when served: no method of the service.
    bool measureRoute(const std::string& target) const
    {
        return m_benchRoutes && (target == kSinkPath || target == kFloorPath || target == kFloorCommitPath);
    }

    template <typename Step> static void floor(httplib::Response& res, Step step)
    {
        try {
            step();
            res.set_content(kZeroResult, kJson);
        } catch (const RequestError& e) {
            setReply(res, refusal(e.status(), e.message()));
        } catch (const std::exception& e) {
            setReply(res, refusal(500, e.what()));
        }
    }

    static bool sameEncoding(const std::string& a, const std::string& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
            return std::tolower(x) == std::tolower(y);
        });
    }

    OfficeService& m_service;
    const ServerLimits& m_limits;
    RequestGate& m_gate;
    const bool m_benchRoutes;
    UploadFloor m_floor;
};

// ---- OfficeServer ----------------------------------------------------------------------------------

OfficeServer::OfficeServer(OfficeService& service, ServerLimits limits, bool benchRoutes)
    : m_service(service), m_limits(limits),
      m_gate(std::make_unique<RequestGate>(m_limits, [this](Connection c) { m_http->serve(std::move(c)); })),
      m_http(std::make_unique<Http>(m_service, m_limits, *m_gate, benchRoutes))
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
