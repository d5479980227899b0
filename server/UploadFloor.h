#pragma once
// The least that a server must do with the requests of an upload, as a measure for the real one: it
// parses every body that it is sent (with simdjson, the fastest reader at hand) and keeps its bytes,
// and on a commit writes the bytes kept since the last commit in one durable transaction, in a
// database of its own with the journal and the sync setting of the office database. The database
// holds only the last commit's bytes, so that it does not grow.
#include "core/platform/Database.h"

#include <memory>
#include <mutex>
#include <string>

namespace simdjson::dom {
class parser;
}

namespace office {

class UploadFloor {
public:
    // The database is made on the first commit.
    UploadFloor(std::string databasePath, size_t maxKeptBytes);
    ~UploadFloor();
    UploadFloor(const UploadFloor&) = delete;
    UploadFloor& operator=(const UploadFloor&) = delete;

    // Parses a body and keeps its bytes; an empty body is no JSON to parse. Raises RequestError: 400
    // for a body that is no JSON, 413 when the bytes kept since the last commit would pass the limit
    // (they are then dropped).
    void take(const std::string& body);
    // Writes the kept bytes in one durable transaction.
    void commit();

private:
    std::mutex m_mutex;
    std::string m_path;
    size_t m_maxKeptBytes;
    std::unique_ptr<simdjson::dom::parser> m_parser;
    platform::Connection m_con;
    std::string m_kept;
};

} // namespace office
