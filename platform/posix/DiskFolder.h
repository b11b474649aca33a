#pragma once

// One folder of the host's file system read whole (POSIX hosts).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/FolderReadAhead.h"
#include "platform/posix/GrowingArray.h"

namespace folvex {

// A folder's entries, sorted in the host's name order. The folder stays
// open (fd) so that its subfolders can be opened below it, when it lies
// less deep than KeptOpenDepth(), and at every kReopenSpan-th depth; any
// other is opened again when
// needed, by the names from the nearest folder above it that is open, as
// fts does: a walk reaches its depth limit with a few hundred descriptors.
// Never changed once read, so the thread that read it and the walk may
// share it.
struct DiskFolder final : ReadAheadFolder {
    // An entry's size and modification time (seconds since 1970-01-01 UTC),
    // kind and permissions (st_mode), owner, inode and device; known is
    // false when the host could not tell.
    struct Status {
        std::uint64_t size = 0;
        std::int64_t mtime = 0;
        std::int64_t ctime = 0;
        std::uint64_t inode = 0;
        std::uint64_t device = 0;
        std::uint32_t mode = 0;
        std::uint32_t uid = 0;
        std::uint32_t gid = 0;
        bool known = false;
        int error = 0;  // when not known: the errno value of the query
    };
    // Eight bytes, as a folder of a million entries holds a million. The
    // names lie in `names` in the order the host's directory gave them, so
    // the offsets tell that order too. A name is shorter than 64 KiB: the
    // record getdents64 gives it in has a 16-bit length.
    struct Entry {
        std::uint32_t offset;  // into names, where the name ends with a NUL
        std::uint16_t length;
        bool isDirectory;
        bool isLink;
    };

    DiskFolder() = default;
    ~DiskFolder() override;

    // The folder it was opened below, null for the listed folder.
    const DiskFolder* Parent() const { return static_cast<const DiskFolder*>(parent.get()); }

    std::size_t Count() const override { return entries.size(); }
    std::string_view Name(std::size_t i) const {
        return {names.data() + entries[i].offset, entries[i].length};
    }
    const char* CName(std::size_t i) const { return names.data() + entries[i].offset; }
    std::size_t Bytes() const override {
        return names.capacity() + entries.capacity() * sizeof(Entry) +
               statuses.capacity() * sizeof(Status) + WalkBytes();
    }

    // -1 once the entries are read when the folder was not kept open.
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    GrowingArray<char> names;
    GrowingArray<Entry> entries;
    // Each entry's status, in the entries' order, when the read was asked
    // for them; else empty.
    std::vector<Status> statuses;
};

// Every how many levels a folder is kept open whatever the budget: what is
// opened again is found from at most this many levels above.
inline constexpr int kReopenSpan = 64;

// The depth down to which read folders are held open (those at every
// kReopenSpan-th depth are, too): a quarter of the process's descriptor
// limit, or what a test set (0 sets it back).
int KeptOpenDepth();
void SetKeptOpenDepth(int depth);

// Opens `folder` again (its descriptor is the caller's to close): from the
// nearest folder above it that is open, by the names on the way, and only
// when it is still the folder that was read (same device and inode); -1
// with errno set (ENOENT when it was replaced) when it cannot be.
int ReopenDiskFolder(const DiskFolder& folder);

// The status of entry `i` of `folder`, as ReadDiskStatus tells it, whether
// the folder is held open or not.
DiskFolder::Status ReadEntryStatus(const DiskFolder& folder, std::size_t i);

// Sorts a folder's entries in the host's name order (NameOrderLess); one
// of at least `inBucketsFrom` entries in buckets on several threads, with
// little memory besides the entries' own.
inline constexpr std::size_t kSortInBucketsFrom = std::size_t{1} << 15;
void SortByName(DiskFolder& folder, std::size_t inBucketsFrom = kSortInBucketsFrom);

// Fills a folder's walkOrder and walkRank, right after it is read; called
// on whichever thread read the folder.
using DiskFolderOrder = std::function<void(DiskFolder& folder)>;

// The walk's work on a folder right after its order (FolderSource::
// SetFolderWork): fills its piece, on whichever thread read it.
using DiskFolderWork = std::function<void(DiskFolder& folder)>;

// What a folder read does beside reading the names.
struct DiskReadOptions {
    // Only folders on device onlyDevice - 1 are read; 0 reads every device.
    std::uint64_t onlyDevice = 0;
    bool statuses = false;  // read each entry's status with the folder
    // The walk's order of the entries, when it is not the name order.
    std::shared_ptr<const DiskFolderOrder> order;
    std::shared_ptr<const DiskFolderWork> work;
    // KeptOpenDepth() as asked once for the walk (a query of the process's
    // limits per folder costs more than a small folder's read); 0 asks it
    // for each folder.
    int keptOpenDepth = 0;
};

// What reading a folder gave: the folder; or nothing with error 0 when it
// is not to be listed (it closes a loop, or lies on another device than
// onlyDevice - 1); or nothing with the errno value of the failed call.
struct DiskFolderRead {
    std::shared_ptr<const DiskFolder> folder;
    int error = 0;
};

// Opens and reads the listed folder `path`.
DiskFolderRead ReadDiskFolder(const char* path, const DiskReadOptions& options = {});

// Opens and reads the folder of entry `index` of `parent`. Safe to call
// from several threads at once.
DiskFolderRead ReadDiskFolder(const std::shared_ptr<const DiskFolder>& parent, std::size_t index,
                              const DiskReadOptions& options);

// The status of `name` in the folder open as dirFd (or of a path, with
// AT_FDCWD), through a link when followLink; known false when the host
// cannot tell.
DiskFolder::Status ReadDiskStatus(int dirFd, const char* name, bool followLink);

// Opens a folder for listing; -1 with errno on failure. When the process has
// run out of descriptors, raises its soft limit once and tries again.
int OpenFolder(int dirFd, const char* name, bool followLink = true);

}  // namespace folvex
