/*
 * Serves the remote methods of TdsServerHadrom over plain strings. route() cuts the prefix from
 * the target, splits and percent-decodes the path, finds the method in the static table, and
 * checks the verb, the parameter count and the device's registration. admit() runs that lookup
 * plus the method's admission check, knowing only the announced body length. handle() repeats the
 * lookup, parses the JSON body when the method takes one, and wraps the handler's value as
 * {"result":[value]}. Both hold m_mutex for the whole call and turn a RequestError into its
 * status, and any other std::exception into 500. A backup is written and synced in the incoming
 * folder, then linked into the account's folder inside the transaction that writes its row.
 */
#include "OfficeService.h"

#include "DataSets.h"
#include "RequestError.h"
#include "core/platform/Base64.h"
#include "core/platform/JsonChecks.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace office {

using nlohmann::json;

namespace {

const std::string kPrefix = "/datasnap/rest/TdsServerHadrom/";
constexpr size_t kMaxFileNameBytes = 255;

std::string dumpJson(const json& value)
{
    // Compact output (indent -1). Invalid UTF-8 in a string is replaced instead of raising, so
    // building a reply never fails on text a client sent.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

ServiceReply errorReply(int status, const std::string& message, const std::string& allow = {})
{
    return {status, errorBody(message), allow};
}

// -1 marks a character that is no hex digit, which percentDecode turns into a refusal.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must exist and be hex: "%4" at the end of the text and "%zz" both read -1
        // and are refused, while "%2F" becomes "/".
        const int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            badRequest("The request path holds an invalid escape");
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits just consumed.
        i += 2;
    }
    return out;
}

// Keeps empty parts: "a//b" gives "a", "", "b", and an empty text gives one empty part, so the
// result is never empty and front() is always valid.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t pos; (pos = text.find(separator, start)) != std::string::npos; start = pos + 1)
        parts.push_back(text.substr(start, pos - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A body that is no valid JSON is refused through badRequest with the reader's message.
json parseBody(JsonReader& reader, const std::string& body)
{
    try {
        return reader.read(body);
    } catch (const platform::ConversionError& e) {
        badRequest("The body is " + e.message());
    }
}

// The name a backup is stored under, without folder parts: every folder separator, drive colon and control
// character becomes "_", and so does every dot of a name made of dots only; a name longer than
// kMaxFileNameBytes loses the end of its stem (never half a character) and keeps its extension. An empty
// name is refused.
std::string sanitisedFileName(const std::string& name)
{
    if (name.empty())
        badRequest("Invalid file name " + quotedText(name));
    std::string out;
    for (const unsigned char c : name)
        out += (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) ? '_' : static_cast<char>(c);
    // A name of dots only, such as "..", becomes "__", so it can never name the folder itself or
    // its parent; "a/b:c" has already become "a_b_c" in the loop above.
    if (out.find_first_not_of('.') == std::string::npos)
        out.assign(out.size(), '_');
    return out;
}

// The name with " (n)" before its extension for n above 1, shortened to kMaxFileNameBytes as above.
std::string numberedFileName(const std::string& name, int n)
{
    constexpr size_t kLongestExtension = 16;
    const size_t dot = name.rfind('.');
    // A dot starts an extension only when it is not the first character and the extension, dot
    // included, is at most 16 bytes; ".profile" keeps everything as stem.
    const bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= kLongestExtension;
    std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    const std::string number = n > 1 ? " (" + std::to_string(n) + ")" : std::string();
    // Example: a 300-byte stem with ".zip" and n = 2 leaves 255 - 4 - 4 = 247 bytes of stem, so
    // the result is exactly 255 bytes.
    const size_t room = kMaxFileNameBytes - extension.size() - number.size();
    if (stem.size() > room) {
        size_t cut = room;
        // Moves the cut back over UTF-8 continuation bytes (10xxxxxx), so the kept stem ends just
        // before a lead byte and no character is split.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        stem.resize(cut);
    }
    return stem + number + extension;
}

// A received file, written whole to a new file in the incoming folder; the file goes with the object.
class IncomingFile {
public:
    IncomingFile(const std::string& incomingDir, const std::string& name, const std::string& bytes)
        : m_path(incomingDir + "/upload-XXXXXX")
    {
        // mkstemp replaces the Xs in m_path in place and creates the file exclusively, so m_path
        // then names this upload's own file.
        const int fd = mkstemp(m_path.data());
        if (fd < 0)
            throw std::runtime_error("Unable to store the file \"" + name + "\"");
        m_made = true;
        bool written = true;
        // Loops over partial writes; a write returning 0 or -1 ends the loop with written false.
        for (size_t at = 0; written && at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            written = n > 0;
            at += written ? static_cast<size_t>(n) : 0;
        }
        // fsync and close run even after a failed write, so the descriptor is always closed, and
        // the bytes are on disk before the file is linked anywhere.
        written = ::fsync(fd) == 0 && written;
        written = ::close(fd) == 0 && written;
        if (!written)
            throw std::runtime_error("Unable to store the file \"" + name + "\"");
    }
    // Removes only the temporary name; a name made by linkInto stays, because link gives the same
    // file a second name.
    ~IncomingFile()
    {
        if (m_made)
            ::unlink(m_path.c_str());
    }
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    // Links the file into dir under the sanitised name, or under the first numbered name that no file
    // holds, so that the file there is either absent or whole and an upload never replaces another file
    // (also not one whose name sanitised to the same). Returns the name it got; the temporary name does
    // not depend on it.
    std::string linkInto(const std::string& dir, const std::string& name) const
    {
        constexpr int kMostNumbers = 1000;
        for (int n = 1; n <= kMostNumbers; ++n) {
            const std::string stored = numberedFileName(name, n);
            // link fails with EEXIST when the name is taken, so no existing file is overwritten:
            // with "report.pdf" present, the file becomes "report (2).pdf". Any other error ends
            // the search.
            if (::link(m_path.c_str(), (std::filesystem::path(dir) / stored).c_str()) == 0)
                return stored;
            if (errno != EEXIST)
                break;
        }
        throw std::runtime_error("Unable to store the file \"" + name + "\"");
    }

private:
    std::string m_path;
    bool m_made = false;
};

// Seconds on the monotonic clock, the default for transaction timeouts, so a change of wall time
// neither expires nor prolongs a transaction.
std::int64_t steadySeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int OfficeService::Call::integer(size_t index) const
{
    const std::string& text = path.at(index);
    int value = 0;
    // from_chars takes no "+" sign, no spaces and no value beyond int: "12a" stops before "a" and
    // "99999999999" is out of range, and both are refused below.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        badRequest("Parameter " + std::to_string(index + 1) + " (" + quotedText(text) + ") is no integer");
    return value;
}

std::string OfficeService::Call::text(size_t index) const
{
    return path.at(index);
}

// m_options is declared before m_transactions, so it has already been moved in when its fields are
// read here; reordering those members would read a moved-from object.
OfficeService::OfficeService(OfficeStore& store, ServiceOptions options)
    : m_store(store), m_options(std::move(options)),
      m_transactions(store,
                     {m_options.transactionTimeoutSeconds, m_options.maxOpenTransactionsPerDevice,
                      m_options.maxStagedBytesPerDevice},
                     m_options.clock ? m_options.clock : UploadTransactions::Clock(steadySeconds))
{
}

size_t OfficeService::openTransactions()
{
    std::lock_guard lock(m_mutex);
    return m_transactions.openCount();
}

const std::vector<OfficeService::Method>& OfficeService::methods()
{
    // Built once, on the first call. Each entry gives the name, the verb, the number of path
    // parameters and whether the body is JSON, then the handler, the text handler and the
    // admission check. Parameters 0 and 1 are the account and the device.
    static const std::vector<Method> list = {
        {"StartTransaction", "GET", 3, false,
         [](OfficeService& s, const Call& c) -> json {
             return s.m_transactions.start(c.integer(0), c.integer(1), c.text(2));
         }},
        {"CommitTransaction", "GET", 3, false,
         [](OfficeService& s, const Call& c) -> json {
             s.m_transactions.commit(c.integer(0), c.integer(1), c.text(2));
             return "committed";
         }},
        {"RollBackTransaction", "GET", 3, false,
         [](OfficeService& s, const Call& c) -> json {
             s.m_transactions.rollback(c.integer(0), c.integer(1), c.text(2));
             return "rolled back";
         }},
        {"GetDataset", "POST", 3, true, nullptr,
         [](OfficeService& s, const Call& c) {
             return readDataSetText(s.m_store, c.integer(0), c.text(2), c.body,
                                    s.m_options.changedSinceMarginSeconds);
         }},
        {"DatasetArray", "POST", 2, true,
         [](OfficeService& s, const Call& c) -> json {
             return s.m_transactions.stage(c.integer(0), c.integer(1), c.body, c.bodyBytes);
         },
         nullptr,
         [](OfficeService& s, const Call& c) {
             s.m_transactions.checkRoom(c.integer(0), c.integer(1), c.bodyBytes);
         }},
        {"BezoekverslagAccepted", "POST", 2, true,
         [](OfficeService& s, const Call& c) -> json { return s.accepted(c, "visitreport"); }},
        {"WorkorderAccepted", "POST", 2, true,
         [](OfficeService& s, const Call& c) -> json { return s.accepted(c, "workorder"); }},
        {"TimeregItemsAccepted", "POST", 2, true,
         [](OfficeService& s, const Call& c) -> json { return s.accepted(c, "timeregitem"); }},
        {"PostFile", "POST", 4, true, [](OfficeService& s, const Call& c) -> json { return s.postFile(c); }},
    };
    return list;
}

OfficeService::Route OfficeService::route(const std::string& verb, const std::string& target,
                                          bool checkDevice)
{
    // The query string plays no part in routing.
    const std::string path = target.substr(0, target.find('?'));
    if (path.compare(0, kPrefix.size(), kPrefix) != 0)
        throw RequestError(NotFound, "Unknown path " + quotedText(path));
    std::vector<std::string> segments = split(path.substr(kPrefix.size()), '/');
    // Every parameter is followed by "/": what follows the last one is no parameter.
    if (segments.size() > 1 && segments.back().empty())
        segments.pop_back();
    std::string name = percentDecode(segments.front());
    // Also accepts the method name in double quotes, such as %22GetDataset%22 once decoded.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    Route route;
    for (const Method& m : methods())
        if (m.name == name)
            route.method = &m;
    if (!route.method)
        throw RequestError(NotFound, "Unknown method " + quotedText(name));
    if (route.method->verb != verb)
        throw RequestError(MethodNotAllowed, "Method " + quotedText(name) + " is not called with " + verb,
                           route.method->verb);

    // Parameters are decoded after splitting, so a "%2F" inside a parameter stays part of it.
    for (size_t i = 1; i < segments.size(); ++i)
        route.call.path.push_back(percentDecode(segments[i]));
    if (route.call.path.size() > route.method->pathParams)
        badRequest("Method " + quotedText(name) + " takes " + std::to_string(route.method->pathParams) +
                   " path parameters");
    // Too few parameters are padded with empty texts, which integer() then refuses as "no
    // integer"; after this, at(index) within pathParams never fails.
    route.call.path.resize(route.method->pathParams);
    // Parses the account and device for every method, so a non-numeric id is refused before the
    // registration lookup.
    const int accountId = route.call.integer(0), deviceId = route.call.integer(1);
    if (checkDevice && !m_store.isRegistered(accountId, deviceId))
        throw RequestError(Forbidden, "Device " + std::to_string(deviceId) + " of account " +
                                          std::to_string(accountId) + " is not registered");
    return route;
}

std::optional<ServiceReply> OfficeService::admit(const std::string& verb, const std::string& target,
                                                 size_t bodyBytes)
{
    std::lock_guard lock(m_mutex);
    try {
        Route r = route(verb, target);
        r.call.bodyBytes = bodyBytes;
        // Only methods with an admission check look at the length; for the rest, passing the route
        // is enough.
        if (r.method->admission)
            r.method->admission(*this, r.call);
        return std::nullopt;
    } catch (const RequestError& e) {
        return errorReply(e.status(), e.message(), e.allow());
    } catch (const std::exception& e) {
        return errorReply(500, e.what());
    }
}

ServiceReply OfficeService::handle(const std::string& verb, const std::string& target,
                                   const std::string& body, bool admitted)
{
    std::lock_guard lock(m_mutex);
    try {
        // With admitted set, the registration lookup is skipped because admit() has just made it;
        // everything else is checked again.
        Route r = route(verb, target, !admitted);
        r.call.bodyBytes = body.size();
        if (r.method->jsonBody)
            r.call.body = parseBody(m_json, body);
        if (r.method->text)
            return {200, "{\"result\":[" + r.method->text(*this, r.call) + "]}", {}};
        return {200, dumpJson(json{{"result", json::array({r.method->handler(*this, r.call)})}}), {}};
    } catch (const RequestError& e) {
        return errorReply(e.status(), e.message(), e.allow());
    } catch (const std::exception& e) {
        return errorReply(500, e.what());
    }
}

json OfficeService::accepted(const Call& call, const std::string& kind)
{
    // A null body acknowledges nothing and answers 0 without touching the database.
    if (call.body.is_null())
        return 0;
    if (!call.body.is_array())
        badRequest("The accepted ids are no array");
    std::vector<std::int64_t> ids;
    for (const json& id : call.body) {
        const auto value = platform::exactInteger(id);
        // Both checks must pass: a float such as 1.0 fails is_number_integer, and exactInteger
        // fails for a value outside 64 bits.
        if (!id.is_number_integer() || !value)
            badRequest("The accepted id " + dumpJson(id) + " is no 64-bit integer");
        ids.push_back(*value);
    }
    // Every id is checked before this point, so a bad id leaves no rows; the rows go in one
    // transaction.
    platform::Transaction tx(m_store.connection());
    platform::Query& q = m_store.connection().cachedQuery(
        "insert into acknowledgements (account_id, device_id, kind, item_id, acknowledged_at)"
        " values (:account, :device, :kind, :id, :at)");
    // These parameters stay bound across executions, and only the id changes per row.
    q.param("account", call.integer(0)).param("device", call.integer(1)).param("kind", kind);
    q.param("at", OfficeStore::now());
    for (const std::int64_t id : ids) {
        q.param("id", static_cast<long long>(id));
        q.execute();
    }
    tx.commit();
    // The number of ids received, which equals the number of rows inserted.
    return static_cast<int>(call.body.size());
}

json OfficeService::postFile(const Call& call)
{
    // Parameters 2 and 3 are not used, but they must still be integers.
    call.integer(2);
    call.integer(3);
    const json& file = call.body;
    if (!file.is_object() || !file.contains("filename") || !file["filename"].is_string() ||
        !file.contains("data") || !file["data"].is_string())
        badRequest("The file is not an object with the texts \"filename\" and \"data\"");
    const std::string name = sanitisedFileName(file["filename"].get<std::string>());
    const std::string& data = file["data"].get_ref<const std::string&>();
    // Every 4 Base64 characters give at most 3 bytes, so this bounds the size before decoding.
    // With a limit of 6 bytes, a 16-character text (up to 12 bytes) is refused undecoded, while 12
    // characters (9 bytes, not above 6 + 3) pass on to the exact check below.
    if (data.size() / 4 * 3 > m_options.maxBackupBytes + 3)
        throw RequestError(PayloadTooLarge,
                           "The file is larger than " + std::to_string(m_options.maxBackupBytes) + " bytes");
    std::string bytes;
    try {
        bytes = platform::base64Decode(data);
    } catch (const platform::ConversionError& e) {
        badRequest("The file data is no Base64: " + e.message());
    }
    if (bytes.size() > m_options.maxBackupBytes)
        throw RequestError(PayloadTooLarge,
                           "The file is larger than " + std::to_string(m_options.maxBackupBytes) + " bytes");

    const int accountId = call.integer(0);
    const std::string dir = m_store.backupDir(accountId);
    // Written and synced before the transaction opens, so the transaction spans only the link and
    // the row.
    const IncomingFile incoming(m_store.incomingDir(), name, bytes);
    // The file takes its place inside the transaction that writes its row, and leaves it again when the
    // row cannot be written: a backup is at the office with its row, or not at all.
    platform::Transaction tx(m_store.connection());
    const std::string stored = incoming.linkInto(dir, name);
    try {
        platform::Query q(m_store.connection(),
                          "insert into backups (account_id, device_id, file_name, size, received_at)"
                          " values (:account, :device, :name, :size, :at)");
        q.param("account", accountId).param("device", call.integer(1)).param("name", stored);
        q.param("size", static_cast<long long>(bytes.size())).param("at", OfficeStore::now());
        q.execute();
        tx.commit();
    } catch (...) {
        ::unlink((std::filesystem::path(dir) / stored).c_str());
        throw;
    }
    // Answers the name actually used, which differs from the one sent when it was sanitised or
    // numbered.
    return json{{"filename", stored}, {"size", bytes.size()}};
}

} // namespace office
