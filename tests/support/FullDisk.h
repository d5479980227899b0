#pragma once
// A full disk for SQLite's files in one folder: while a FullDisk lives, the files of that folder can
// grow by only so many bytes in all; a write beyond that fails as SQLite fails on a full disk
// ("database or disk is full"). Connections opened while it lives go through it (it is SQLite's default
// file layer then); close them before it ends. One at a time.
#include <cstdint>
#include <string>

namespace testing_support {

class FullDisk {
public:
    // room: the bytes by which the files of folder may still grow, together.
    FullDisk(const std::string& folder, std::int64_t room);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // The disk fills up or gets room again: from now on the files may grow by room bytes.
    void setRoom(std::int64_t room);
};

} // namespace testing_support
