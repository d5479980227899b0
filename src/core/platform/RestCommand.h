#pragma once
// The program's REST client for the office server: a connection (protocol, host, port and the HTTP
// transport that carries the requests) and commands made on it. A command names one method of a
// remote class ("TdsServerHadrom.StartTransaction", or for POST "TdsServerHadrom.\"GetDataset\""),
// is prepared once with its parameter description and then run any number of times with new
// parameter values.
//
// Request layout: <protocol>://<host>:<port>/datasnap/rest/<Class>/<Method>/ followed by every
// integer, Boolean and text parameter, URL-encoded, each followed by "/". The method name of a
// POST command stands between double quotes (%22). JSON parameters travel in the body: one as
// itself, several as {"_parameters":[...]}. A reply of status 200 carries {"result":[value]};
// any other reply, or one carrying {"error":"..."}, is a failure.
#include "core/platform/Errors.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Every failure of a REST call: no connection, an HTTP error, an error reply, an unreadable reply.
class RestError : public Error {
public:
    using Error::Error;
};

// The server answered the call with the protocol's error reply ({"error": "..."}): it handled the
// request and refused it. Every other RestError leaves open whether the server acted on the request.
class RestServerError : public RestError {
public:
    using RestError::RestError;
};

struct HttpRequest {
    std::string method; // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct HttpReply {
    int status = 0;
    std::string body;
    std::string reason = {}; // the status line's reason phrase, where the transport has one
};

// "HTTP error <status> <reason>", the reason phrase taken from the reply or else the standard one.
std::string httpErrorText(int status, const std::string& reason = {});

// Carries one request to the server and brings back its reply. Raises RestError when no reply
// arrives (no connection, time-out).
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpReply send(const HttpRequest& request) = 0;
};

// The real transport over libcurl. One transport keeps one HTTP connection alive across its calls
// (one handle, reused). Every call is bounded: a server that accepts no connection within the
// connect time-out, that moves fewer than lowSpeedBytes per second for lowSpeedSeconds (a trickle, or
// silence), that has not finished within totalTimeoutMs or whose reply grows past maxReplyBytes fails
// the call. The defaults let the largest download (a data set of 50,000 rows, some megabytes) finish
// over a slow line. Calls on one transport run one at a time.
class CurlTransport : public HttpTransport {
public:
    struct Limits {
        long connectTimeoutMs = 5000;
        long totalTimeoutMs = 10 * 60 * 1000;
        long lowSpeedBytes = 1024;
        long lowSpeedSeconds = 30;
        size_t maxReplyBytes = size_t(256) << 20;
    };
    CurlTransport();
    explicit CurlTransport(Limits limits);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;
    HttpReply send(const HttpRequest& request) override;
    const Limits& limits() const { return m_limits; }

private:
    struct Handle;
    Limits m_limits;
    std::unique_ptr<Handle> m_handle;
};

// DBX type codes: of the parameter descriptions and of the columns of a table reader.
namespace dbx {
constexpr int AnsiString = 1;
constexpr int Date = 2;
constexpr int Blob = 3;
constexpr int Boolean = 4;
constexpr int Int16 = 5;
constexpr int Int32 = 6;
constexpr int Double = 7;
constexpr int Bcd = 8;
constexpr int Time = 10;
constexpr int DateTime = 11;
constexpr int Int64 = 18;
constexpr int Reader = 23;
constexpr int TimeStamp = 24;
constexpr int Text = 26; // wide string
constexpr int VarBytes = 33;
constexpr int JsonValue = 37;
} // namespace dbx

constexpr int ParamIn = 1;
constexpr int ParamResult = 4;

// One record of a method's parameter description, in wire order; the result record comes last.
struct RestParam {
    std::string name; // empty for the result
    int direction = ParamIn;
    int dbxType = dbx::Text;
    std::string typeName;
};

enum class RestRequestType { Get, Post };

class RestCommand;

class RestConnection {
public:
    // Without a transport the connection uses a CurlTransport.
    explicit RestConnection(std::shared_ptr<HttpTransport> transport = nullptr);

    void setProtocol(const std::string& protocol) { m_protocol = protocol; }
    void setHost(const std::string& host) { m_host = host; }
    void setPort(int port) { m_port = port; }
    const std::string& protocol() const { return m_protocol; }
    const std::string& host() const { return m_host; }
    int port() const { return m_port; }

    // "<protocol>://<host>:<port>/datasnap/rest/"; raises RestError for a protocol other than
    // http or https.
    std::string restUrl() const;
    HttpTransport& transport() { return *m_transport; }

    std::unique_ptr<RestCommand> createCommand();

private:
    std::shared_ptr<HttpTransport> m_transport;
    std::string m_protocol = "http";
    std::string m_host = "127.0.0.1";
    int m_port = 8096;
};

class RestCommand {
public:
    explicit RestCommand(RestConnection& connection) : m_connection(connection) {}

    void setRequestType(RestRequestType type) { m_requestType = type; }
    RestRequestType requestType() const { return m_requestType; }
    // "<Class>.<Method>" or "<Class>.\"<Method>\"".
    void setText(const std::string& text) { m_text = text; }
    const std::string& text() const { return m_text; }

    void prepare(std::vector<RestParam> params);
    bool prepared() const { return m_prepared; }
    size_t paramCount() const { return m_params.size(); }

    // The value of an input parameter by position: a number, a Boolean, a text or any JSON value.
    void setParam(size_t index, nlohmann::json value);

    // The request that execute() sends with the current parameter values.
    HttpRequest request(const std::string& requestFilter = {}) const;
    // Sends the request and reads the reply; the result parameter then holds element 0 of "result".
    void execute(const std::string& requestFilter = {});
    // Sends the request and hands the reply back unread, for a caller that reads a large result its own
    // way (a reply of status 200 may still carry {"error":...}). Another status raises as execute() does.
    HttpReply sendUnread(const std::string& requestFilter = {});
    // The value of the result parameter after execute(); null for a command without result.
    const nlohmann::json& result() const { return m_result; }

private:
    RestConnection& m_connection;
    RestRequestType m_requestType = RestRequestType::Get;
    std::string m_text;
    std::vector<RestParam> m_params;
    std::vector<nlohmann::json> m_values;
    nlohmann::json m_result;
    bool m_prepared = false;
};

// Percent-encodes everything but the unreserved characters of RFC 3986.
std::string urlEncode(const std::string& text);

} // namespace platform
