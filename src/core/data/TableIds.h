#pragma once
// The largest and smallest id of a table on a given connection. The connection is opened when it is
// not yet open.
#include <cstdint>
#include <string>

namespace platform {
class Connection;
}

// The largest id, or 0 for an empty table or an unreadable value; a failing statement raises.
std::int64_t GetMaxColumn(platform::Connection& con, const std::string& tablename,
                          const std::string& columnname);
// The smallest id when it is 0 or below, else 0 (also for an empty table or an unreadable value).
std::int64_t GetMinColumn(platform::Connection& con, const std::string& tablename,
                          const std::string& columnname);
