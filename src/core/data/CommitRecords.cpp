/*
 * Reads and writes the records of reports that await the office's answer, and guards the rows of
 * those reports. Each record is one row of the Configurations table, keyed by the prefix followed
 * by the report id. commitRecords is the only reader of all records: adoption, dropping orphans,
 * the lowest-id rule and the refusal of removals all start from its list. Every function that
 * queries first makes sure the connection is open, either directly or through commitRecords.
 * writeCommitRecord stores the JSON form, and readRecord accepts either that form or the bare
 * transaction id of an older record.
 */
#include "core/data/CommitRecords.h"

#include "core/data/ConnectionValues.h"
#include "core/data/ReportName.h"
#include "core/language/dm_Language.h"
#include "core/platform/Errors.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <strings.h>

using nlohmann::json;

namespace {

// Opens the connection only when it is not yet connected, so callers can pass a fresh or an
// already open connection and chain the cached query on the result.
platform::Connection& opened(platform::Connection& con)
{
    if (!con.connected())
        con.open();
    return con;
}

// Gives the member as an int, or nothing when it is missing, is not an integer or lies outside the
// int range. An account of 3000000000 gives nothing, so the record stays bare.
std::optional<int> intMember(const json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    const std::int64_t value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// A record's value: the object of this version, or else the bare transaction id of an older one.
CommitRecord readRecord(std::int64_t reportId, const std::string& value)
{
    // Starts as a bare record: the whole value is the transaction id, with no account or device.
    // Every failed check below returns this record.
    CommitRecord record{reportId, value, std::nullopt, std::nullopt};
    if (value.empty() || value.front() != '{')
        return record;
    // Parses without exceptions: unreadable JSON gives a discarded value, which is not an object,
    // so the value stays a bare id.
    const json parsed = json::parse(value, nullptr, false);
    if (!parsed.is_object())
        return record;
    const auto transaction = parsed.find("transaction");
    const std::optional<int> account = intMember(parsed, "account"), device = intMember(parsed, "device");
    // All three members must be usable. For example, {"transaction":"t1","account":3,"device":7}
    // gives account 3 and device 7, while a missing device leaves the whole text as the id.
    if (transaction == parsed.end() || !transaction->is_string() || !account || !device)
        return record;
    return {reportId, transaction->get<std::string>(), account, device};
}

} // namespace

std::string commitRecordKey(std::int64_t reportId)
{
    // For report 42 this is the prefix followed by 42; a negative id keeps its minus sign.
    return kCommitRecordPrefix + std::to_string(reportId);
}

std::vector<CommitRecord> commitRecords(platform::Connection& con)
{
    // Comparing the key's leading characters with substr matches the prefix literally, whereas
    // under LIKE its underscore would match any character. Rows come in key-text order, so report
    // 10 comes before report 9.
    platform::Query& q = opened(con).cachedQuery("select conf_key, conf_value from Configurations where "
                                                 "substr(conf_key, 1, length(:prefix)) = :prefix "
                                                 "order by conf_key");
    q.param("prefix", kCommitRecordPrefix);
    q.open();
    std::vector<CommitRecord> out;
    for (; !q.eof(); q.next()) {
        const std::string key = q.field("conf_key").asString();
        try {
            // The rest of the key must read as an integer. A key such as the prefix followed by
            // letters raises ConversionError and is skipped, without failing the whole list.
            out.push_back(readRecord(platform::textToInteger(key.substr(std::strlen(kCommitRecordPrefix))),
                                     q.field("conf_value").asString()));
        } catch (const platform::ConversionError&) {
            // Not a record of a report.
        }
    }
    q.close();
    return out;
}

bool hasCommitRecord(platform::Connection& con, std::int64_t reportId)
{
    platform::Query& q =
        opened(con).cachedQuery("select count(*) as n from Configurations where conf_key = :key");
    q.param("key", commitRecordKey(reportId));
    q.open();
    // count(*) always yields exactly one row, so the field is read without checking eof.
    const bool found = q.field("n").asInteger() > 0;
    q.close();
    return found;
}

void writeCommitRecord(platform::Connection& con, std::int64_t reportId, const std::string& transactionId,
                       int accountId, int deviceId)
{
    // Builds the exact object form that readRecord accepts in full.
    const std::string value =
        json{{"transaction", transactionId}, {"account", accountId}, {"device", deviceId}}.dump();
    platform::Transaction write(opened(con));
    // Deleting first makes this a replace: after the commit the key holds only the new row,
    // whatever was stored there before.
    deleteCommitRecord(con, reportId);
    platform::Query& insert =
        con.cachedQuery("insert into Configurations (conf_key, conf_value) values (:key, :value)");
    insert.param("key", commitRecordKey(reportId));
    insert.param("value", value);
    insert.execute();
    write.commit();
}

void deleteCommitRecord(platform::Connection& con, std::int64_t reportId)
{
    platform::Query& q = opened(con).cachedQuery("delete from Configurations where conf_key = :key");
    q.param("key", commitRecordKey(reportId));
    q.execute();
}

int adoptOlderCommitRecords(platform::Connection& con)
{
    std::vector<CommitRecord> older = commitRecords(con);
    // Keeps only records that lack an account or a device. Records of this version are never
    // rewritten, so a repeated call returns 0.
    std::erase_if(older, [](const CommitRecord& record) { return record.accountId && record.deviceId; });
    if (older.empty())
        return 0;
    platform::Query& setting = con.cachedQuery("select conf_value from Configurations where conf_key = :key");
    // Reads one setting; a missing key gives empty text, which OfficeNumber rejects, so nothing is
    // adopted.
    const auto stored = [&](const char* key) {
        setting.param("key", key);
        setting.open();
        const std::string value = setting.eof() ? std::string() : setting.field("conf_value").asString();
        setting.close();
        return value;
    };
    const std::optional<int> account = OfficeNumber(stored("accountid"));
    const std::optional<int> device = OfficeNumber(stored("mobiledeviceid"));
    if (!account || !device)
        return 0;
    // Each rewrite goes through writeCommitRecord, which replaces the record under the same key;
    // this outer transaction spans all of them.
    platform::Transaction adopt(con);
    for (const CommitRecord& record : older)
        writeCommitRecord(con, record.reportId, record.transactionId, *account, *device);
    adopt.commit();
    // The count of older records rewritten, for example 3 when three bare records were found.
    return static_cast<int>(older.size());
}

bool isReportTable(const std::string& table)
{
    return strcasecmp(table.c_str(), "tbl_visitreport_sendque") == 0;
}

int dropOrphanedCommitRecords(platform::Connection& con)
{
    const std::vector<CommitRecord> records = commitRecords(con);
    if (records.empty())
        return 0;
    // Checks each record and removes it within one transaction; the presence query is prepared
    // once and rebound for each record.
    platform::Transaction drop(con);
    platform::Query& present =
        con.cachedQuery("select count(*) as n from tbl_visitreport_sendque where vrs_id = :id");
    int dropped = 0;
    for (const CommitRecord& record : records) {
        present.param("id", record.reportId);
        present.open();
        // A count of 0 means no report row holds this id, so the record is removed.
        const bool orphaned = present.field("n").asInteger() == 0;
        present.close();
        if (orphaned) {
            deleteCommitRecord(con, record.reportId);
            ++dropped;
        }
    }
    drop.commit();
    return dropped;
}

std::int64_t lowestRecordedReportId(platform::Connection& con)
{
    // Starting at 0 means positive ids never lower the result: ids 5 and 8 give 0, ids -3 and 4
    // give -3, and no records gives 0.
    std::int64_t lowest = 0;
    for (const CommitRecord& record : commitRecords(con))
        lowest = std::min(lowest, record.reportId);
    return lowest;
}

void refuseRemovingAwaitedRows(platform::Connection& con, const std::string& table,
                               const std::string& condition,
                               const std::function<void(platform::Query&)>& bind)
{
    // What names the report of a row ("a", and "b" where a row has a second way to its report).
    struct Owner {
        const char* table;
        const char* reports;
    };
    // The first entry, Configurations, names records by their key text, while the others name the
    // report by its integer id. Column b is null except for answers, whose group also leads to the
    // report.
    static const Owner kOwners[] = {
        {"Configurations", "conf_key as a, null as b"},
        {"tbl_visitreport_sendque", "vrs_id as a, null as b"},
        {"tbl_document_groups", "dgs_document_id as a, null as b"},
        {"tbl_visitreport_appointments", "vas_document_id as a, null as b"},
        {"tbl_visitreport_elements", "ves_document_id as a, (select dgs_document_id from tbl_document_groups "
                                     "where dgs_id = ves_group_id) as b"},
    };
    const auto owner = std::find_if(std::begin(kOwners), std::end(kOwners),
                                    [&](const Owner& o) { return strcasecmp(o.table, table.c_str()) == 0; });
    if (owner == std::end(kOwners))
        return;
    // commitRecords also opens the connection before the rows query below is built on it.
    const std::vector<CommitRecord> records = commitRecords(con);
    if (records.empty())
        return;
    // Compares by key text only for Configurations, the first entry of the table.
    const bool keys = owner == std::begin(kOwners);
    // The condition is appended as SQL text and bind then supplies its parameters; an empty
    // condition selects every row.
    platform::Query rows(con, std::string("select ") + owner->reports + " from " + owner->table +
                                  (condition.empty() ? "" : " where " + condition));
    if (bind)
        bind(rows);
    rows.open();
    for (; !rows.eof(); rows.next())
        for (const char* column : {"a", "b"}) {
            const platform::Value& value = rows.field(column).value();
            for (const CommitRecord& record : records) {
                // A null b, or a value of the other type, matches neither pointer, so it never
                // raises.
                const auto* text = std::get_if<std::string>(&value);
                const auto* id = std::get_if<std::int64_t>(&value);
                // The first row that matches any record stops the removal with that report's
                // message.
                if (keys ? text && *text == commitRecordKey(record.reportId) : id && *id == record.reportId)
                    throw platform::Error(awaitingOfficeText(record.reportId));
            }
        }
}

std::string awaitingOfficeText(std::int64_t reportId)
{
    // The report id is inserted into the translated message through ReportIdText.
    return translatestr("Bezoekverslag %s is waarschijnlijk al door het kantoor ontvangen; de volgende "
                        "synchronisatie handelt het af. Tot dan kan het niet worden gewijzigd of verwijderd.",
                        ReportIdText(reportId));
}
