/*
 * Builds test databases from the SQL that the build installs, and damages them in known ways. The
 * damaged kinds are in two tables of making functions, each paired with the reason the program is
 * expected to give. Small query helpers read single values and columns. WriteLock holds a
 * database's write lock from a second connection. leaveKilledBackup leaves the temporary copy of a
 * killed backup. The fixtures install the fake services and a connection module, and with
 * ProfileFixture also the installed databases and a current profile.
 */
#include "support/Fixtures.h"

#include "core/admin/BackupFiles.h"
#include "core/platform/Database.h"
#include "core/platform/Errors.h"
#include "core/platform/Services.h"
#include "support/KilledChild.h"
#include "support/ProgramFolder.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace testing_support {

std::string installedSql(const std::string& name)
{
    // Each SQL file is read once per process; later calls return the text read first.
    static std::map<std::string, std::string> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.emplace(name, readFile(std::string(FIELD_DB_DIR) + "/" + name)).first;
    return it->second;
}

void installDatabases(const std::string& dataDir)
{
    platform::runScript(dataDir + "/profiles.sqlite3", installedSql("profiles.sql"));
    platform::runScript(dataDir + "/default.sqlite3", installedSql("default.sql"));
}

void makeProfileDatabase(const std::string& path)
{
    platform::runScript(path, installedSql("default.sql"));
}

void makeProfileWithAReport(const std::string& path)
{
    makeProfileDatabase(path);
    platform::runScript(
        path, "insert into tbl_relation_kinds (rtk_id, rtk_description) values (11, 'Debiteur');"
              "insert into tbl_app_document_kinds (adk_id, adk_description, adk_start_date) "
              "values (7, 'Onderhoud', '2020-01-01');"
              "insert into tbl_debtors (rel_id, rel_kind_id, cn_more_id, cn_lastname) "
              "values (200, 11, 'D-200', 'Jansen BV');"
              "insert into tbl_visitreport_sendque (vrs_id, vrs_relation, vrs_document_kind, vrs_local_made, "
              "vrs_state) values (-1, 200, 7, 1, 2);");
}

namespace {

std::int64_t pageSize(const std::string& path)
{
    platform::Connection con(path);
    return scalar(con, "PRAGMA page_size");
}

// A page number as the file format writes it: four bytes, the highest first.
std::string pageNumber(std::uint32_t page)
{
    // For 258 the four bytes are 0, 0, 1, 2.
    return {static_cast<char>(page >> 24), static_cast<char>(page >> 16), static_cast<char>(page >> 8),
            static_cast<char>(page)};
}

// A profile with a report whose first page of the named table or index is overwritten with zeros.
template <const char* Object> void profileWithZeroedPage(const std::string& path)
{
    makeProfileWithAReport(path);
    zeroRootPage(path, Object);
}
constexpr char kReportsTable[] = "tbl_visitreport_sendque";
constexpr char kDebtorsTable[] = "tbl_debtors";
constexpr char kDebtorsIndex[] = "idx_debtors_number";

} // namespace

void overwrite(const std::string& path, std::int64_t offset, const std::string& bytes)
{
    // Opened for reading as well as writing so that the file is not truncated; only the bytes at
    // offset change.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::int64_t rootPage(const std::string& path, const std::string& object)
{
    platform::Connection con(path);
    platform::Query root(con, "select rootpage from sqlite_master where name = :name");
    root.param("name", object).open();
    return root.field("rootpage").asInteger();
}

void zeroRootPage(const std::string& path, const std::string& object)
{
    const std::int64_t page = rootPage(path, object);
    const std::int64_t size = pageSize(path);
    // Pages are numbered from 1, so with 4096-byte pages root page 3 begins at byte 8192.
    overwrite(path, (page - 1) * size, std::string(static_cast<size_t>(size), '\0'));
}

const std::vector<UnusableProfileFile>& unusableProfileFiles()
{
    // Built on the first call and shared by later calls.
    static const std::vector<UnusableProfileFile> kinds = {
        {"0 bytes", [](const std::string& path) { std::ofstream(path, std::ios::binary); },
         "Het bestand is leeg."},
        {"random bytes", writeGarbage, "Het bestand is geen database."},
        {"a short text file", [](const std::string& path) { std::ofstream(path) << "Bezoekverslagen\n"; },
         "Het bestand is geen database."},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         "Het is een map, geen bestand."},
        {"a database without the profile's tables",
         [](const std::string& path) {
             // Write-ahead-log mode, which the header notes gives a careless reader a log and an
             // index to leave behind.
             platform::runScript(path, "PRAGMA journal_mode = WAL; create table notities (tekst text);");
         },
         "Het is geen database van een profiel: de tabel Configurations ontbreekt."},
        {"a profile database cut short",
         [](const std::string& path) {
             makeProfileDatabase(path);
             // Cut to 4096 bytes, so the pages past that point are gone.
             std::filesystem::resize_file(path, 4096);
         },
         "Het bestand is beschadigd."},
        {"a zeroed page of the reports", profileWithZeroedPage<kReportsTable>, "Het bestand is beschadigd."},
        {"a zeroed page of the debtors", profileWithZeroedPage<kDebtorsTable>, "Het bestand is beschadigd."},
        {"a zeroed page of an index", profileWithZeroedPage<kDebtorsIndex>, "Het bestand is beschadigd."},
        {"a freelist page that points out of the file",
         [](const std::string& path) {
             makeProfileWithAReport(path);
             // Fifty rows of 2000 characters each (ids 1001 to 1050) take many pages. Deleting
             // them again puts those pages on the freelist, while debtor 200 of the report stays.
             platform::runScript(
                 path, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 50) "
                       "insert into tbl_debtors (rel_id, cn_lastname) "
                       "select 1000 + i, printf('%.2000c', 'x') from n;"
                       "delete from tbl_debtors where rel_id > 1000;");
             const std::string file = readFile(path);
             // Bytes 32 to 35 of the database header hold the first freelist trunk page, highest
             // byte first, the same layout that pageNumber writes.
             const std::int64_t trunk =
                 (static_cast<unsigned char>(file[32]) << 24) | (static_cast<unsigned char>(file[33]) << 16) |
                 (static_cast<unsigned char>(file[34]) << 8) | static_cast<unsigned char>(file[35]);
             // The first freelist page names the next one: a page far beyond the end of the file.
             overwrite(path, (trunk - 1) * pageSize(path), pageNumber(0x7FFFFFF0));
         },
         "Het bestand is beschadigd."},
    };
    return kinds;
}

const std::vector<UnusableProfilesFile>& unusableProfilesFiles()
{
    static const std::vector<UnusableProfilesFile> kinds = {
        {"missing", nullptr, ""},
        {"0 bytes", [](const std::string& path) { std::ofstream(path, std::ios::binary); },
         "Het bestand is leeg."},
        {"random bytes", writeGarbage, "Het bestand is geen database."},
        {"cut short",
         [](const std::string& path) {
             // A hundred rows of 900 characters make the file many pages long, so halving it
             // removes pages that hold profiles.
             platform::runScript(path,
                                 installedSql("profiles.sql") +
                                     "with recursive n(i) as (select 1 union all select i + 1 from n "
                                     "where i < 100) insert into profiles (id, name, databasename, year) "
                                     "select i, printf('%.900c', 'p'), 'p.sqlite3', 2021 from n;");
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         },
         "Het bestand is beschadigd."},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         "Het is een map, geen bestand."},
        {"a database without the table profiles",
         [](const std::string& path) { platform::runScript(path, "create table notities (tekst text);"); },
         "Het is geen profielendatabase: de tabel profiles ontbreekt."},
        {"a zeroed page of the profiles",
         [](const std::string& path) {
             platform::runScript(path, installedSql("profiles.sql") +
                                           "insert into profiles (id, name, databasename, year) values "
                                           "(1, 'Test', 'Test2021.sqlite3', 2021);");
             zeroRootPage(path, "profiles");
         },
         "Het bestand is beschadigd."},
    };
    return kinds;
}

std::string unusableProfilesFileMessage(const UnusableProfilesFile& kind, const std::string& path)
{
    const std::string what =
        kind.make ? "De profielendatabase kan niet worden gebruikt:\n" + path + "\n" + kind.reason
                  : "De profielendatabase is niet gevonden:\n" + path;
    return what +
           "\n\nHet programma stopt zonder iets te wijzigen. Zet een goede kopie van het bestand terug "
           "of vraag de support om hulp; de databases van de profielen zijn niet aangeraakt.";
}

std::map<std::string, std::string> folderState(const std::string& dir)
{
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const bool folder = entry.is_directory();
        // A folder's key gets a trailing "/", so a file and a folder of the same name give
        // different keys.
        std::string& line = state[entry.path().filename().string() + (folder ? "/" : "")];
        line = std::to_string(static_cast<unsigned>(entry.status().permissions())) + " " +
               std::to_string(entry.last_write_time().time_since_epoch().count());
        if (!folder) {
            const std::string content = readFile(entry.path().string());
            // std::hash is only compared within one run, so two states are comparable only when
            // taken in the same test program.
            line += " " + std::to_string(content.size()) + " bytes, hash " +
                    std::to_string(std::hash<std::string>{}(content));
        }
    }
    return state;
}

std::string leaveKilledBackup(const std::string& dataDir, const std::string& databaseName,
                              const platform::DateTime& when)
{
    ChildAtWork holder([&] {
        // Made with new and never deleted, so the connection and its exclusive transaction stay
        // open after the lambda returns, for as long as that child lives.
        auto* other = new platform::Connection(platform::joinPath(dataDir, databaseName));
        other->execute("BEGIN EXCLUSIVE");
    });
    // The backup is only started once the holder reports "done", so the copy is sure to find the
    // database held.
    if (holder.outcome() != "done")
        throw std::runtime_error("the database could not be held");
    const std::string partial = platform::joinPath(dataDir, backupFileName(when, databaseName)) + ".partial";
    ChildAtWork backup([&] { CreateBackup(dataDir, databaseName, when); });
    // The backup must have made its temporary copy and, polled without waiting, have no outcome
    // yet, so that the kill comes while the copy still waits.
    if (!waitUntil([&] { return std::filesystem::exists(partial); }) ||
        !backup.outcome(std::chrono::milliseconds(0)).empty())
        throw std::runtime_error("the backup made no temporary copy");
    backup.kill();
    return partial;
}

WriteLock::WriteLock(platform::Connection& waiting, int waitMs)
    : m_holder(std::make_unique<platform::Connection>(waiting.database()))
{
    // Set on the waiting connection before the holder takes the lock, so its next writes give up
    // after waitMs.
    waiting.execute("PRAGMA busy_timeout=" + std::to_string(waitMs));
    m_holder->open();
    // IMMEDIATE takes the write lock at once, before anything is written, and readers are still
    // let in.
    m_holder->execute("BEGIN IMMEDIATE");
}

WriteLock::~WriteLock()
{
    // A failing rollback is swallowed because a destructor must not throw.
    try {
        release();
    } catch (...) {
    }
}

void WriteLock::release()
{
    // After the first call m_holder is null, so a second release, or the destructor after one,
    // does nothing.
    if (m_holder)
        m_holder->execute("ROLLBACK");
    m_holder.reset();
}

std::vector<std::string> column(platform::Connection& con, const std::string& sql)
{
    platform::Query q(con, sql);
    q.open();
    std::vector<std::string> out;
    for (; !q.eof(); q.next())
        out.push_back(platform::Field(q.value(q.recNo(), 0)).asString());
    return out;
}

std::int64_t scalar(platform::Connection& con, const std::string& sql)
{
    platform::Query q(con, sql);
    q.open();
    // An empty result throws with the SQL in the message, instead of reading a row that is not
    // there.
    if (q.eof())
        throw platform::Error("no row: " + sql);
    return platform::Field(q.value(0, 0)).asInteger();
}

void writeGarbage(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A fixed seed, so every call writes the same 4096 bytes, taken from the middle bits of each
    // state.
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        out.put(static_cast<char>(state >> 16));
    }
}

// services is declared before connection and connectionScope after it. Fakes are therefore
// installed before the module is made, and the scope is given the module once it exists.
ConnectionFixture::ConnectionFixture() : connection(std::make_unique<TdmDatabaseConnection>()) {}

std::string ConnectionFixture::dataPath(const std::string& name) const
{
    return services.dataDir.file(name);
}

void ConnectionFixture::writeProfilesDatabase(const std::string& sql)
{
    platform::runScript(dataPath("profiles.sqlite3"), sql);
}

ProfileListErrors::ProfileListErrors()
{
    // The sink is shared by every connection module, so it is cleared in the destructor to stop
    // later loads from writing into a destroyed object.
    TdmDatabaseConnection::setProfileListErrorSink([this](const std::string& m) { messages.push_back(m); });
}

ProfileListErrors::~ProfileListErrors()
{
    TdmDatabaseConnection::setProfileListErrorSink(nullptr);
}

ProfileFixture::ProfileFixture(bool withProfile)
{
    // The databases must exist before OpenProfileDB, and the scope points dmDatabaseConnection at
    // this module before its first call.
    installDatabases(services.dataDir.path());
    connection = std::make_unique<TdmDatabaseConnection>();
    connectionScope.set(connection.get());
    connection->OpenProfileDB();
    if (withProfile) {
        // The profile's database file is made before AddProfile and SetProfile refer to it.
        makeProfileDatabase(dataPath("Test2021.sqlite3"));
        const int id = connection->AddProfile("Test2021.sqlite3", "Test", 2021, "red");
        connection->SetProfile(connection->GetProfileById(id));
    }
}

std::string ProfileFixture::dataPath(const std::string& name) const
{
    return services.dataDir.file(name);
}

void ProfileFixture::exec(const std::string& sql)
{
    // Opened first so that exec works even before the module has opened the profile database.
    connection->DbCon.open();
    connection->DbCon.execute(sql);
}

} // namespace testing_support
