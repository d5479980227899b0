#pragma once
// The HTTP side of the office server: carries every request under /datasnap/rest/ to the service.
//
// Slow or idle clients cannot hold the workers. A connection waits in a gate (one thread that
// watches all waiting connections) until its request head has arrived whole; only then does a
// worker take it, read the body, run the method and write the reply, and hand a kept-alive
// connection back to the gate. A head that is not complete within the header time-out, a kept-alive
// connection that stays idle, and a body that arrives slower than the minimum rate are cut off.
//
// A request is checked before its body is read: a body with a content encoding (a compressed body
// could unpack to any size) or without a stated length, a body over the size limit, and a request
// that the service refuses by its path (unknown method, wrong verb, unregistered device) get their
// error reply unread, and the connection is closed after it.
#include "OfficeService.h"

#include <memory>
#include <string>

namespace office {

struct ServerLimits {
    size_t maxBodyBytes = 128u << 20;
    size_t workers = 16;
    int headerTimeoutMs = 5000;          // for a whole request head, from its first byte
    int idleTimeoutMs = 15000;           // for the first byte of the next request on a kept-alive connection
    int readTimeoutMs = 10000;           // the longest pause while a body arrives
    int writeTimeoutMs = 10000;          // the longest pause while the client takes the reply
    size_t minBodyBytesPerSecond = 1024; // on average, once the read time-out has passed
    size_t maxWaiting = 512;             // connections in the gate; beyond it the one waiting longest goes
    size_t maxHeadBytes = 16384;
};

class OfficeServer {
public:
    explicit OfficeServer(OfficeService& service, ServerLimits limits = {});
    ~OfficeServer();
    OfficeServer(const OfficeServer&) = delete;
    OfficeServer& operator=(const OfficeServer&) = delete;

    // Binds to the address; port 0 takes a free port. A port on which another server listens is
    // refused (no sharing of ports). Returns the port; raises platform::Error.
    int bind(const std::string& host, int port);
    // Serves until stop(); call after bind().
    void run();
    void stop();

private:
    class Gate;
    class Http;
    OfficeService& m_service;
    ServerLimits m_limits;
    std::unique_ptr<Gate> m_gate;
    std::unique_ptr<Http> m_http;
};

} // namespace office
