#pragma once
// The HTTP side of the office server: carries every request under /datasnap/rest/ to the service.
//
// Slow or idle clients cannot hold the workers. A connection waits in the request gate until its
// request head has arrived whole; only then does a worker take it, read the body, run the method and
// write the reply, and hand a kept-alive connection back to the gate. A body that arrives slower
// than the minimum rate is cut off.
//
// A request is checked before its body is read: a body with a content encoding (a compressed body
// could unpack to any size) or without a stated length, a body over the size limit, and a request
// that the service refuses by its path and announced length (unknown method, wrong verb,
// unregistered device, an upload that the device's staging allowance cannot take) get their error
// reply unread, and the connection is closed after it.
#include "OfficeService.h"
#include "ServerLimits.h"

#include <memory>
#include <string>

namespace office {

class RequestGate;

class OfficeServer {
public:
    // For the upload benchmark, a route that reads a POST body within the size limit and answers
    // {"result":[0]}: the cost of the transport alone, against which the upload's own cost is measured.
    static constexpr const char* kSinkPath = "/datasnap/sink";
    // Routes that do the least a server must do with an upload's requests (see UploadFloor), against
    // which the upload's own cost is measured: a POST to the first parses its body and keeps it, a
    // POST to the second writes what was kept in one durable commit; both answer {"result":[0]}. The
    // floor's database is "floor.sqlite3" in the data folder.
    static constexpr const char* kFloorPath = "/datasnap/floor";
    static constexpr const char* kFloorCommitPath = "/datasnap/floor/commit";

    // The benchmark's routes above are served only with benchRoutes; without it they are unknown paths,
    // refused like any other (404): a server in the field takes nothing from a sender that is no device.
    explicit OfficeServer(OfficeService& service, ServerLimits limits = {}, bool benchRoutes = false);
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
    class Http;
    OfficeService& m_service;
    ServerLimits m_limits;
    std::unique_ptr<RequestGate> m_gate;
    std::unique_ptr<Http> m_http;
};

} // namespace office
