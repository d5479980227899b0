/*
 * Makes paths unwritable even for root, and lets a child process run as the unprivileged user.
 * ReadOnlyMount bind-mounts a path onto itself and then remounts that bind read-only. Ext4Folder
 * formats an image file and loop-mounts it over a folder holding copies of its files. Setup
 * failures are recorded in m_why with m_made left false, except a failed copy of the files, which
 * is rethrown after the mount is removed.
 */
#include "support/ReadOnly.h"

#include "support/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

ReadOnlyMount::ReadOnlyMount(const std::string& path) : m_path(path)
{
    // Linux ignores MS_RDONLY on the first bind, so read-only takes a second remount of that bind.
    if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_why = "no bind mount of " + path + ": " + std::strerror(errno);
        return;
    }
    if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_why = "no read-only remount of " + path + ": " + std::strerror(errno);
        // The bind is undone so the path is not left covered by a writable mount.
        umount2(path.c_str(), MNT_DETACH);
        return;
    }
    m_made = true;
}

ReadOnlyMount::~ReadOnlyMount()
{
    if (m_made)
        umount2(m_path.c_str(), MNT_DETACH);
}

namespace {

// Runs a command of the system quietly; true when it ended with status 0.
bool runQuietly(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // system gives -1 when no shell could start, and WIFEXITED rules out a command killed by a
    // signal.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

Ext4Folder::Ext4Folder(const std::string& folder) : m_folder(folder), m_image(folder + ".ext4")
{
    // The image gets the files' bytes plus 16 MiB, so 3 MiB of files make a 19 MiB image.
    const FolderFiles files = regularFiles(folder);
    std::uintmax_t bytes = 0;
    for (const auto& file : files)
        bytes += file.second.size();
    std::error_code ec;
    {
        // With O_EXCL, an existing file of that name stops setup instead of being overwritten.
        const int fd = open(m_image.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes + (16u << 20))) == 0;
        if (fd >= 0)
            close(fd);
        if (!sized) {
            m_why = "no image file " + m_image + ": " + std::strerror(errno);
            return;
        }
    }
    if (!runQuietly("mkfs.ext4 -q -F '" + m_image + "'")) {
        m_why = "mkfs.ext4 cannot make a file system in " + m_image;
        std::filesystem::remove(m_image, ec);
        return;
    }
    if (const std::string why = mountImage(); !why.empty()) {
        m_why = why;
        std::filesystem::remove(m_image, ec);
        return;
    }
    try {
        // The copies are written after mounting, so they land in the image, not in the folder
        // hidden under it.
        writeNewFiles(folder, files, "the ext4 file system");
    } catch (...) {
        umount2(folder.c_str(), MNT_DETACH);
        std::filesystem::remove(m_image, ec);
        throw;
    }
    m_made = true;
}

Ext4Folder::~Ext4Folder()
{
    if (!m_made)
        return;
    umount2(m_folder.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove(m_image, ec);
}

std::string Ext4Folder::mountImage()
{
    if (!runQuietly("mount -o loop '" + m_image + "' '" + m_folder + "'"))
        return "no loop mount of an ext4 image on " + m_folder;
    return {};
}

void Ext4Folder::turnReadOnly()
{
    if (mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT, "abort") != 0)
        throw std::runtime_error("cannot turn " + m_folder + " read-only: " + std::strerror(errno));
}

void Ext4Folder::mountAgain()
{
    // This is not a detached unmount, so it fails while any process still holds a file there.
    if (umount2(m_folder.c_str(), 0) != 0)
        throw std::runtime_error("cannot unmount " + m_folder + ": " + std::strerror(errno));
    if (const std::string why = mountImage(); !why.empty()) {
        // With m_made false, the destructor then leaves the folder and the image alone.
        m_made = false;
        throw std::runtime_error(why);
    }
}

bool dropPrivileges()
{
    // Groups are changed before setuid, because after dropping the user the process may no longer
    // change them. getuid confirms the drop took effect.
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedGroup) == 0 && setuid(kUnprivilegedUser) == 0 &&
           getuid() == kUnprivilegedUser;
}

std::string whyPrivilegesCannotBeDropped()
{
    const pid_t child = fork();
    if (child < 0)
        return std::string("no child process: ") + std::strerror(errno);
    if (child == 0)
        _exit(dropPrivileges() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    return "a child process cannot drop to uid " + std::to_string(kUnprivilegedUser);
}

void giveToUnprivileged(const std::string& path, mode_t mode)
{
    if (chown(path.c_str(), kUnprivilegedUser, kUnprivilegedGroup) != 0 || chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot hand " + path + " over: " + std::strerror(errno));
}

} // namespace testing_support
