#pragma once
// Files and folders that cannot be written, for tests that run as root (for whom file modes alone do
// not stop a write): a read-only bind mount, or a process that runs as an unprivileged user.
#include <string>
#include <sys/types.h>

namespace testing_support {

// The path (a file or a folder) mounted read-only onto itself while the object lives: no process of the
// system can write it, root included. Where the system allows no mounting, made() is false and why()
// says so; the test then skips.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const std::string& path);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool made() const { return m_made; }
    const std::string& why() const { return m_why; }

private:
    std::string m_path;
    bool m_made = false;
    std::string m_why;
};

// The user and group that a process drops to, so that file modes apply to it ("nobody").
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// Drops the calling process to that user and group; false when that is not allowed. For a child
// process, just before it runs its program.
bool dropPrivileges();

// Why a child process cannot drop to that user, tried in a child of its own; empty when it can.
std::string whyPrivilegesCannotBeDropped();

// Hands the file or folder to that user, with the given mode.
void giveToUnprivileged(const std::string& path, mode_t mode);

} // namespace testing_support
