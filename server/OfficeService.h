#pragma once
// The methods of the remote class TdsServerHadrom as the office server offers them, independent of
// the HTTP server that carries the requests: handle() takes the verb, the request target and the
// body and gives the reply's status and body ({"result":[value]} or {"error":"message"}). admit()
// makes every check that needs no more than the body's announced length (path, verb, parameters,
// registered device, room for an upload), so that a transport can refuse a request before it reads
// the body. Calls are served one at a time.
#include "JsonReader.h"
#include "OfficeStore.h"
#include "UploadTransactions.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace office {

struct ServiceOptions {
    std::int64_t transactionTimeoutSeconds = 30 * 60;
    // How much earlier than the time a device sends a data set's "changed since" is read. The device
    // sends the time of its own clock in its own time zone, the rows carry this server's local time:
    // zones lie between 12 hours behind and 14 hours ahead of UTC, so a device's local time may run up
    // to 26 hours ahead of the server's, one more while only one side keeps summer time, and its clock
    // may run ahead. A row changed within the margin before that time comes again (the device stores
    // downloaded rows as upserts, deletions of keys that are gone), but no change is lost.
    std::int64_t changedSinceMarginSeconds = 27 * 60 * 60 + 10 * 60;
    size_t maxBackupBytes = 64u << 20;
    // What one device may hold in upload transactions that are neither committed nor rolled back.
    size_t maxOpenTransactionsPerDevice = 32;
    size_t maxStagedBytesPerDevice = 64u << 20;
    // Seconds on a monotonic clock; the steady clock when empty.
    UploadTransactions::Clock clock;
};

struct ServiceReply {
    int status = 200;
    std::string body;
    std::string allow; // with status 405: the verb that the path takes
};

class OfficeService {
public:
    OfficeService(OfficeStore& store, ServiceOptions options = {});

    // With admitted set, admit() has just let this very request pass: what it looked up (the device's
    // registration) is not looked up again.
    ServiceReply handle(const std::string& verb, const std::string& target, const std::string& body,
                        bool admitted = false);
    // The refusal of a request whose body of bodyBytes has not been read yet, or nothing when it
    // may go on.
    std::optional<ServiceReply> admit(const std::string& verb, const std::string& target, size_t bodyBytes);

    size_t openTransactions();
    const std::string& dataDir() const { return m_store.dataDir(); }

private:
    struct Call {
        std::vector<std::string> path; // the decoded path parameters
        nlohmann::json body;
        size_t bodyBytes = 0; // the body's length, announced or read
        int integer(size_t index) const;
        std::string text(size_t index) const;
    };
    using Handler = std::function<nlohmann::json(OfficeService&, const Call&)>;
    // A method whose result is written as JSON text straight away (large data sets).
    using TextHandler = std::function<std::string(OfficeService&, const Call&)>;
    // A check of a request whose body has not been read; raises RequestError.
    using Admission = std::function<void(OfficeService&, const Call&)>;
    struct Method {
        std::string name;
        std::string verb;
        size_t pathParams;
        bool jsonBody;
        Handler handler;
        TextHandler text = nullptr; // used instead of handler when set
        Admission admission = nullptr;
    };
    static const std::vector<Method>& methods();
    struct Route {
        const Method* method = nullptr;
        Call call;
    };
    // The method and path parameters of a request of a registered device (looked up unless
    // checkDevice is false); raises RequestError.
    Route route(const std::string& verb, const std::string& target, bool checkDevice = true);

    nlohmann::json accepted(const Call& call, const std::string& kind);
    // Stores a backup file of the account under its sanitised name, numbered when a file holds that name
    // already (no file is ever replaced), with its row in the table backups: both or neither; answers the
    // stored name and size.
    nlohmann::json postFile(const Call& call);

    std::mutex m_mutex;
    JsonReader m_json;
    OfficeStore& m_store;
    ServiceOptions m_options;
    UploadTransactions m_transactions;
};

} // namespace office
