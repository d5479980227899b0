#pragma once
#include "core/platform/Errors.h"

namespace office {

// A request that the server refuses; the reply carries the status and {"error": message}.
class RequestError : public platform::Error {
public:
    RequestError(int status, const std::string& message) : platform::Error(message), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

constexpr int BadRequest = 400;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int PayloadTooLarge = 413;

[[noreturn]] inline void badRequest(const std::string& message)
{
    throw RequestError(BadRequest, message);
}

} // namespace office
