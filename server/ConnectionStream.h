#pragma once
// A connection on its way between the request gate and the workers, and one request's view of it
// for the HTTP library.
#include "ServerLimits.h"

#include <chrono>
#include <httplib.h>
#include <string>

namespace office {

// A connection's socket and the bytes already read from it that belong to its next request.
struct Connection {
    int fd = -1;
    std::string pending;
};

// Reads first the bytes that the gate has read, then the socket, with a time-out on every wait and
// a minimum average rate for the body; writes everything or fails.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& connection, const ServerLimits& limits);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_fd; }

    // What was read beyond this request: the start of the next one.
    std::string leftover() const { return m_buffer.substr(m_pos); }

private:
    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const;

    int m_fd;
    std::string m_buffer;
    size_t m_pos = 0;
    size_t m_received = 0;
    const ServerLimits& m_limits;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace office
