/*
 * Checks and keeps upload bodies, then stores them in one SQLite transaction. take() parses each
 * body only to refuse what is not JSON, and appends it to m_kept. commit() opens and sets up the
 * database on first use, then replaces row 1 with everything kept. m_mutex serialises both, which
 * also guards the one shared parser.
 */
#include "UploadFloor.h"

#include "RequestError.h"

#include <simdjson.h>

namespace office {

UploadFloor::UploadFloor(std::string databasePath, size_t maxKeptBytes)
    : m_path(std::move(databasePath)), m_maxKeptBytes(maxKeptBytes),
      m_parser(std::make_unique<simdjson::dom::parser>())
{
}

UploadFloor::~UploadFloor() = default;

void UploadFloor::take(const std::string& body)
{
    std::lock_guard lock(m_mutex);
    if (body.empty())
        return;
    simdjson::dom::element root;
    if (const auto error = m_parser->parse(body).get(root))
        badRequest(std::string("The body is no valid JSON: ") + simdjson::error_message(error));
    // Written so it cannot wrap: with a limit of 100 and 60 bytes kept, a 41-byte body is refused
    // and the 60 kept bytes are dropped.
    if (body.size() > m_maxKeptBytes - std::min(m_kept.size(), m_maxKeptBytes)) {
        m_kept.clear();
        throw RequestError(PayloadTooLarge,
                           "The upload is larger than " + std::to_string(m_maxKeptBytes) + " bytes");
    }
    m_kept += body;
}

void UploadFloor::commit()
{
    std::lock_guard lock(m_mutex);
    if (!m_con.connected()) {
        m_con.setDatabase(m_path);
        m_con.open();
        m_con.execute("PRAGMA journal_mode = WAL");
        m_con.execute("PRAGMA synchronous = FULL");
        // Replaced bytes are not overwritten with zeros: the office database only adds uploads.
        m_con.execute("PRAGMA secure_delete = OFF");
        m_con.execute("CREATE TABLE IF NOT EXISTS uploads (id INTEGER PRIMARY KEY, bytes BLOB NOT NULL)");
    }
    platform::Transaction tx(m_con);
    platform::Query& store =
        m_con.cachedQuery("insert or replace into uploads (id, bytes) values (1, :bytes)");
    store.param("bytes", platform::Value(std::move(m_kept)));
    m_kept.clear();
    store.execute();
    tx.commit();
}

} // namespace office
