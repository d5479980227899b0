/*
 * Reads a column's largest or smallest value with one aggregate select, opening the connection
 * first when it is closed. readId gives nothing for no row, a null or empty value or a failed
 * conversion, and both callers turn nothing into 0.
 */
#include "core/data/TableIds.h"

#include "core/platform/Database.h"
#include "core/platform/Errors.h"

namespace {

// The one value of an aggregate select; null, empty or unreadable values give nothing.
bool readId(platform::Connection& con, const std::string& sql, std::int64_t& out)
{
    if (!con.connected())
        con.open();
    platform::Query qry(con, sql);
    qry.open();
    if (qry.eof())
        return false;
    try {
        const platform::Field f = qry.field("id");
        if (f.isNull() || f.asString().empty())
            return false;
        out = f.asInteger();
        return true;
    } catch (const platform::ConversionError&) {
        return false;
    }
}

} // namespace

std::int64_t GetMaxColumn(platform::Connection& con, const std::string& tablename,
                          const std::string& columnname)
{
    std::int64_t v = 0;
    return readId(con, "select max(" + columnname + ") id from " + tablename, v) ? v : 0;
}

std::int64_t GetMinColumn(platform::Connection& con, const std::string& tablename,
                          const std::string& columnname)
{
    std::int64_t v = 0;
    if (!readId(con, "select min(" + columnname + ") id from " + tablename, v))
        return 0;
    // Only a minimum of 0 or below is passed on: a minimum of -3 gives -3, a minimum of 5 gives 0.
    return v <= 0 ? v : 0;
}
