/*
 * Mounts a tmpfs over a folder, sized to the folder's files plus 1 MiB, copies those files into
 * it, and fills the rest with a file of zeros so that further writes fail with ENOSPC. makeRoom
 * deletes the filler and fill makes it again, optionally leaving some pages free. A failed mount
 * is kept in m_why instead of being thrown. The destructor detaches the mount only when the
 * constructor got as far as filling it.
 */
#include "support/FullFileSystem.h"

#include "support/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace testing_support {

const char* const FullFileSystem::kFiller = "vol";

namespace {

// Writes zeros into the file until the file system has no room left.
void fillUp(const std::string& path)
{
    // O_EXCL makes this fail when the filler already exists, so fill() called twice without
    // makeRoom() in between throws.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
    const std::vector<char> zeros(64 * 1024, 0);
    ssize_t written = 0;
    // Writes until write returns 0 or -1. ENOSPC is the expected end, and any other error is
    // thrown.
    while ((written = write(fd, zeros.data(), zeros.size())) > 0) {
    }
    const int error = errno;
    close(fd);
    if (written < 0 && error != ENOSPC)
        throw std::runtime_error("cannot fill " + path + ": " + std::strerror(error));
}

} // namespace

FullFileSystem::FullFileSystem(const std::string& folder) : m_folder(folder)
{
    // The folder's files, each with its content, to be written onto the new file system.
    const FolderFiles files = regularFiles(folder);
    std::uintmax_t bytes = 0;
    for (const auto& file : files)
        bytes += file.second.size();
    // For example, 3000 bytes of files give "size=1051576".
    const std::string options = "size=" + std::to_string(bytes + 1024 * 1024) + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        m_why = "no tmpfs on " + folder + ": " + std::strerror(errno);
        return;
    }
    // A constructor that throws gets no destructor, so the mount is detached here before the
    // exception goes on.
    try {
        writeNewFiles(folder, files, "the tmpfs");
        fillUp(folder + "/" + kFiller);
    } catch (...) {
        umount2(folder.c_str(), MNT_DETACH);
        throw;
    }
    m_made = true;
}

FullFileSystem::~FullFileSystem()
{
    if (m_made)
        umount2(m_folder.c_str(), MNT_DETACH);
}

void FullFileSystem::makeRoom()
{
    // fs::remove returns false without throwing when the filler is already gone.
    fs::remove(m_folder + "/" + kFiller);
}

void FullFileSystem::fill(std::uintmax_t room)
{
    const std::string filler = m_folder + "/" + kFiller;
    fillUp(filler);
    if (room == 0)
        return;
    constexpr std::uintmax_t kPage = 4096;
    // room is rounded up to whole 4096-byte pages, e.g. 5000 gives 8192, and the filler shrinks by
    // that much. When the filler is smaller than that, this throws and the filler keeps its full
    // size.
    const std::uintmax_t given = (room + kPage - 1) / kPage * kPage;
    const std::uintmax_t size = fs::file_size(filler);
    if (given > size)
        throw std::runtime_error("the file system has no " + std::to_string(given) + " bytes to leave");
    fs::resize_file(filler, size - given);
}

} // namespace testing_support
