#include "support/Fixtures.h"

#include "platform/Database.h"
#include "platform/Errors.h"

#include <fstream>
#include <map>
#include <sstream>

namespace testing_support {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw platform::Error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string installedSql(const std::string& name)
{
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

void makeProfileDatabase(const std::string& path) { platform::runScript(path, installedSql("default.sql")); }

ProfileFixture::ProfileFixture(bool withProfile)
{
    installDatabases(services.dataDir.path());
    connection = std::make_unique<TdmDatabaseConnection>();
    dmDatabaseConnection = connection.get();
    connection->OpenProfileDB();
    if (withProfile) {
        makeProfileDatabase(dataPath("Test2021.sqlite3"));
        const int id = connection->AddProfile("Test2021.sqlite3", "Test", 2021, "red");
        connection->SetProfile(connection->GetProfileById(id));
    }
}

ProfileFixture::~ProfileFixture()
{
    connection.reset();
    dmDatabaseConnection = nullptr;
}

std::string ProfileFixture::dataPath(const std::string& name) const { return services.dataDir.file(name); }

void ProfileFixture::exec(const std::string& sql)
{
    connection->DbCon.open();
    connection->DbCon.execute(sql);
}

} // namespace testing_support
