/*
 * Wraps SQLite's default file layer in one that counts how far the files under one folder grow and
 * refuses any write past a byte budget with SQLITE_FULL. The constructor copies the default VFS,
 * gives it limitedOpen and a larger per-file size, and registers the copy as the new default.
 * limitedOpen puts a LimitedFile header in front of the base layer's file in the same buffer and
 * points the file at kMethods, which forwards every call to the base file except writes, which
 * limitedWrite checks first. All state lives in the one global disk, which the destructor frees
 * after putting the base VFS back as default.
 */
#include "support/FullDisk.h"

#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string_view>

namespace testing_support {

namespace {

// State shared through the global pointer by limitedOpen and limitedWrite: room is the growth
// still allowed in bytes, base the VFS that was default before, vfs the registered copy.
struct Disk {
    std::string folder; // with a trailing "/"
    sqlite3_int64 room = 0;
    sqlite3_vfs* base = nullptr;
    sqlite3_vfs vfs{};
};
// Set only once the Disk is complete and reset to null in the destructor; a non-null value is what
// makes a second FullDisk throw.
Disk* disk = nullptr;

// A file of the full disk: the base layer's file lies behind this header.
struct LimitedFile {
    // Must stay the first member: SQLite hands over the whole buffer as a sqlite3_file*, and the
    // casts to LimitedFile rely on it starting there.
    sqlite3_file file;
    sqlite3_file* real;
    bool inFolder;
};
// The header rounded up to a multiple of 8 so the base file after it stays 8-byte aligned; for
// example a 20-byte header takes 24.
constexpr int kHeaderSize = static_cast<int>((sizeof(LimitedFile) + 7) & ~std::size_t(7));

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<LimitedFile*>(f)->real;
}

// Only files under the folder are counted. Growth is how far the write reaches past the current
// end: with a size of 4096, offset 4096 and amount 1024 it is 1024. A write inside the file has
// growth of zero or less, so it costs nothing and always goes through.
int limitedWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    auto* file = reinterpret_cast<LimitedFile*>(f);
    if (file->inFolder) {
        sqlite3_int64 size = 0;
        if (const int rc = file->real->pMethods->xFileSize(file->real, &size); rc != SQLITE_OK)
            return rc;
        const sqlite3_int64 growth = offset + amount - size;
        // The write is refused before anything is written, so with room 0 every growing write
        // fails while overwrites still succeed. The room is taken before the base write runs.
        if (growth > disk->room)
            return SQLITE_FULL;
        if (growth > 0)
            disk->room -= growth;
    }
    return file->real->pMethods->xWrite(file->real, data, amount, offset);
}

// Everything but a write goes to the base layer's file as it is.
const sqlite3_io_methods kMethods = {
    3,
    [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
    [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return real(f)->pMethods->xRead(real(f), data, amount, offset);
    },
    limitedWrite,
    [](sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); },
    [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
    [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
    [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int page, int pageSize, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), page, pageSize, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    },
    [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return real(f)->pMethods->xFetch(real(f), offset, amount, out);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), offset, p);
    },
};

// pMethods starts as null and becomes kMethods only once the base layer has set its own methods,
// so a failed base open leaves the wrapper without methods.
int limitedOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<LimitedFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kHeaderSize);
    // A plain prefix test on the name as SQLite passes it. The trailing "/" on folder keeps a
    // sibling such as "folder2" from matching. Files with no name are never counted.
    file->inFolder = name && std::string_view(name).starts_with(disk->folder);
    f->pMethods = nullptr;
    const int rc = disk->base->xOpen(disk->base, name, file->real, flags, outFlags);
    if (file->real->pMethods) {
        // kMethods is version 3 and forwards the shared-memory and fetch calls, so a base file
        // with older methods is closed and the open refused.
        if (file->real->pMethods->iVersion < kMethods.iVersion) {
            file->real->pMethods->xClose(file->real);
            return SQLITE_CANTOPEN;
        }
        f->pMethods = &kMethods;
    }
    return rc;
}

} // namespace

FullDisk::FullDisk(const std::string& folder, std::int64_t room)
{
    if (disk)
        throw std::logic_error("one full disk at a time");
    auto* d = new Disk;
    // weakly_canonical gives an absolute, normalised path even when the folder does not exist yet.
    d->folder = std::filesystem::weakly_canonical(folder).string() + "/";
    d->room = room;
    d->base = sqlite3_vfs_find(nullptr);
    d->vfs = *d->base;
    // Each open file needs space for the header plus the base layer's own file.
    d->vfs.szOsFile = kHeaderSize + d->base->szOsFile;
    d->vfs.zName = "fulldisk";
    d->vfs.pNext = nullptr;
    d->vfs.xOpen = limitedOpen;
    disk = d;
    // Registered as default (second argument 1), so only connections opened from now on go through
    // it.
    sqlite3_vfs_register(&disk->vfs, 1);
}

// Replaces the budget instead of adding to it; growth already written is not counted again.
void FullDisk::setRoom(std::int64_t room)
{
    disk->room = room;
}

FullDisk::~FullDisk()
{
    // The base VFS becomes default again before the copy is unregistered, so SQLite always has a
    // default file layer.
    sqlite3_vfs_register(disk->base, 1);
    sqlite3_vfs_unregister(&disk->vfs);
    delete disk;
    disk = nullptr;
}

} // namespace testing_support
