// Makes an installed database beside the executable from an SQL script:
//   makedb [--keep-existing] <database> <script.sql>
// The database is built under a temporary name and then moved into place, so a failing script never
// leaves a half-made file and never touches the one that is there. With --keep-existing an existing
// database is left alone: that is how the profiles database is installed, since it holds the user's
// profiles. Without it an existing file is replaced (the template of new profile databases).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

bool build(const std::string& path, const std::string& sql, const char* script)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "makedb: cannot create %s: %s\n", path.c_str(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    char* err = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "makedb: %s: %s\n", script, err ? err : "error");
    sqlite3_free(err);
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const bool keepExisting = argc == 4 && std::strcmp(argv[1], "--keep-existing") == 0;
    if (argc != 3 && !keepExisting) {
        std::fprintf(stderr, "usage: makedb [--keep-existing] <database> <script.sql>\n");
        return 2;
    }
    const std::string target = argv[argc - 2];
    const char* script = argv[argc - 1];
    std::error_code ec;
    if (keepExisting && std::filesystem::exists(target, ec))
        return 0;
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "makedb: cannot read %s\n", script);
        return 1;
    }
    std::stringstream sql;
    sql << in.rdbuf();
    const std::string temp = target + ".new-" + std::to_string(getpid());
    std::filesystem::remove(temp, ec);
    if (!build(temp, sql.str(), script)) {
        std::filesystem::remove(temp, ec);
        return 1;
    }
    if (keepExisting) {
        // Another process may have made the file meanwhile: link() never replaces an existing name.
        const bool linked = link(temp.c_str(), target.c_str()) == 0;
        std::filesystem::remove(temp, ec);
        if (!linked && errno != EEXIST) {
            std::fprintf(stderr, "makedb: cannot install %s: %s\n", target.c_str(), std::strerror(errno));
            return 1;
        }
        return 0;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::fprintf(stderr, "makedb: cannot install %s: %s\n", target.c_str(), ec.message().c_str());
        std::filesystem::remove(temp, ec);
        return 1;
    }
    return 0;
}
