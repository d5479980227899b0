#pragma once
// Upload transactions: a device starts one, sends upload arrays into it (each checked completely
// and staged, with server keys taken for the new rows), and commits it (every staged row written in
// one database transaction) or rolls it back. A transaction that sees no call for the time-out
// expires.
#include "OfficeSchema.h"
#include "OfficeStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace office {

class UploadTransactions {
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    UploadTransactions(OfficeStore& store, std::int64_t timeoutSeconds, Clock clock);

    std::string start(int accountId, int deviceId, const std::string& name);
    // Stages one upload array; returns the reply [["ins", ...], ["insorig", ...], ["ack", ...]].
    nlohmann::json stage(int accountId, int deviceId, const nlohmann::json& upload);
    void commit(int accountId, int deviceId, const std::string& transactionId);
    void rollback(int accountId, int deviceId, const std::string& transactionId);

    size_t openCount();

private:
    struct StagedRow {
        int state = 1;                       // 1 insert, 2 update, 3 delete
        std::int64_t key = 0;                // the server key
        std::vector<platform::Value> values; // per staged column
    };
    struct Staged {
        const UploadTableDef* def = nullptr;
        std::vector<size_t> columns; // positions in def->table.columns
        std::vector<StagedRow> rows;
        bool deleteDetails = false; // an updated master row replaces its detail rows
    };
    struct Open {
        int accountId = 0;
        int deviceId = 0;
        std::int64_t lastUsed = 0;
        std::vector<Staged> uploads;
        // Per table: the key a row had on the device -> its key on the server.
        std::map<std::string, std::map<std::int64_t, std::int64_t>> keys;
    };

    void expire();
    Open& find(int accountId, int deviceId, const std::string& transactionId);
    void apply(const Open& open);

    OfficeStore& m_store;
    std::int64_t m_timeout;
    Clock m_clock;
    std::map<std::string, Open> m_open;
};

} // namespace office
