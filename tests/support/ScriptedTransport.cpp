/*
 * Serves as a fake HTTP transport for the server client. send records each request and answers
 * through the test's handler, or with a null result when no handler is set. The helpers pick the
 * method name and path parameters out of the URL after the class path, build result and error
 * replies, and edit a reply to drop its first acknowledgement.
 */
#include "support/ScriptedTransport.h"

namespace testing_support {

using nlohmann::json;

namespace {

const std::string kClassPath = "/TdsServerHadrom/";

std::string decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two characters follow it; non-hex digits make stoi throw.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> segments(const platform::HttpRequest& request)
{
    std::string path = request.url.substr(request.url.find(kClassPath) + kClassPath.size());
    path = path.substr(0, path.find('?'));
    std::vector<std::string> out;
    size_t start = 0;
    // Only segments ending in '/' are kept: "/TdsServerHadrom/\"Get\"/5/" gives "\"Get\"" and "5",
    // and text after the last slash is dropped.
    for (size_t pos; (pos = path.find('/', start)) != std::string::npos; start = pos + 1)
        out.push_back(decode(path.substr(start, pos - start)));
    return out;
}

} // namespace

platform::HttpReply ScriptedTransport::send(const platform::HttpRequest& request)
{
    requests.push_back(request);
    return handler ? handler(request) : resultReply(nullptr);
}

std::vector<platform::HttpRequest> ScriptedTransport::calls(const std::string& method) const
{
    std::vector<platform::HttpRequest> out;
    for (const platform::HttpRequest& r : requests)
        if (methodOf(r) == method)
            out.push_back(r);
    return out;
}

std::string methodOf(const platform::HttpRequest& request)
{
    std::string name = segments(request).at(0);
    // A name in double quotes loses them, so "\"Get\"" gives Get.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return name;
}

std::vector<std::string> pathParams(const platform::HttpRequest& request)
{
    std::vector<std::string> all = segments(request);
    return std::vector<std::string>(all.begin() + 1, all.end());
}

platform::HttpReply resultReply(const json& value)
{
    // A value of 5 gives the body {"result":[5]}.
    return {200, json{{"result", json::array({value})}}.dump()};
}

platform::HttpReply errorReply(int status, const std::string& message)
{
    return {status, json{{"error", message}}.dump()};
}

// The first id in ack is removed, together with the ins entry at the position where insorig holds
// that id. For example, ack ["ack",-1,7], insorig ["insorig",-1] and ins ["ins",7] leave ["ack"].
platform::HttpReply withoutFirstAcknowledgement(platform::HttpReply reply)
{
    json body = json::parse(reply.body);
    json* ack = nullptr;
    const json* ins = nullptr;
    const json* insorig = nullptr;
    for (json& part : body["result"][0]) {
        if (part[0] == "ack")
            ack = &part;
        else if (part[0] == "ins")
            ins = &part;
        else if (part[0] == "insorig")
            insorig = &part;
    }
    if (ack && ack->size() > 1) {
        const json sent = (*ack)[1];
        json renamed;
        for (size_t i = 1; ins && insorig && i < insorig->size(); ++i)
            if ((*insorig)[i] == sent)
                renamed = (*ins)[i];
        json kept = json::array({"ack"});
        for (size_t i = 1; i < ack->size(); ++i)
            if ((*ack)[i] != sent && (*ack)[i] != renamed)
                kept.push_back((*ack)[i]);
        *ack = kept;
    }
    reply.body = body.dump();
    return reply;
}

} // namespace testing_support
