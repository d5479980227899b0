#include "support/ReadOnly.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

ReadOnlyMount::ReadOnlyMount(const std::string& path) : m_path(path)
{
    if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_why = "no bind mount of " + path + ": " + std::strerror(errno);
        return;
    }
    if (mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_why = "no read-only remount of " + path + ": " + std::strerror(errno);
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

bool dropPrivileges()
{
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
