/*
 * Keeps upload transactions that span several requests of one device. start() hands out a random
 * id. stage() checks an upload against the store and the limits, gives new rows server keys and
 * writes them to temporary staging tables. commit() replays every staged row into the account's
 * tables in one database transaction and records it. m_open holds each open transaction's owner,
 * last use, staged bytes, uploads and first refusal, and expire() at the entry points drops those
 * idle too long. A refused commit is kept in refused_transactions (in m_unwrittenRefusals until
 * that write succeeds), so a repeated commit or rollback gets the same answer.
 */
#include "UploadTransactions.h"

#include "RequestError.h"
#include "UploadParser.h"

#include <cstring>
#include <map>
#include <random>
#include <set>

namespace office {

using nlohmann::json;
using platform::Query;
using platform::Value;

namespace {

// Rows read at a time from the staging table while a transaction is committed.
constexpr size_t kPageRows = 500;

// The staging tables: the rows of every staged upload, and per transaction and table the local key
// of every staged row with its server key (the same key for changed and deleted rows).
const char* const kStagingSql = R"(
CREATE TEMP TABLE IF NOT EXISTS staged_rows (
  transaction_id TEXT NOT NULL,
  upload_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  state INTEGER NOT NULL,
  local_key INTEGER NOT NULL,
  row_key INTEGER NOT NULL,
  row_values BLOB NOT NULL,
  PRIMARY KEY (transaction_id, upload_id, position)
);
CREATE TEMP TABLE IF NOT EXISTS staged_keys (
  transaction_id TEXT NOT NULL,
  table_name TEXT NOT NULL,
  local_key INTEGER NOT NULL,
  server_key INTEGER NOT NULL,
  state INTEGER NOT NULL,
  PRIMARY KEY (transaction_id, table_name, local_key)
);
CREATE INDEX IF NOT EXISTS temp.staged_keys_server ON staged_keys (transaction_id, table_name, server_key);
)";

// Four draws of eight hex digits each, lowest nibble first, give a 32-character id.
std::string newTransactionId()
{
    static std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        unsigned v = device();
        for (int j = 0; j < 8; ++j, v >>= 4)
            id += kHex[v & 15];
    }
    return id;
}

// Gives "Device 3 of account 7" for account 7, device 3.
std::string deviceText(int accountId, int deviceId)
{
    return "Device " + std::to_string(deviceId) + " of account " + std::to_string(accountId);
}

// A staged row's values in a compact binary form (a tag byte, then eight bytes of number or length,
// then a text's bytes): large texts such as signatures pass without being escaped and parsed again.
std::string encodeValues(const std::vector<Value>& values)
{
    // Nine bytes are counted for every value, so a null (one tag byte) makes the reservation a
    // little too large.
    size_t size = 0;
    for (const Value& v : values)
        size += 9 + (std::holds_alternative<std::string>(v) ? std::get<std::string>(v).size() : 0);
    std::string out;
    out.reserve(size);
    const auto word = [&out](std::uint64_t w) {
        char bytes[8];
        // Host byte order is enough here: the bytes are only read back by decodeValues(), from a
        // temporary table of this process.
        std::memcpy(bytes, &w, 8);
        out.append(bytes, 8);
    };
    for (const Value& v : values) {
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            out += 'i';
            word(static_cast<std::uint64_t>(*i));
        } else if (const auto* d = std::get_if<double>(&v)) {
            out += 'd';
            std::uint64_t w;
            std::memcpy(&w, d, 8);
            word(w);
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            // "ab" becomes 's', the length 2 in eight bytes, then 'a' and 'b': eleven bytes.
            out += 's';
            word(t->size());
            out += *t;
        } else {
            out += 'n';
        }
    }
    return out;
}

std::vector<Value> decodeValues(const std::string& bytes)
{
    std::vector<Value> values;
    size_t at = 0;
    const auto word = [&]() {
        // Fewer than eight bytes left means a cut-off row; at never passes the size, so the
        // subtraction cannot wrap.
        if (bytes.size() - at < 8)
            throw platform::Error("A staged row is damaged");
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + at, 8);
        at += 8;
        return w;
    };
    // An empty string decodes to no values.
    while (at < bytes.size()) {
        const char tag = bytes[at++];
        if (tag == 'i') {
            values.emplace_back(static_cast<std::int64_t>(word()));
        } else if (tag == 'd') {
            const std::uint64_t w = word();
            double d;
            std::memcpy(&d, &w, 8);
            values.emplace_back(d);
        } else if (tag == 's') {
            const std::uint64_t n = word();
            // A text length that runs past the end is refused the same way.
            if (bytes.size() - at < n)
                throw platform::Error("A staged row is damaged");
            values.emplace_back(bytes.substr(at, n));
            at += n;
        } else if (tag == 'n') {
            values.emplace_back(platform::Null{});
        } else {
            throw platform::Error("A staged row is damaged");
        }
    }
    return values;
}

// The position of a column among the staged ones, or -1.
int stagedPosition(const TableDef& table, const std::vector<size_t>& columns, const std::string& name)
{
    // Returns -1 when the column was not sent; callers take that as a reference the upload does
    // not set.
    for (size_t c = 0; c < columns.size(); ++c)
        if (table.columns[columns[c]].name == name)
            return static_cast<int>(c);
    return -1;
}

bool rowExists(platform::Connection& con, const TableDef& table, int accountId, std::int64_t key)
{
    // Scoped to the account, so another account's row with the same key does not count.
    Query& q = con.cachedQuery("select count(*) n from " + platform::quoteIdentifier(table.name) + " where " +
                               platform::quoteIdentifier(table.key) + " = :k and account_id = :a");
    q.param("k", static_cast<long long>(key)).param("a", accountId);
    q.open();
    return q.field("n").asInteger() > 0;
}

// Deletes the detail rows of a master row, so that no detail is left naming a row that is gone.
void deleteDetailsOf(platform::Connection& con, int accountId, const std::string& masterTable,
                     std::int64_t key)
{
    // Every detail table whose reference names masterTable loses the account's rows that point at
    // key.
    for (const UploadTableDef& detail : uploadTables())
        for (const Reference& ref : detail.references) {
            if (ref.masterTable != masterTable)
                continue;
            Query& del = con.cachedQuery("delete from " + platform::quoteIdentifier(detail.table.name) +
                                         " where account_id = :account and " +
                                         platform::quoteIdentifier(ref.column) + " = :key");
            del.param("account", accountId).param("key", static_cast<long long>(key));
            del.execute();
        }
}

} // namespace

UploadTransactions::UploadTransactions(OfficeStore& store, Limits limits, Clock clock)
    : m_store(store), m_limits(limits), m_clock(std::move(clock))
{
    // SQLite temporary tables belong to this connection, so staged rows last only as long as it
    // does.
    m_store.connection().execute(kStagingSql);
    // Staged rows are temporary copies: what is deleted of them need not be overwritten with zeros.
    m_store.connection().execute("PRAGMA temp.secure_delete = OFF");
}

void UploadTransactions::discard(const std::string& transactionId)
{
    // Forgotten first: a transaction whose commit went through must never be applied again, even when
    // its staged rows cannot be cleared away (they are temporary and go with the process).
    m_open.erase(transactionId);
    for (const char* table : {"staged_rows", "staged_keys"}) {
        Query& q = m_store.connection().cachedQuery(std::string("delete from ") + table +
                                                    " where transaction_id = :t");
        q.param("t", transactionId);
        q.execute();
    }
}

void UploadTransactions::expire()
{
    const std::int64_t now = m_clock();
    std::vector<std::string> expired;
    // Ids are gathered first because discard() erases from m_open, which would break this
    // iteration.
    for (const auto& [id, open] : m_open)
        if (now - open.lastUsed > m_limits.timeoutSeconds)
            expired.push_back(id);
    for (const std::string& id : expired)
        discard(id);
}

size_t UploadTransactions::openCount()
{
    // Expired first, so idle transactions do not count.
    expire();
    return m_open.size();
}

UploadTransactions::Open* UploadTransactions::findOpen(int accountId, int deviceId,
                                                       const std::string& transactionId)
{
    const auto it = m_open.find(transactionId);
    // Another device's transaction looks unknown, just like an id never given.
    if (it == m_open.end() || it->second.accountId != accountId || it->second.deviceId != deviceId)
        return nullptr;
    return &it->second;
}

UploadTransactions::Open& UploadTransactions::find(int accountId, int deviceId,
                                                   const std::string& transactionId)
{
    Open* open = findOpen(accountId, deviceId, transactionId);
    if (!open)
        badRequest("Unknown transaction " + quotedText(transactionId));
    return *open;
}

std::string UploadTransactions::start(int accountId, int deviceId, const std::string& /*name*/)
{
    expire();
    // Retries writing refusals that the database did not take before.
    keepRefusals();
    size_t held = 0;
    for (const auto& [id, open] : m_open)
        held += open.accountId == accountId && open.deviceId == deviceId;
    // With a limit of 4 and 4 already open, the device gets 429 until it ends one.
    if (held >= m_limits.maxOpenPerDevice)
        throw RequestError(TooManyRequests, deviceText(accountId, deviceId) + " has " + std::to_string(held) +
                                                " open transactions: commit or roll back one of them first");
    std::string id = newTransactionId();
    // An id is never given again while it is open or once it was committed or refused, so a late
    // repeat of an old commit cannot reach a new transaction.
    while (m_open.count(id) || everEnded(id))
        id = newTransactionId();
    Open& open = m_open[id];
    open.accountId = accountId;
    open.deviceId = deviceId;
    open.lastUsed = m_clock();
    return id;
}

size_t UploadTransactions::stagedBytes(int accountId, int deviceId) const
{
    size_t bytes = 0;
    for (const auto& [id, open] : m_open)
        if (open.accountId == accountId && open.deviceId == deviceId)
            bytes += open.bytes;
    return bytes;
}

void UploadTransactions::refuseStaging(int accountId, int deviceId) const
{
    throw RequestError(PayloadTooLarge, deviceText(accountId, deviceId) + " would hold more than " +
                                            std::to_string(m_limits.maxStagedBytesPerDevice) +
                                            " bytes in open transactions");
}

void UploadTransactions::checkRoom(int accountId, int deviceId, size_t bodyBytes)
{
    expire();
    const size_t held = stagedBytes(accountId, deviceId);
    // Written so that held + bodyBytes cannot overflow.
    if (held <= m_limits.maxStagedBytesPerDevice && bodyBytes <= m_limits.maxStagedBytesPerDevice - held)
        return;
    // Over the limit, a body exactly as long as one the device already staged still passes, since
    // it may be a repeat that replaces rather than adds; stageChecked() makes the exact check.
    // With a limit of 1000 and 900 held, a 200-byte body passes only when some staged upload came
    // in a 200-byte body.
    for (const auto& [id, open] : m_open)
        if (open.accountId == accountId && open.deviceId == deviceId)
            for (const Upload& upload : open.uploads)
                if (upload.bodyBytes == bodyBytes)
                    return;
    refuseStaging(accountId, deviceId);
}

json UploadTransactions::stage(int accountId, int deviceId, const json& upload, size_t bodyBytes)
{
    expire();
    // The transaction that the upload names, found before anything else is checked: a refusal of
    // any kind spoils it.
    Open* open = nullptr;
    // Looked for without parsing, so even an upload that parseUpload() refuses spoils its
    // transaction; as in parseUpload(), the last transaction pair wins.
    if (upload.is_array())
        for (size_t i = 5; i < upload.size(); ++i) {
            const json& pair = upload[i];
            if (pair.is_array() && pair.size() == 2 && pair[0] == "transaction" && pair[1].is_string())
                open = findOpen(accountId, deviceId, pair[1].get<std::string>());
        }
    try {
        // What staging writes to the database (the key generators) need not survive a power failure:
        // new keys are also taken above every committed key, and staged rows die with the process
        // anyway. Only commits wait for the disk.
        struct RelaxedSync {
            platform::Connection& con;
            explicit RelaxedSync(platform::Connection& c) : con(c)
            {
                con.execute("PRAGMA synchronous = NORMAL");
            }
            ~RelaxedSync()
            {
                try {
                    con.execute("PRAGMA synchronous = FULL");
                } catch (...) {
                }
            }
        } relaxed(m_store.connection());
        return stageChecked(accountId, deviceId, upload, bodyBytes);
    } catch (const std::exception& e) {
        // Only the first refusal is kept, and it is the cause that a later commit reports.
        if (open && open->refusal.empty())
            open->refusal = e.what();
        throw;
    }
}

json UploadTransactions::stageChecked(int accountId, int deviceId, const json& upload, size_t bodyBytes)
{
    ParsedUpload parsed = parseUpload(upload);
    const UploadTableDef* def = parsed.def;
    const TableDef& table = def->table;
    const std::string& transactionId = parsed.transactionId;
    // Throws 400 when the transaction is not open for this device; an expired one counts as
    // unknown.
    Open& open = find(accountId, deviceId, transactionId);

    // A changed row must be stored for the account.
    for (const UploadRow& row : parsed.rows)
        if (row.state == 2 && !rowExists(m_store.connection(), table, accountId, row.localKey))
            badRequest("Row " + std::to_string(row.localKey) + " of " + tableText(*def) + " does not exist");

    Upload staged;
    staged.def = def;
    staged.columns = std::move(parsed.columns);
    staged.deleteDetails = parsed.deleteDetails;
    staged.rowCount = parsed.rows.size();
    staged.fingerprint = parsed.fingerprint;
    staged.bytes = parsed.bytes;
    std::vector<UploadRow>& rows = parsed.rows;

    // Either the earlier upload that this one repeats, or null after checking that none of its
    // keys is staged already.
    Upload* earlier = repeated(transactionId, open, staged, rows);

    // A repeat replaces its earlier copy, so that copy's bytes leave the sum: 800 held, including
    // an earlier 300, plus a repeat of 300 gives 800. stagedBytes() includes the earlier copy, so
    // the subtraction cannot wrap.
    const size_t deviceBytes =
        stagedBytes(accountId, deviceId) + staged.bytes - (earlier ? earlier->bytes : 0);
    if (deviceBytes > m_limits.maxStagedBytesPerDevice)
        refuseStaging(accountId, deviceId);

    // References: each names a row staged in this transaction (a local key becomes its server key)
    // or a row that the account holds.
    for (const Reference& ref : def->references) {
        const int c = stagedPosition(table, staged.columns, ref.column);
        const UploadTableDef& master = *findUploadTable(ref.masterTable);
        // Rows of one upload mostly name the same few master rows.
        std::map<std::int64_t, std::optional<std::int64_t>> resolved;
        for (size_t r = 0; r < rows.size(); ++r) {
            UploadRow& row = rows[r];
            if (row.state == 3)
                continue;
            // Without the reference column, a new row is refused, but a changed row keeps its
            // stored reference.
            if (c < 0) {
                if (row.state == 1)
                    badRequest("Column \"" + ref.column + "\" is missing: a new row of " + tableText(*def) +
                               " names its row of " + tableText(master));
                continue;
            }
            const auto* value = std::get_if<std::int64_t>(&row.values[static_cast<size_t>(c)]);
            std::optional<std::int64_t> target;
            // A null reference has no value and is refused below with "no row".
            if (value) {
                auto known = resolved.find(*value);
                if (known == resolved.end())
                    known =
                        resolved.emplace(*value, resolveReference(transactionId, accountId, master, *value))
                            .first;
                target = known->second;
            }
            if (!target)
                badRequest("Column \"" + ref.column + "\" of " + rowText(r) + " of " + tableText(*def) +
                           " names " + (value ? "row " + std::to_string(*value) : std::string("no row")) +
                           " of " + tableText(master) +
                           ", which is neither staged in this transaction nor stored for this account");
            // The reference now holds the server key, so a detail that names a master inserted in
            // this transaction points at its new key.
            row.values[static_cast<size_t>(c)] = *target;
        }
    }

    // Every check has passed: from here on the upload is accepted.
    platform::Connection& con = m_store.connection();
    platform::Transaction tx(con);
    // A repeat reuses its earlier id so that its staged rows are replaced in place; a new upload
    // takes the next index.
    const int uploadId = earlier ? earlier->id : static_cast<int>(open.uploads.size());
    if (earlier) {
        // The earlier copy's rows go, so the repeat's rows, with their references resolved again,
        // take the same positions.
        Query& del = con.cachedQuery("delete from staged_rows where transaction_id = :t and upload_id = :u");
        del.param("t", transactionId).param("u", uploadId);
        del.execute();
    }
    // One new key for each state-1 row, handed out in row order below.
    const std::vector<std::int64_t> newKeys =
        earlier ? std::vector<std::int64_t>{}
                : m_store.takeKeys(def->generator, table.name, table.key, parsed.inserts);
    // The reply is ["ins", server keys], ["insorig", local keys] in the same order, and ["ack",
    // every local key, then the new server keys]. Row 5 (insert) and row 7 (update) with new key
    // 1001 give [["ins",1001],["insorig",5],["ack",5,7,1001]].
    json ins = json::array({"ins"}), insorig = json::array({"insorig"}), ack = json::array({"ack"});
    size_t next = 0;
    Query& addKey = con.cachedQuery("insert into staged_keys (transaction_id, table_name, local_key,"
                                    " server_key, state) values (:t, :n, :local, :key, :state)");
    Query& addRow =
        con.cachedQuery("insert into staged_rows (transaction_id, upload_id, position, state,"
                        " local_key, row_key, row_values) values (:t, :u, :p, :state, :local, :key,"
                        " :values)");
    for (size_t r = 0; r < rows.size(); ++r) {
        UploadRow& row = rows[r];
        ack.push_back(row.localKey);
        if (row.state == 1) {
            // A repeat keeps the server keys that the first copy was given.
            row.key = earlier ? *stagedKey(transactionId, table.name, row.localKey) : newKeys[next++];
            ins.push_back(row.key);
            insorig.push_back(row.localKey);
            // The key column carries the server key, so apply() inserts the row under it.
            row.values[parsed.keyPosition] = row.key;
        }
        // A repeat has the same local keys and states, which are in staged_keys already.
        if (!earlier) {
            addKey.param("t", transactionId).param("n", table.name).param("state", row.state);
            addKey.param("local", static_cast<long long>(row.localKey))
                .param("key", static_cast<long long>(row.key));
            addKey.execute();
        }
        // Every row, repeat or not, is written under its position r, and apply() pages through the
        // rows in that order.
        addRow.param("t", transactionId).param("u", uploadId).param("p", static_cast<long long>(r));
        addRow.param("state", row.state).param("local", static_cast<long long>(row.localKey));
        addRow.param("key", static_cast<long long>(row.key)).param("values", Value(encodeValues(row.values)));
        addRow.execute();
    }
    // The device renames its new rows to the server keys before it deletes what was acknowledged,
    // so the new keys are acknowledged as well.
    for (size_t i = 1; i < ins.size(); ++i)
        ack.push_back(ins[i]);
    tx.commit();

    // Memory changes only after the staging writes have committed, so a failed write leaves m_open
    // as it was.
    open.lastUsed = m_clock();
    if (earlier) {
        // The device's total swaps the earlier bytes for the new ones.
        open.bytes = open.bytes - earlier->bytes + staged.bytes;
        earlier->columns = std::move(staged.columns);
        earlier->deleteDetails = staged.deleteDetails;
        earlier->bytes = staged.bytes;
        earlier->bodyBytes = bodyBytes;
        // A repeat answers with the earlier reply, whose keys are the same.
        return earlier->reply;
    }
    staged.id = uploadId;
    staged.bodyBytes = bodyBytes;
    staged.reply = json::array({ins, insorig, ack});
    open.bytes += staged.bytes;
    open.uploads.push_back(std::move(staged));
    // The reply is kept with the upload so that a repeat can return it unchanged.
    return open.uploads.back().reply;
}

UploadTransactions::Upload* UploadTransactions::repeated(const std::string& transactionId, Open& open,
                                                         const Upload& upload,
                                                         const std::vector<UploadRow>& rows)
{
    for (Upload& earlier : open.uploads) {
        // Table, row count and fingerprint pick the candidates; the staged rows then confirm each
        // local key and state in order, since hashes can collide.
        if (earlier.def != upload.def || earlier.rowCount != upload.rowCount ||
            earlier.fingerprint != upload.fingerprint)
            continue;
        Query& q =
            m_store.connection().cachedQuery("select local_key, state from staged_rows where"
                                             " transaction_id = :t and upload_id = :u order by position");
        q.param("t", transactionId).param("u", earlier.id);
        q.open();
        bool same = q.recordCount() == rows.size();
        // r and q advance together; a different count has already failed before the walk.
        for (size_t r = 0; same && r < rows.size(); ++r, q.next())
            same = q.field("local_key").asInteger() == rows[r].localKey &&
                   q.field("state").asInteger() == rows[r].state;
        if (same)
            return &earlier;
    }
    // Not a repeat: a local key already staged for this table in this transaction is refused, so
    // partly overlapping uploads do not pass.
    for (const UploadRow& row : rows)
        if (stagedKey(transactionId, upload.def->table.name, row.localKey))
            badRequest("Key " + std::to_string(row.localKey) + " of " + tableText(*upload.def) +
                       " is staged already in this transaction");
    return nullptr;
}

std::optional<std::int64_t> UploadTransactions::stagedKey(const std::string& transactionId,
                                                          const std::string& table, std::int64_t localKey)
{
    Query& q = m_store.connection().cachedQuery("select server_key from staged_keys where transaction_id = :t"
                                                " and table_name = :n and local_key = :k");
    q.param("t", transactionId).param("n", table).param("k", static_cast<long long>(localKey));
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return q.field("server_key").asInteger();
}

std::optional<std::int64_t> UploadTransactions::resolveReference(const std::string& transactionId,
                                                                 int accountId, const UploadTableDef& master,
                                                                 std::int64_t value)
{
    // A local key goes before a server key; a row staged for deletion is not there to be named.
    Query& q = m_store.connection().cachedQuery(
        "select server_key, state from staged_keys where transaction_id = :t and table_name = :n"
        " and (local_key = :v or server_key = :v) order by local_key = :v desc limit 1");
    q.param("t", transactionId).param("n", master.table.name).param("v", static_cast<long long>(value));
    q.open();
    if (!q.isEmpty()) {
        if (q.field("state").asInteger() == 3)
            return std::nullopt;
        // A row staged for insert or update is named by its server key.
        return q.field("server_key").asInteger();
    }
    // Not staged: a stored row of the account is named by its own key.
    if (rowExists(m_store.connection(), master.table, accountId, value))
        return value;
    return std::nullopt;
}

void UploadTransactions::commit(int accountId, int deviceId, const std::string& transactionId)
{
    expire();
    keepRefusals();
    Open* open = findOpen(accountId, deviceId, transactionId);
    if (!open) {
        // A repeated commit, after its reply was lost, gets the same answer.
        if (wasCommitted(accountId, deviceId, transactionId))
            return;
        // Throws the kept refusal when there is one; otherwise the id is reported as unknown.
        answerRefusal(accountId, deviceId, transactionId);
        badRequest("Unknown transaction " + quotedText(transactionId));
    }
    // The base refusal: 400, stamped with the time of this commit attempt.
    const Refusal refusal{accountId, deviceId, BadRequest, {}, OfficeStore::now()};
    // A spoilt transaction is refused without applying anything, because refuseCommit() always
    // throws.
    if (!open->refusal.empty()) {
        Refusal spoilt = refusal;
        // The cause quotes the message of the first refused upload.
        spoilt.cause = "an upload of it was refused (" + open->refusal + ")";
        refuseCommit(transactionId, std::move(spoilt));
    }
    try {
        apply(transactionId, *open);
    } catch (const std::exception& e) {
        // Rolled back whole: the transaction is never committed.
        Refusal failed = refusal;
        const auto* request = dynamic_cast<const RequestError*>(&e);
        // A RequestError keeps its status; any other failure, such as a damaged staged row, is
        // reported as 500.
        failed.status = request ? request->status() : 500;
        failed.cause = e.what();
        refuseCommit(transactionId, std::move(failed));
    }
    // Committed: the reply says so even when the staged copies cannot be cleared away now.
    try {
        // The commit record is already stored, so a repeat after a lost reply is answered through
        // wasCommitted().
        discard(transactionId);
    } catch (const std::exception&) {
    }
}

void UploadTransactions::rollback(int accountId, int deviceId, const std::string& transactionId)
{
    expire();
    keepRefusals();
    // A refused transaction throws its refusal here; any other unknown id, including a committed
    // one, fails in find() with 400.
    if (!findOpen(accountId, deviceId, transactionId))
        answerRefusal(accountId, deviceId, transactionId);
    find(accountId, deviceId, transactionId);
    discard(transactionId);
}

void UploadTransactions::refuseCommit(const std::string& transactionId, Refusal refusal)
{
    try {
        discard(transactionId);
    } catch (const std::exception&) {
        // Forgotten all the same; the staged copies are temporary and go with the process.
    }
    // Kept in memory first, so the refusal is still answered when the database write below fails.
    m_unwrittenRefusals[transactionId] = refusal;
    keepRefusals();
    raiseRefusal(refusal);
}

void UploadTransactions::raiseRefusal(const Refusal& refusal)
{
    // The message is kCommitRefused followed by the cause.
    throw RequestError(refusal.status, kCommitRefused + refusal.cause);
}

void UploadTransactions::answerRefusal(int accountId, int deviceId, const std::string& transactionId)
{
    const auto unwritten = m_unwrittenRefusals.find(transactionId);
    if (unwritten != m_unwrittenRefusals.end()) {
        // A refusal of another device's transaction is not shown; the caller then reports the id
        // as unknown.
        if (unwritten->second.accountId == accountId && unwritten->second.deviceId == deviceId)
            raiseRefusal(unwritten->second);
        return;
    }
    Query& q = m_store.connection().cachedQuery(
        "select status, cause from refused_transactions where transaction_id = :t and account_id = :a"
        " and device_id = :d");
    q.param("t", transactionId).param("a", accountId).param("d", deviceId);
    q.open();
    if (q.isEmpty())
        return;
    // No time is read back, because refusedAt is only needed when a refusal is written.
    Refusal refusal{accountId,
                    deviceId,
                    static_cast<int>(q.field("status").asInteger()),
                    q.field("cause").asString(),
                    {}};
    // Closed before throwing, so the cached statement is not left open.
    q.close();
    raiseRefusal(refusal);
}

void UploadTransactions::keepRefusals()
{
    if (m_unwrittenRefusals.empty())
        return;
    try {
        platform::Connection& con = m_store.connection();
        // All buffered refusals go in one transaction, and they are cleared only after it commits.
        platform::Transaction tx(con);
        Query& add = con.cachedQuery(
            "insert or replace into refused_transactions (transaction_id, account_id, device_id, status,"
            " cause, refused_at) values (:t, :a, :d, :s, :c, :at)");
        for (const auto& [id, refusal] : m_unwrittenRefusals) {
            add.param("t", id).param("a", refusal.accountId).param("d", refusal.deviceId);
            add.param("s", refusal.status).param("c", refusal.cause).param("at", refusal.refusedAt);
            add.execute();
        }
        tx.commit();
        m_unwrittenRefusals.clear();
    } catch (const std::exception&) {
        // Kept here until the database takes them.
    }
}

bool UploadTransactions::everEnded(const std::string& transactionId)
{
    if (m_unwrittenRefusals.count(transactionId))
        return true;
    // Any account counts here, unlike in wasCommitted(), so an id is never given out twice.
    Query& q = m_store.connection().cachedQuery(
        "select (select count(*) from committed_transactions where transaction_id = :t) +"
        " (select count(*) from refused_transactions where transaction_id = :t) n");
    q.param("t", transactionId);
    q.open();
    return q.field("n").asInteger() > 0;
}

bool UploadTransactions::wasCommitted(int accountId, int deviceId, const std::string& transactionId)
{
    Query& q =
        m_store.connection().cachedQuery("select count(*) n from committed_transactions where"
                                         " transaction_id = :t and account_id = :a and device_id = :d");
    q.param("t", transactionId).param("a", accountId).param("d", deviceId);
    q.open();
    return q.field("n").asInteger() > 0;
}

void UploadTransactions::apply(const std::string& transactionId, const Open& open)
{
    platform::Connection& con = m_store.connection();
    // One timestamp serves every row of the commit and its record.
    const std::string receivedAt = OfficeStore::now();
    // One transaction for all uploads in staging order, so a master inserted by an earlier upload
    // is there when a later upload's details name it.
    platform::Transaction tx(con);
    for (const Upload& upload : open.uploads) {
        const TableDef& table = upload.def->table;
        const std::string name = platform::quoteIdentifier(table.name);
        const std::string key = platform::quoteIdentifier(table.key);
        // Each statement sets the owner columns plus every sent column; the update leaves the key
        // column out of its SET list.
        std::string columns = "account_id, device_id, received_at", values = ":account, :device, :received";
        std::string set = "device_id = :device, received_at = :received";
        for (size_t c = 0; c < upload.columns.size(); ++c) {
            const std::string column = platform::quoteIdentifier(table.columns[upload.columns[c]].name);
            columns += ", " + column;
            values += ", :p" + std::to_string(c);
            if (table.columns[upload.columns[c]].name != table.key)
                set += ", " + column + " = :p" + std::to_string(c);
        }
        const std::string insertSql = "insert into " + name + " (" + columns + ") values (" + values + ")";
        const std::string updateSql =
            "update " + name + " set " + set + " where " + key + " = :key and account_id = :account";
        const std::string deleteSql =
            "delete from " + name + " where " + key + " = :key and account_id = :account";

        // Each master row is checked once.
        Query& insertRow = con.cachedQuery(insertSql);
        Query& updateRow = con.cachedQuery(updateSql);
        Query& deleteRow = con.cachedQuery(deleteSql);
        std::set<std::pair<std::string, std::int64_t>> present;
        // Pages of 500 positions, so a large upload is never decoded into memory all at once.
        for (size_t from = 0; from < upload.rowCount; from += kPageRows) {
            Query& page = con.cachedQuery("select state, row_key, row_values from staged_rows where"
                                          " transaction_id = :t and upload_id = :u and position >= :from"
                                          " and position < :to order by position");
            page.param("t", transactionId).param("u", upload.id);
            page.param("from", static_cast<long long>(from))
                .param("to", static_cast<long long>(from + kPageRows));
            for (page.open(); !page.eof(); page.next()) {
                const int state = static_cast<int>(page.field("state").asInteger());
                const std::int64_t rowKey = page.field("row_key").asInteger();
                // A damaged staged row throws platform::Error here, which commit() reports as 500.
                std::vector<Value> rowValues = decodeValues(page.field("row_values").asString());
                // Details go before their master row is deleted, or before an update whose upload
                // asked for its details to be replaced.
                if (state == 3 || (state == 2 && upload.deleteDetails))
                    deleteDetailsOf(con, open.accountId, table.name, rowKey);
                Query& q = state == 1 ? insertRow : state == 2 ? updateRow : deleteRow;
                q.param("account", open.accountId).param("key", static_cast<long long>(rowKey));
                if (state != 3) {
                    q.param("device", open.deviceId).param("received", receivedAt);
                    // Moved, not copied: what is read of them below are the integers of the references,
                    // which a move leaves in place.
                    for (size_t c = 0; c < rowValues.size(); ++c)
                        q.param("p" + std::to_string(c), std::move(rowValues[c]));
                }
                // An update that hits no row means the row was deleted after staging, and the
                // commit is refused; a delete of a missing row passes.
                if (q.execute() == 0 && state == 2)
                    badRequest("Row " + std::to_string(rowKey) + " of table \"" + table.name +
                               "\" no longer exists");
                if (state == 3)
                    continue;
                // What the row names must be there now: a master row may have gone meanwhile.
                for (const Reference& ref : upload.def->references) {
                    const int c = stagedPosition(table, upload.columns, ref.column);
                    const auto* value =
                        c < 0 ? nullptr : std::get_if<std::int64_t>(&rowValues[static_cast<size_t>(c)]);
                    if (!value || present.count({ref.masterTable, *value}))
                        continue;
                    // Checked after the write and on the same connection, so rows inserted earlier
                    // in this commit count as present.
                    if (rowExists(con, findUploadTable(ref.masterTable)->table, open.accountId, *value))
                        present.insert({ref.masterTable, *value});
                    else
                        badRequest("Row " + std::to_string(rowKey) + " of table \"" + table.name +
                                   "\" names row " + std::to_string(*value) + " of table \"" +
                                   ref.masterTable + "\", which no longer exists");
                }
            }
            page.close(); // the kept statement keeps no copy of the rows
        }
    }
    Query& record =
        con.cachedQuery("insert or replace into committed_transactions (transaction_id, account_id,"
                        " device_id, committed_at) values (:t, :a, :d, :at)");
    record.param("t", transactionId)
        .param("a", open.accountId)
        .param("d", open.deviceId)
        .param("at", receivedAt);
    // Written inside tx, before tx.commit(), so the record and the rows it applied are committed
    // together.
    record.execute();
    tx.commit();
}

} // namespace office
