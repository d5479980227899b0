#pragma once
// An HTTP server on a loopback port that answers every request from a script, for tests of the
// client against what a real server would not send: replies that trickle, that never end, that
// are broken. It keeps connections alive and counts them.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class FakeHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        // The length that the head announces; the body's own length when 0.
        size_t announcedLength = 0;
        // The body goes in pieces of this many bytes with a pause after each; 0: in one piece.
        size_t pieceBytes = 0;
        int pauseMs = 0;
        // The body is sent again and again until the client goes or the server stops.
        bool endless = false;
        // The status line's reason phrase.
        std::string reason = "Reply";
    };
    struct Request {
        std::string method;
        std::string target;
        std::string body;
    };
    using Script = std::function<Reply(const Request&)>;

    explicit FakeHttpServer(Script script);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    void acceptLoop();
    void serve(int fd);
    bool sendAll(int fd, const std::string& bytes);
    bool pause(int ms);

    Script m_script;
    int m_listen = -1;
    int m_port = 0;
    int m_stopPipe[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace testing_support
