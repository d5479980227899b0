#pragma once
// The bounds within which the office server's HTTP side serves its clients.
#include <cstddef>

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

} // namespace office
