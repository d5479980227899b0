#pragma once
// An HTTP transport for tests: records every request and answers through a handler, or with
// {"result":[null]} when there is none. Helpers read the method and path parameters of a request
// and write replies the way the office server does.
#include "core/platform/RestCommand.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testing_support {

class ScriptedTransport : public platform::HttpTransport {
public:
    using Handler = std::function<platform::HttpReply(const platform::HttpRequest&)>;
    platform::HttpReply send(const platform::HttpRequest& request) override;

    Handler handler;
    std::vector<platform::HttpRequest> requests;
    // The requests of one method, in order.
    std::vector<platform::HttpRequest> calls(const std::string& method) const;
};

// The method named in a request's URL (without quotes).
std::string methodOf(const platform::HttpRequest& request);
// The decoded path parameters after the method.
std::vector<std::string> pathParams(const platform::HttpRequest& request);
// {"result":[value]} with status 200.
platform::HttpReply resultReply(const nlohmann::json& value);
// {"error":message} with the status.
platform::HttpReply errorReply(int status, const std::string& message);
// An upload's reply less its first acknowledged row, under the key it was sent with and its new key.
platform::HttpReply withoutFirstAcknowledgement(platform::HttpReply reply);

} // namespace testing_support
