#pragma once
// A current profile database made from db/, a report data module on it, master data rows and a settable
// clock.
#include "core/platform/Database.h"
#include "core/reports/dm_Data.h"
#include "support/Fixtures.h"
#include "support/MasterData.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testing_support {

struct ReportDataTest : ::testing::Test {
    ProfileFixture fx;
    MasterData master{fx};
    TdmData data;

    void setNow(int year, int month, int day, int hour = 10, int minute = 30, int second = 0)
    {
        fx.services.clock.current =
            platform::DateTime::fromParts({year, month, day, hour, minute, second, 0});
    }

    platform::Query query(const std::string& sql)
    {
        platform::Query q(fx.connection->DbCon, sql);
        q.open();
        return q;
    }

    std::int64_t scalar(const std::string& sql)
    {
        platform::Query q = query(sql);
        return q.value(0, 0) == platform::Value(platform::Null{}) ? 0 : q.field(q.columns()[0]).asInteger();
    }

    // The column's values over every row of an open query, in its order.
    static std::vector<std::int64_t> column(platform::Query& q, const std::string& name)
    {
        std::vector<std::int64_t> out;
        for (q.first(); !q.eof(); q.next())
            out.push_back(q.field(name).asInteger());
        q.first();
        return out;
    }

    // The ids of a table in ascending order.
    std::vector<std::int64_t> ids(const std::string& table, const std::string& idColumn)
    {
        platform::Query q = query("select " + idColumn + " from " + table + " order by " + idColumn);
        return column(q, idColumn);
    }
};

} // namespace testing_support
