#include "core/data/CommitRecords.h"

#include "core/platform/Errors.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

platform::Connection& opened(platform::Connection& con)
{
    if (!con.connected())
        con.open();
    return con;
}

} // namespace

std::string commitRecordKey(std::int64_t reportId)
{
    return kCommitRecordPrefix + std::to_string(reportId);
}

std::vector<CommitRecord> commitRecords(platform::Connection& con)
{
    platform::Query& q = opened(con).cachedQuery("select conf_key, conf_value from Configurations where "
                                                 "substr(conf_key, 1, length(:prefix)) = :prefix "
                                                 "order by conf_key");
    q.param("prefix", kCommitRecordPrefix);
    q.open();
    std::vector<CommitRecord> out;
    for (; !q.eof(); q.next()) {
        const std::string key = q.field("conf_key").asString();
        try {
            out.push_back({platform::textToInteger(key.substr(std::strlen(kCommitRecordPrefix))),
                           q.field("conf_value").asString()});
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
    const bool found = q.field("n").asInteger() > 0;
    q.close();
    return found;
}

void writeCommitRecord(platform::Connection& con, std::int64_t reportId, const std::string& transactionId)
{
    platform::Transaction write(opened(con));
    deleteCommitRecord(con, reportId);
    platform::Query& insert =
        con.cachedQuery("insert into Configurations (conf_key, conf_value) values (:key, :value)");
    insert.param("key", commitRecordKey(reportId));
    insert.param("value", transactionId);
    insert.execute();
    write.commit();
}

void deleteCommitRecord(platform::Connection& con, std::int64_t reportId)
{
    platform::Query& q = opened(con).cachedQuery("delete from Configurations where conf_key = :key");
    q.param("key", commitRecordKey(reportId));
    q.execute();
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
    platform::Transaction drop(con);
    platform::Query& present =
        con.cachedQuery("select count(*) as n from tbl_visitreport_sendque where vrs_id = :id");
    int dropped = 0;
    for (const CommitRecord& record : records) {
        present.param("id", record.reportId);
        present.open();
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
    std::int64_t lowest = 0;
    for (const CommitRecord& record : commitRecords(con))
        lowest = std::min(lowest, record.reportId);
    return lowest;
}

std::string awaitingOfficeText(std::int64_t reportId)
{
    return "Bezoekverslag " + std::to_string(reportId) +
           " is waarschijnlijk al door het kantoor ontvangen; de volgende synchronisatie handelt het af. "
           "Tot dan kan het niet worden gewijzigd of verwijderd.";
}
