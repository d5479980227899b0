#pragma once
#include "core/platform/Errors.h"

#include <nlohmann/json.hpp>

namespace office {

// A request that the server refuses; the reply carries the status and {"error": message}. A
// refusal of the verb names the verb that the path takes.
class RequestError : public platform::Error {
public:
    RequestError(int status, const std::string& message, std::string allow = {})
        : platform::Error(message), m_status(status), m_allow(std::move(allow))
    {
    }
    int status() const { return m_status; }
    const std::string& allow() const { return m_allow; }

private:
    int m_status;
    std::string m_allow;
};

constexpr int BadRequest = 400;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int MethodNotAllowed = 405;
constexpr int LengthRequired = 411;
constexpr int PayloadTooLarge = 413;
constexpr int UnsupportedMediaType = 415;
constexpr int TooManyRequests = 429;

// A text from a request as a message shows it: between double quotes, with quotes, backslashes and
// control characters (a NUL byte too) escaped, so that all of it shows.
inline std::string quotedText(const std::string& text)
{
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The body of an error reply: {"error": message}.
inline std::string errorBody(const std::string& message)
{
    return nlohmann::json{{"error", message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

[[noreturn]] inline void badRequest(const std::string& message)
{
    throw RequestError(BadRequest, message);
}

} // namespace office
