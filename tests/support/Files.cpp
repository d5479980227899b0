/*
 * File helpers for tests. They read a file whole, copy a folder's regular files into another
 * folder without overwriting anything, and give a temporary folder whose life is its scope.
 */
#include "support/Files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

FolderFiles regularFiles(const std::string& folder)
{
    FolderFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.emplace_back(entry.path().filename().string(), readFile(entry.path().string()));
    return files;
}

void writeNewFiles(const std::string& folder, const FolderFiles& files, const std::string& onto)
{
    for (const auto& [name, content] : files) {
        const std::string path = folder + "/" + name;
        // O_EXCL makes the open fail when the file already exists, so an existing file is never
        // overwritten.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool whole =
            fd >= 0 && write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        // Saved before close, which may change errno.
        const int error = errno;
        if (fd >= 0)
            close(fd);
        if (!whole)
            throw std::runtime_error("cannot copy " + name + " onto " + onto + ": " + std::strerror(error));
    }
}

TempDir::TempDir()
{
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // The process id and a counter shared by all instances keep names apart between test
        // programs and between folders within one program.
        auto candidate = base / ("fieldtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        // Fails for a name that is already taken, so the loop tries the next number.
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate.string();
            break;
        }
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Takes an error_code so the destructor never throws.
    std::filesystem::remove_all(m_path, ec);
}

} // namespace testing_support
