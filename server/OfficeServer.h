#pragma once
// The HTTP side of the office server: carries every request under /datasnap/rest/ to the service.
#include "OfficeService.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace office {

class OfficeServer {
public:
    OfficeServer(OfficeService& service, size_t maxBodyBytes = 128u << 20);
    ~OfficeServer();
    OfficeServer(const OfficeServer&) = delete;
    OfficeServer& operator=(const OfficeServer&) = delete;

    // Binds to the address; port 0 takes a free port. Returns the port; raises platform::Error.
    int bind(const std::string& host, int port);
    // Serves until stop(); call after bind().
    void run();
    void stop();

private:
    OfficeService& m_service;
    std::unique_ptr<httplib::Server> m_http;
};

} // namespace office
