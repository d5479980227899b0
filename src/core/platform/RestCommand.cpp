#include "core/platform/RestCommand.h"

#include <algorithm>
#include <curl/curl.h>
#include <mutex>

namespace platform {

namespace {

using nlohmann::json;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool travelsInBody(int dbxType)
{
    return dbxType == dbx::JsonValue || dbxType == dbx::Reader;
}

// A path parameter as text: integers in decimal, Booleans as true/false, texts unchanged.
std::string pathText(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return {};
    return value.dump();
}

std::string excerpt(const std::string& text)
{
    constexpr size_t kMax = 200;
    return text.size() <= kMax ? text : text.substr(0, kMax) + "...";
}

std::string errorText(const json& error)
{
    return error.is_string() ? error.get<std::string>() : error.dump();
}

// A reply with another status than 200: its error message, or the status and the start of its body.
[[noreturn]] void raiseFailedReply(const HttpReply& reply, const json& body)
{
    if (body.is_object() && body.contains("error"))
        throw RestError(errorText(body["error"]));
    throw RestError("HTTP error " + std::to_string(reply.status) +
                    (reply.body.empty() ? std::string() : ": " + excerpt(reply.body)));
}

size_t collectBody(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

struct CurlHandle {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(handle);
    }
};

} // namespace

std::string urlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// ---- CurlTransport ---------------------------------------------------------------------------------

CurlTransport::CurlTransport() : CurlTransport(Limits{}) {}

CurlTransport::CurlTransport(Limits limits) : m_limits(limits)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpReply CurlTransport::send(const HttpRequest& request)
{
    CurlHandle curl;
    if (!curl.handle)
        throw RestError("Unable to start an HTTP request");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string body;
    curl_easy_setopt(curl.handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl.handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl.handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.handle, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(curl.handle, CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectTimeoutMs);
    curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytes);
    curl_easy_setopt(curl.handle, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl.handle, CURLOPT_WRITEDATA, &body);
    if (request.method == "POST") {
        curl_easy_setopt(curl.handle, CURLOPT_POST, 1L);
        curl_easy_setopt(curl.handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl.handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(curl.handle, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [name, value] : request.headers)
        curl.headers = curl_slist_append(curl.headers, (name + ": " + value).c_str());
    // Large bodies go without waiting for a "100 Continue".
    curl.headers = curl_slist_append(curl.headers, "Expect:");
    curl_easy_setopt(curl.handle, CURLOPT_HTTPHEADER, curl.headers);

    const CURLcode rc = curl_easy_perform(curl.handle);
    if (rc != CURLE_OK)
        throw RestError(errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
    return {static_cast<int>(status), std::move(body)};
}

// ---- RestConnection --------------------------------------------------------------------------------

RestConnection::RestConnection(std::shared_ptr<HttpTransport> transport)
    : m_transport(transport ? std::move(transport) : std::make_shared<CurlTransport>())
{
}

std::string RestConnection::restUrl() const
{
    const std::string protocol = lower(m_protocol);
    if (protocol != "http" && protocol != "https")
        throw RestError("Unsupported protocol \"" + m_protocol + "\"");
    return protocol + "://" + m_host + ":" + std::to_string(m_port) + "/datasnap/rest/";
}

std::unique_ptr<RestCommand> RestConnection::createCommand()
{
    return std::make_unique<RestCommand>(*this);
}

// ---- RestCommand -----------------------------------------------------------------------------------

void RestCommand::prepare(std::vector<RestParam> params)
{
    m_params = std::move(params);
    m_values.assign(m_params.size(), json());
    m_prepared = true;
}

void RestCommand::setParam(size_t index, json value)
{
    if (index >= m_params.size() || m_params[index].direction != ParamIn)
        throw RestError("No input parameter " + std::to_string(index) + " in " + m_text);
    m_values[index] = std::move(value);
}

HttpRequest RestCommand::request(const std::string& requestFilter) const
{
    const auto dot = m_text.find('.');
    const std::string className = dot == std::string::npos ? std::string() : m_text.substr(0, dot);
    const std::string method = dot == std::string::npos ? m_text : m_text.substr(dot + 1);

    HttpRequest req;
    req.method = m_requestType == RestRequestType::Post ? "POST" : "GET";
    req.url = m_connection.restUrl() + urlEncode(className) + "/" + urlEncode(method) + "/";
    std::vector<const json*> bodyValues;
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i].direction != ParamIn)
            continue;
        if (travelsInBody(m_params[i].dbxType))
            bodyValues.push_back(&m_values[i]);
        else
            req.url += urlEncode(pathText(m_values[i])) + "/";
    }
    if (!requestFilter.empty())
        req.url += "?" + requestFilter;
    if (bodyValues.size() == 1) {
        req.body = bodyValues.front()->dump();
    } else if (bodyValues.size() > 1) {
        json list = json::array();
        for (const json* v : bodyValues)
            list.push_back(*v);
        req.body = json{{"_parameters", list}}.dump();
    }
    req.headers = {{"Accept", "application/json"}, {"Content-Type", "text/plain;charset=UTF-8"}};
    return req;
}

HttpReply RestCommand::sendUnread(const std::string& requestFilter)
{
    if (!m_prepared)
        throw RestError("Command " + m_text + " is not prepared");
    m_result = json();
    HttpReply reply = m_connection.transport().send(request(requestFilter));
    if (reply.status != 200)
        raiseFailedReply(reply, json::parse(reply.body, nullptr, false));
    return reply;
}

void RestCommand::execute(const std::string& requestFilter)
{
    if (!m_prepared)
        throw RestError("Command " + m_text + " is not prepared");
    m_result = json();
    const HttpReply reply = m_connection.transport().send(request(requestFilter));
    const json body = json::parse(reply.body, nullptr, false);
    const bool carriesError = body.is_object() && body.contains("error");
    if (reply.status != 200)
        raiseFailedReply(reply, body);
    if (carriesError)
        throw RestError(errorText(body["error"]));
    if (body.is_discarded() || !body.is_object())
        throw RestError("Unreadable reply from the server: " + excerpt(reply.body));
    const bool hasResult = std::any_of(m_params.begin(), m_params.end(),
                                       [](const RestParam& p) { return p.direction == ParamResult; });
    if (!hasResult)
        return;
    const auto it = body.find("result");
    if (it == body.end() || !it->is_array() || it->empty())
        throw RestError("Reply without a result: " + excerpt(reply.body));
    m_result = (*it)[0];
}

} // namespace platform
