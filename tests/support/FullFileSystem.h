#pragma once
// A folder whose file system is full, as a user's Data folder on a full disk: while the object lives a
// tmpfs of its own is mounted on the folder, holding copies of the folder's files and one file that takes
// up the rest of its room ("vol"). A file can still be made, but nothing can be written into one. The
// folder's own files lie unchanged under the mount and are back when it goes. Where the system allows no
// mounting, made() is false and why() says so; the test then skips.
#include <cstdint>
#include <string>

namespace testing_support {

class FullFileSystem {
public:
    // The name of the file that fills the room.
    static const char* const kFiller;

    explicit FullFileSystem(const std::string& folder);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool made() const { return m_made; }
    const std::string& why() const { return m_why; }

    // Gives the file system room again: the filler goes.
    void makeRoom();
    // Takes up the room again (after makeRoom), all of it or all but room bytes (rounded up to whole pages).
    void fill(std::uintmax_t room = 0);

private:
    std::string m_folder;
    bool m_made = false;
    std::string m_why;
};

} // namespace testing_support
