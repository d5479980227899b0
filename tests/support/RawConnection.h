#pragma once
// A TCP connection to a loopback port that sends bytes as they are and reads what comes back, for
// tests of what a server does with broken, slow or idle clients.
#include <string>

namespace testing_support {

class RawConnection {
public:
    // Connects; raises std::runtime_error when no connection is made.
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when the server has gone.
    bool send(const std::string& bytes);

    struct Reply {
        int status = 0; // 0: no whole reply came in time
        std::string head;
        std::string body;
    };
    // Reads one reply (its head and the body that its Content-Length announces).
    Reply reply(int timeoutMs = 2000);
    // Whether the server closes the connection within the time; what it sends before is read away.
    bool closedWithin(int timeoutMs);

private:
    // Reads what arrives until the deadline; false when the connection was closed.
    bool readMore(int timeoutMs);

    int m_fd = -1;
    std::string m_buffer;
    bool m_closed = false;
};

// A request head as clients send it, with the given extra header lines (each ending in CRLF).
std::string requestHead(const std::string& method, const std::string& target,
                        const std::string& headers = {});

} // namespace testing_support
