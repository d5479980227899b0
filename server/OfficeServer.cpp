#include "OfficeServer.h"

#include "core/platform/Errors.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace office {

namespace {

constexpr const char* kJson = "application/json";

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

} // namespace

OfficeServer::OfficeServer(OfficeService& service, size_t maxBodyBytes)
    : m_service(service), m_http(std::make_unique<httplib::Server>())
{
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
        const ServiceReply reply = m_service.handle(req.method, req.target, req.body);
        res.status = reply.status;
        res.set_content(reply.body, kJson);
    };
    m_http->Get(R"(/datasnap/rest/.*)", serve);
    m_http->Post(R"(/datasnap/rest/.*)", serve);
    m_http->set_payload_max_length(maxBodyBytes);
    m_http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(nlohmann::json{{"error", statusMessage(res.status)}}.dump(), kJson);
    });
}

OfficeServer::~OfficeServer() = default;

int OfficeServer::bind(const std::string& host, int port)
{
    const int bound =
        port == 0 ? m_http->bind_to_any_port(host) : (m_http->bind_to_port(host, port) ? port : -1);
    if (bound <= 0)
        throw platform::Error("Unable to listen on " + host + ":" + std::to_string(port));
    return bound;
}

void OfficeServer::run()
{
    m_http->listen_after_bind();
}

void OfficeServer::stop()
{
    m_http->stop();
}

} // namespace office
