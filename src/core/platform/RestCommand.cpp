/*
 * Builds the REST calls of a command and carries them over HTTP. RestCommand::request turns the
 * command text and the prepared parameter values into an HttpRequest, which the connection's
 * transport sends. execute or sendUnread then turns the HttpReply into a result or a RestError.
 * CurlTransport is the libcurl transport: it reuses one easy handle, guarded by a mutex and reset
 * after each call, and two callbacks collect the body and the reason phrase into buffers that live
 * only for that call. prepare must come before setParam, whose index is checked against the
 * prepared list, and before either send method.
 */
#include "core/platform/RestCommand.h"

#include "core/platform/JsonChecks.h"
#include "core/platform/JsonWriter.h"

#include <algorithm>
#include <curl/curl.h>
#include <mutex>

namespace platform {

namespace {

using nlohmann::json;

// Each byte goes through unsigned char, so bytes above 127 never reach std::tolower as negative
// values.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// JSON values and table readers go in the request body; every other DBX type is written as a path
// segment.
bool travelsInBody(int dbxType)
{
    return dbxType == dbx::JsonValue || dbxType == dbx::Reader;
}

// A path parameter as text: integers in decimal, Booleans as true/false, texts unchanged.
std::string pathText(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    // A null value gives an empty segment, so the URL gets "//" at its place.
    if (value.is_null())
        return {};
    // dump() writes numbers as 42 or -7 and Booleans as true or false; any other JSON value would
    // appear as its JSON text.
    return value.dump();
}

std::string excerpt(const std::string& text)
{
    // Keeps error messages short: a 500-character body shows as its first 200 characters followed
    // by "...".
    constexpr size_t kMax = 200;
    return text.size() <= kMax ? text : text.substr(0, kMax) + "...";
}

std::string errorText(const json& error)
{
    // An error that is not text, such as {"error":{"code":3}}, is shown as its JSON text.
    return error.is_string() ? error.get<std::string>() : error.dump();
}

// A reply with another status than 200: the server's error message, or the status and its reason (the
// body of a reply that is not the protocol's, such as a web page, says nothing to the user).
[[noreturn]] void raiseFailedReply(const HttpReply& reply, const json& body)
{
    // The server's own error text wins over the HTTP status. A body that failed to parse arrives
    // as discarded, is no object, and falls to the status text.
    if (body.is_object() && body.contains("error"))
        throw RestServerError(errorText(body["error"]));
    throw RestError(httpErrorText(reply.status, reply.reason));
}

// The body of a reply that is not 200, read with the same care as any other reply.
json failedReplyBody(const HttpReply& reply)
{
    try {
        return parseJson(reply.body);
    } catch (const ConversionError&) {
        // A body that is not valid JSON, such as a web page, becomes discarded, so
        // raiseFailedReply reports the status instead.
        return json::value_t::discarded;
    }
}

// The reply body as it arrives. tooLarge records that the transfer was stopped for size, and send
// reports that before libcurl's own error.
struct BodySink {
    std::string body;
    size_t limit = 0;
    bool tooLarge = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<BodySink*>(target);
    const size_t bytes = size * count;
    // The room left is the limit minus the bytes held, clamped at zero so it cannot wrap. With a
    // limit of 100 and 90 bytes held, a chunk of 16 stops the transfer, while a chunk of 10 still
    // fits.
    if (bytes > sink->limit - std::min(sink->limit, sink->body.size())) {
        sink->tooLarge = true;
        return 0; // ends the transfer
    }
    sink->body.append(data, bytes);
    return bytes;
}

// Keeps the reason phrase of the last status line ("HTTP/1.1 404 Not Found").
size_t collectReason(char* data, size_t size, size_t count, void* target)
{
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        auto& reason = *static_cast<std::string*>(target);
        const size_t code = line.find(' ');
        // For "HTTP/1.1 404 Not Found\r\n" the spaces sit at 8 and 12, so the reason starts at 13.
        // A line like "HTTP/2 200\r\n" has no second space and leaves the reason empty.
        const size_t text = code == std::string::npos ? code : line.find(' ', code + 1);
        reason = text == std::string::npos ? std::string() : line.substr(text + 1);
        // Trailing CR, LF and spaces are dropped, turning "Not Found\r\n" into "Not Found".
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
    }
    // Returning the full byte count tells libcurl the header line was taken; a smaller count would
    // abort the transfer.
    return size * count;
}

// Phrases for replies whose status line carries none; an unlisted status gives an empty phrase.
const char* standardReason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "";
    }
}

} // namespace

std::string httpErrorText(int status, const std::string& reason)
{
    // For 404 with no reason this gives "HTTP error 404 Not Found". For 418 with no reason it
    // gives "HTTP error 418", with no trailing space.
    const std::string phrase = reason.empty() ? standardReason(status) : reason;
    return "HTTP error " + std::to_string(status) + (phrase.empty() ? std::string() : " " + phrase);
}

std::string urlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // Letters, digits and -_.~ pass unchanged. Every other byte becomes % and two upper-case
        // hex digits, so a space becomes %20, "/" becomes %2F and a double quote %22. UTF-8 text
        // is encoded byte by byte.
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

struct CurlTransport::Handle {
    // Made on the first send and freed by the destructor; null until then.
    CURL* curl = nullptr;
    std::mutex mutex; // one call at a time on the handle
};

CurlTransport::CurlTransport() : CurlTransport(Limits{}) {}

CurlTransport::CurlTransport(Limits limits) : m_limits(limits), m_handle(std::make_unique<Handle>())
{
    // libcurl's global setup runs once per process, before any of these handles is made, however
    // many transports exist.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransport::~CurlTransport()
{
    if (m_handle->curl)
        curl_easy_cleanup(m_handle->curl);
}

HttpReply CurlTransport::send(const HttpRequest& request)
{
    // The options and callbacks set below belong to this one call, so another caller must wait
    // until the reset below has cleared them.
    std::lock_guard lock(m_handle->mutex);
    // The handle is made once and reset after each call: a reset keeps its open connections, so
    // the next call to the same server goes over the connection of the previous one.
    CURL*& curl = m_handle->curl;
    if (!curl)
        curl = curl_easy_init();
    // A failed curl_easy_init leaves the pointer null, so the next send tries again.
    if (!curl)
        throw RestError("Unable to start an HTTP request");
    struct Headers {
        curl_slist* list = nullptr;
        // Frees the header list on every exit, the throws below included, after the reset has
        // dropped the handle's pointer to it.
        ~Headers() { curl_slist_free_all(list); }
    } headers;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    BodySink sink;
    sink.limit = m_limits.maxReplyBytes;
    std::string reason;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for its time-outs, which matters when calls run on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Requests to the local machine never go through a proxy set in the environment.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, m_limits.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, m_limits.lowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_limits.lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectReason);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reason);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS, so request.body must stay unchanged until
        // curl_easy_perform returns. Giving the size explicitly lets the body contain NUL
        // characters.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    // Each header becomes a "Name: value" line, in the request's order.
    for (const auto& [name, value] : request.headers)
        headers.list = curl_slist_append(headers.list, (name + ": " + value).c_str());
    // Large bodies go without waiting for a "100 Continue".
    headers.list = curl_slist_append(headers.list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // The status stays 0 when no reply arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The options point at this call's buffers and headers: the handle must not keep them.
    curl_easy_reset(curl);
    // Checked before rc because the stopped write makes libcurl report a write error, which would
    // hide the cause. A limit of 256 << 20 bytes shows as 256 MB.
    if (sink.tooLarge)
        throw RestError("The server's reply is larger than " + std::to_string(m_limits.maxReplyBytes >> 20) +
                        " MB");
    if (rc != CURLE_OK)
        throw RestError(errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc)));
    return {static_cast<int>(status), std::move(sink.body), std::move(reason)};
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
    // The command keeps a reference to this connection, so the connection must outlive it.
    return std::make_unique<RestCommand>(*this);
}

// ---- RestCommand -----------------------------------------------------------------------------------

void RestCommand::prepare(std::vector<RestParam> params)
{
    m_params = std::move(params);
    // Every value is reset to null, one per parameter, so values set before a new prepare are
    // dropped.
    m_values.assign(m_params.size(), json());
    m_prepared = true;
}

void RestCommand::setParam(size_t index, json value)
{
    // Only input parameters take values; an index past the list, or one naming the result
    // parameter, raises.
    if (index >= m_params.size() || m_params[index].direction != ParamIn)
        throw RestError("No input parameter " + std::to_string(index) + " in " + m_text);
    m_values[index] = std::move(value);
}

HttpRequest RestCommand::request(const std::string& requestFilter) const
{
    // The text splits at its first dot: "Cls.Run" gives class Cls and method Run. Text without a
    // dot gives an empty class and a URL with "//" after rest/.
    const auto dot = m_text.find('.');
    const std::string className = dot == std::string::npos ? std::string() : m_text.substr(0, dot);
    const std::string method = dot == std::string::npos ? m_text : m_text.substr(dot + 1);

    HttpRequest req;
    req.method = m_requestType == RestRequestType::Post ? "POST" : "GET";
    req.url = m_connection.restUrl() + urlEncode(className) + "/" + urlEncode(method) + "/";
    std::vector<const json*> bodyValues;
    // Path segments follow the order of the parameter description; output and result parameters
    // are skipped.
    for (size_t i = 0; i < m_params.size(); ++i) {
        if (m_params[i].direction != ParamIn)
            continue;
        if (travelsInBody(m_params[i].dbxType))
            bodyValues.push_back(&m_values[i]);
        else
            req.url += urlEncode(pathText(m_values[i])) + "/";
    }
    // The filter is appended as given, without encoding.
    if (!requestFilter.empty())
        req.url += "?" + requestFilter;
    if (bodyValues.size() == 1) {
        // A single body value is sent as its own JSON with no wrapper; with no body values the
        // body stays empty.
        req.body = writeJson(*bodyValues.front());
    } else if (bodyValues.size() > 1) {
        // {"_parameters":[...]}, written without copying the values into a list first.
        req.body = "{\"_parameters\":[";
        for (size_t i = 0; i < bodyValues.size(); ++i) {
            if (i)
                req.body += ',';
            appendJson(req.body, *bodyValues[i]);
        }
        req.body += "]}";
    }
    req.headers = {{"Accept", "application/json"}, {"Content-Type", "text/plain;charset=UTF-8"}};
    return req;
}

HttpReply RestCommand::sendUnread(const std::string& requestFilter)
{
    if (!m_prepared)
        throw RestError("Command " + m_text + " is not prepared");
    // Cleared before sending, so result() is null after any failed call.
    m_result = json();
    HttpReply reply = m_connection.transport().send(request(requestFilter));
    // A 200 reply is returned as it is, even one carrying {"error":...}.
    if (reply.status != 200)
        raiseFailedReply(reply, failedReplyBody(reply));
    return reply;
}

void RestCommand::execute(const std::string& requestFilter)
{
    if (!m_prepared)
        throw RestError("Command " + m_text + " is not prepared");
    m_result = json();
    const HttpReply reply = m_connection.transport().send(request(requestFilter));
    json body;
    try {
        body = parseJson(reply.body);
    } catch (const JsonDepthError& e) {
        // Whatever its status, such a reply says nothing that could be shown.
        throw RestError("Unreadable reply from the server: the reply is " + e.message());
    } catch (const ConversionError&) {
        // A body that is not JSON becomes discarded, which is no object and fails the checks
        // below.
        body = json::value_t::discarded;
    }
    const bool carriesError = body.is_object() && body.contains("error");
    // A reply other than 200 reports the server's error text when the body carries one, and
    // otherwise the status and reason.
    if (reply.status != 200)
        raiseFailedReply(reply, body);
    if (carriesError)
        throw RestServerError(errorText(body["error"]));
    if (!body.is_object())
        throw RestError("Unreadable reply from the server: " + excerpt(reply.body));
    const bool hasResult = std::any_of(m_params.begin(), m_params.end(),
                                       [](const RestParam& p) { return p.direction == ParamResult; });
    // A command without a result parameter succeeds on any object reply.
    if (!hasResult)
        return;
    const auto it = body.find("result");
    // For {"result":[42]} the result becomes 42; a missing, non-array or empty "result" raises.
    if (it == body.end() || !it->is_array() || it->empty())
        throw RestError("Reply without a result: " + excerpt(reply.body));
    m_result = (*it)[0];
}

} // namespace platform
