#pragma once
// Records of reports that await the office's answer. Before the upload asks the office server to commit
// a report's transaction, it writes the transaction id under "pendingcommit_<report id>" in the
// profile's Configurations table. Until a later run has settled that record (asked the server about the
// transaction and then removed the report, or sent it again), the office has probably received the
// report, so the report is closed to changes: the report data module refuses every write to it and the
// screens neither open nor delete it.
//
// A record also keeps the office account and the device number under which the transaction was sent: the
// report is settled under those, whatever the connection settings have become since. Its value is the
// JSON object {"transaction": id, "account": n, "device": n}; a value that is not such an object is a
// record of an older version, the bare transaction id. When the profile opens, before any setting can
// change, such a record is given the account and device number that the profile holds then, under which
// that version sent it (adoptOlderCommitRecords); only while those cannot be used does it stay bare and
// is settled under the settings of the run.
//
// A record belongs to its report alone: removing a report for any reason removes its record with it, and
// a new report never takes an id that a record holds. The maintenance screen removes neither a record nor
// any row of its report (refuseRemovingAwaitedRows).
#include "core/platform/Database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Configurations key of a record, followed by the report's id.
inline constexpr const char* kCommitRecordPrefix = "pendingcommit_";

struct CommitRecord {
    std::int64_t reportId = 0;
    std::string transactionId;
    // Under which the transaction was sent; empty for a record of an older version.
    std::optional<int> accountId;
    std::optional<int> deviceId;
};

std::string commitRecordKey(std::int64_t reportId);

// Every record, in the order of their keys; keys of the prefix without a report id are skipped.
std::vector<CommitRecord> commitRecords(platform::Connection& con);
bool hasCommitRecord(platform::Connection& con, std::int64_t reportId);
// Writes (or replaces) the record of the report, sent under the account and device.
void writeCommitRecord(platform::Connection& con, std::int64_t reportId, const std::string& transactionId,
                       int accountId, int deviceId);
void deleteCommitRecord(platform::Connection& con, std::int64_t reportId);
// Gives every record of an older version the account and device number that the profile's configuration
// holds now ("accountid", "mobiledeviceid"), in one transaction, and returns how many it rewrote. Records
// of this version are left alone, so a second call changes nothing; while the account or the device
// number cannot be used (ConnectionValues.h) nothing is written and the result is 0.
int adoptOlderCommitRecords(platform::Connection& con);
// True for the table of the reports themselves (any case): removing rows of it can leave records behind.
bool isReportTable(const std::string& table);
// Removes the records whose report is no longer on the device; returns how many went.
int dropOrphanedCommitRecords(platform::Connection& con);
// The smallest report id that a record holds when it is 0 or below, else 0 (as the smallest-id rule of
// new local rows reads a table).
std::int64_t lowestRecordedReportId(platform::Connection& con);

// Raises awaitingOfficeText when one of the rows of the table that the condition selects is a record, or
// belongs to a report that has one: the report's row (with its signatures), its groups, its appointments
// and its answers (by their report or by their group). The condition is SQL on the table's own columns,
// empty for every row; bind gives its parameters. Other tables raise nothing.
void refuseRemovingAwaitedRows(platform::Connection& con, const std::string& table,
                               const std::string& condition,
                               const std::function<void(platform::Query&)>& bind = {});

// What the user is told when a report that awaits the office's answer is to be opened, changed or
// deleted.
std::string awaitingOfficeText(std::int64_t reportId);
