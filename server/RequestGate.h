#pragma once
// The gate in front of the workers: one thread watches every connection that waits for its (next)
// request and reads what arrives, and hands a connection to a worker only once its request head has
// arrived whole. A head that is not complete within the header time-out from its first byte (or from
// the connection), a kept-alive connection idle for the idle time-out and a head over the size limit
// are refused and closed; so slow and idle clients hold no worker.
#include "ConnectionStream.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace office {

class RequestGate {
public:
    // Serves one request of a connection on a worker.
    using Serve = std::function<void(Connection)>;
    RequestGate(const ServerLimits& limits, Serve serve) : m_limits(limits), m_serve(std::move(serve)) {}
    ~RequestGate() { stop(); }
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // Starts the gate's thread and the workers.
    void start();
    // Closes every waiting connection; requests that are being served finish first.
    void stop();
    // Takes a connection that waits for its (next) request; from any thread. After stop() it closes it.
    void add(Connection connection, bool keptAlive);

private:
    struct Waiting {
        Connection connection;
        std::chrono::steady_clock::time_point since;
        std::chrono::steady_clock::time_point deadline;
        bool started = false; // a byte of the head has come
    };

    void wake();
    void dispatch(Connection connection);
    void admit(Connection connection, bool keptAlive, std::chrono::steady_clock::time_point now);
    bool receive(Waiting& w, std::chrono::steady_clock::time_point now);
    void loop();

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

} // namespace office
