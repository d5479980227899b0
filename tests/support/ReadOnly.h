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

// A folder on an ext4 file system of its own while the object lives: an image file beside the folder, made
// by mkfs.ext4 and mounted through a loop device on the folder with copies of the folder's files. Its
// turnReadOnly() makes the file system read-only under the files that processes hold open, as ext4 makes
// itself after an error (its "abort": every write fails, reading goes on); a plain read-only remount is
// refused while any file is open for writing. mountAgain() mounts the image anew, writable, with what was
// written before the turn; no process may hold a file of it then. The folder's own files lie unchanged
// under the mount and are back when it goes. Where mkfs.ext4 or the mounts are missing, made() is false
// and why() says so; the test then skips.
class Ext4Folder {
public:
    explicit Ext4Folder(const std::string& folder);
    ~Ext4Folder();
    Ext4Folder(const Ext4Folder&) = delete;
    Ext4Folder& operator=(const Ext4Folder&) = delete;

    bool made() const { return m_made; }
    const std::string& why() const { return m_why; }

    void turnReadOnly();
    void mountAgain();

private:
    // Mounts the image on the folder; the reason when it cannot.
    std::string mountImage();

    std::string m_folder;
    std::string m_image;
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
