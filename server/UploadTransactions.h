#pragma once
// Upload transactions: a device starts one, sends upload arrays into it (each checked completely
// and staged, with server keys taken for the new rows), and commits it (every staged row written in
// one database transaction) or rolls it back. A transaction that sees no call for the time-out
// expires.
//
// - Staged rows and the translation of local keys wait in temporary tables of the store's
//   connection (on disk, gone with the process), not in the process's memory. One device may hold
//   a limited number of open transactions and of staged bytes.
// - Every reference of a detail row must name a row of the same account or a row staged in the
//   same transaction; the commit checks it again against what is then stored.
// - An upload array sent again into its transaction (same table, same keys and row states)
//   replaces the earlier copy and gets the same reply; an upload that shares keys with an earlier
//   one otherwise is refused.
// - Before an upload's body is read, its length tells whether it may fit the device's staged bytes
//   at all; staging then makes the exact check.
// - Once an upload of a transaction was refused, its commit fails and rolls it back.
// - A committed transaction is remembered for good (a small row of committed_transactions, kept across
//   restarts): committing it again succeeds again, so that a device whose commit reply was lost can ask
//   whenever it next synchronises. "Unknown transaction" therefore means that it was never committed.
// - A commit that fails (the disk is full, the folder read-only, a page damaged, a row gone, an upload
//   of it refused) rolls the whole transaction back and is refused with kCommitRefused and its cause.
//   The refusal is remembered as long as commits are (a row of refused_transactions): a commit or
//   rollback asked again gets the same reply, never "Unknown transaction". While the database cannot
//   take that row, the process keeps it and writes it at the next call that starts, commits or rolls
//   back a transaction; a refusal that a stopped process still kept is forgotten, which leaves
//   "Unknown transaction" true.
#include "OfficeSchema.h"
#include "OfficeStore.h"
#include "UploadParser.h"

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace office {

class UploadTransactions {
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<std::int64_t()>;
    // How the reply to a refused commit begins; the cause follows.
    static constexpr const char* kCommitRefused = "Commit refused: ";
    struct Limits {
        std::int64_t timeoutSeconds = 30 * 60;
        size_t maxOpenPerDevice = 32;
        size_t maxStagedBytesPerDevice = 64u << 20;
    };

    UploadTransactions(OfficeStore& store, Limits limits, Clock clock);

    std::string start(int accountId, int deviceId, const std::string& name);
    // Stages one upload array, whose request body was bodyBytes long; returns the reply
    // [["ins", ...], ["insorig", ...], ["ack", ...]].
    nlohmann::json stage(int accountId, int deviceId, const nlohmann::json& upload, size_t bodyBytes);
    // Refuses, as staging would, an upload whose body of bodyBytes (counted as what it would stage)
    // cannot fit beside what the device holds staged. A body as long as one that the device holds
    // staged passes: it may be a repeat, which replaces that upload instead of adding to it. Raises
    // RequestError.
    void checkRoom(int accountId, int deviceId, size_t bodyBytes);
    void commit(int accountId, int deviceId, const std::string& transactionId);
    void rollback(int accountId, int deviceId, const std::string& transactionId);

    size_t openCount();

private:
    // One staged upload array; its rows are in the staging table under (transaction, id).
    struct Upload {
        int id = 0;
        const UploadTableDef* def = nullptr;
        std::vector<size_t> columns; // positions in def->table.columns
        bool deleteDetails = false;  // an updated master row replaces its detail rows
        size_t rowCount = 0;
        size_t fingerprint = 0; // of the local keys and row states, to recognise a repeat
        size_t bytes = 0;
        size_t bodyBytes = 0; // of the request that brought it
        nlohmann::json reply;
    };
    struct Open {
        int accountId = 0;
        int deviceId = 0;
        std::int64_t lastUsed = 0;
        std::vector<Upload> uploads;
        size_t bytes = 0;
        std::string refusal; // why an upload of it was refused
    };
    // A commit that was refused: the status and the cause of its reply.
    struct Refusal {
        int accountId = 0;
        int deviceId = 0;
        int status = 0;
        std::string cause;
        std::string refusedAt;
    };
    void expire();
    Open* findOpen(int accountId, int deviceId, const std::string& transactionId);
    Open& find(int accountId, int deviceId, const std::string& transactionId);
    nlohmann::json stageChecked(int accountId, int deviceId, const nlohmann::json& upload, size_t bodyBytes);
    size_t stagedBytes(int accountId, int deviceId) const;
    [[noreturn]] void refuseStaging(int accountId, int deviceId) const;
    // The earlier upload of which this one is a repeat, if any; refuses one that overlaps.
    Upload* repeated(const std::string& transactionId, Open& open, const Upload& upload,
                     const std::vector<UploadRow>& rows);
    std::optional<std::int64_t> stagedKey(const std::string& transactionId, const std::string& table,
                                          std::int64_t localKey);
    // The server key that a reference names, or nothing when it names no row that the transaction
    // staged or the account holds.
    std::optional<std::int64_t> resolveReference(const std::string& transactionId, int accountId,
                                                 const UploadTableDef& master, std::int64_t value);
    void discard(const std::string& transactionId);
    void apply(const std::string& transactionId, const Open& open);
    bool wasCommitted(int accountId, int deviceId, const std::string& transactionId);
    // True when any device committed a transaction of this id, or had its commit refused (ids are never
    // given out twice).
    bool everEnded(const std::string& transactionId);
    // Forgets the open transaction, remembers that its commit was refused and raises the refusal.
    [[noreturn]] void refuseCommit(const std::string& transactionId, Refusal refusal);
    // Raises the refusal of the device's commit of the transaction, if it was refused.
    void answerRefusal(int accountId, int deviceId, const std::string& transactionId);
    [[noreturn]] static void raiseRefusal(const Refusal& refusal);
    // Writes the refusals that the database could not take when they were made, as far as it takes them now.
    void keepRefusals();

    OfficeStore& m_store;
    Limits m_limits;
    Clock m_clock;
    std::map<std::string, Open> m_open;
    // Refusals not yet written to refused_transactions, by transaction id.
    std::map<std::string, Refusal> m_unwrittenRefusals;
};

} // namespace office
