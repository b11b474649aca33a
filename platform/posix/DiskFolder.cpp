#include "platform/posix/DiskFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/NameOrder.h"
#include "platform/Parallel.h"
#include "platform/posix/PosixFileCalls.h"

namespace folvex {

namespace {

// Sorts the entries in the host's name order on keys made once per entry:
// the name's first eight bytes, letters folded, as one number. Most names
// differ there, so most comparisons are one of integers; names whose keys
// are equal are compared whole. Then the names are laid out in that order:
// everything after reads them front to back, which in a folder of a
// million names is the difference between a cache miss per name and none.
// std::sort, in a large folder on several threads: each sorts a part, and
// the parts are merged in pairs, the pairs of each round at once.
template <class Item, class Less>
void SortInParts(std::vector<Item>& items, const Less& less) {
    constexpr std::size_t kInPartsFrom = std::size_t{1} << 16;
    const std::size_t parts = items.size() < kInPartsFrom ? 1 : ParallelParts();
    if (parts < 2) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<std::size_t> bounds(parts + 1);
    for (std::size_t k = 0; k <= parts; ++k) bounds[k] = items.size() * k / parts;
    const auto at = [&items, &bounds](std::size_t k) {
        return items.begin() + static_cast<std::ptrdiff_t>(bounds[std::min(k, bounds.size() - 1)]);
    };
    RunInParallel(parts, [&](std::size_t k) { std::sort(at(k), at(k + 1), less); });
    for (std::size_t width = 1; width < parts; width *= 2) {
        const std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
        RunInParallel(pairs, [&](std::size_t j) {
            const std::size_t first = 2 * width * j;
            if (first + width < parts) std::inplace_merge(at(first), at(first + width), at(first + 2 * width), less);
        });
    }
}

void SortByName(DiskFolder& folder) {
    struct Keyed {
        std::uint64_t key;
        DiskFolder::Entry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(folder.entries.size());
    for (const DiskFolder::Entry& entry : folder.entries)
        keyed.push_back({FoldedNameKey({folder.names.data() + entry.offset, entry.length}), entry});
    const char* const names = folder.names.data();
    SortInParts(keyed, [names](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return NameOrderLess({names + a.entry.offset, a.entry.length},
                             {names + b.entry.offset, b.entry.length});
    });
    // A small folder's names are in the cache however they lie.
    constexpr std::size_t kLaidOutFrom = 512;
    if (keyed.size() < kLaidOutFrom) {
        for (std::size_t i = 0; i < keyed.size(); ++i) folder.entries[i] = keyed[i].entry;
        return;
    }
    std::vector<char> sorted(folder.names.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        DiskFolder::Entry entry = keyed[i].entry;
        std::memcpy(sorted.data() + at, names + entry.offset, entry.length + 1);
        entry.offset = static_cast<std::uint32_t>(at);
        at += entry.length + 1;
        folder.entries[i] = entry;
    }
    folder.names.swap(sorted);
}

// Deep trees keep one descriptor open per level; the default soft limit of
// 1024 would end the walk long before its depth limit of 4096.
bool RaiseOpenFileLimit() {
    static std::atomic<bool> tried{false};
    if (tried.exchange(true)) return false;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return false;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// The depth a test set (0: none).
std::atomic<int> g_depthSet{0};

// Whether a folder just read at `depth` keeps its descriptor. By depth
// alone, so a walk holds the same folders open whichever thread read them:
// with read-ahead it runs out of descriptors where it would without.
// `keptOpen` is KeptOpenDepth() as the walk asked it, or 0 to ask now.
bool KeepOpen(int depth, int keptOpen) {
    return depth % kReopenSpan == 0 || depth < (keptOpen > 0 ? keptOpen : KeptOpenDepth());
}

// Closes a descriptor of this file's own, keeping errno.
void CloseKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

void Add(DiskFolder& folder, const char* name, unsigned char type) {
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
    bool isDirectory = type == DT_DIR;
    bool isLink = type == DT_LNK;
    // The status only where the type does not tell: zeroing one for every
    // entry costs more than the rest of its record.
    if (type == DT_UNKNOWN || isLink) {
        struct stat st {};
        if (type == DT_UNKNOWN && ::fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            isLink = S_ISLNK(st.st_mode);
            isDirectory = S_ISDIR(st.st_mode);
        }
        if (isLink) isDirectory = ::fstatat(folder.fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    const std::size_t length = std::strlen(name);
    folder.entries.push_back({static_cast<std::uint32_t>(folder.names.size()),
                              static_cast<std::uint32_t>(length), isDirectory, isLink,
                              static_cast<std::uint32_t>(folder.entries.size())});
    folder.names.insert(folder.names.end(), name, name + length + 1);
}

// 0 when every entry has been read, else the errno value of the failure.
int ReadEntries(DiskFolder& folder) {
    alignas(8) static thread_local char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::getdents64(folder.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A folder removed while it is read ends where it ends. The buffer
        // holds any entry, so EINVAL is what /proc gives for a folder of a
        // process that has ended since the folder was opened (its "net"),
        // ESRCH what some of its other folders give then.
        if (got < 0) return errno == ENOENT || errno == EINVAL || errno == ESRCH ? 0 : errno;
        if (got == 0) return 0;
        // Room for what this buffer holds, at once (a record is its name
        // and about twenty bytes), growing by half at least, so that a
        // large folder is not copied for every buffer.
        const auto bytes = static_cast<std::size_t>(got);
        const auto makeRoom = [](auto& vector, std::size_t more) {
            if (vector.capacity() - vector.size() >= more) return;
            vector.reserve(std::max(vector.size() + more, vector.capacity() + vector.capacity() / 2));
        };
        makeRoom(folder.names, bytes);
        makeRoom(folder.entries, bytes / 24 + 1);
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += d->d_reclen;
            Add(folder, d->d_name, d->d_type);
        }
    }
}

}  // namespace

DiskFolder::~DiskFolder() {
    if (fd >= 0) ::close(fd);
}

int KeptOpenDepth() {
    if (const int set = g_depthSet.load(); set != 0) return set;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 64;
    if (limit.rlim_cur == RLIM_INFINITY) return 4096;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 4, 4096));
}

void SetKeptOpenDepth(int depth) { g_depthSet.store(depth); }

int OpenFolder(int dirFd, const char* name, bool followLink) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
    for (;;) {
        const int fd = ::openat(dirFd, name, flags);
        if (fd >= 0) return fd;
        if (errno == EINTR) continue;
        if ((errno == EMFILE || errno == ENFILE) && RaiseOpenFileLimit()) continue;
        return -1;
    }
}

int ReopenDiskFolder(const DiskFolder& folder) {
    // The folders from `folder` up to the first that is open, that one left
    // out; the path from it down, from the names in the folders above each.
    std::vector<const DiskFolder*> closed;
    const DiskFolder* open = &folder;
    while (open->fd < 0) {
        closed.push_back(open);
        open = open->Parent();
        if (open == nullptr) {
            errno = ENOENT;  // a listed folder is always kept open
            return -1;
        }
    }
    std::string path;
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->Parent()->Name((*it)->index);
    }
    const bool followLast = folder.Parent()->entries[folder.index].isLink;
    int fd = -1;
    if (path.size() < PATH_MAX) {
        fd = OpenFolder(open->fd, path.c_str(), followLast);
    } else {
        // Too long for one call: one level at a time.
        int at = open->fd;
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            const DiskFolder& below = **it;
            const std::string name(below.Parent()->Name(below.index));
            fd = OpenFolder(at, name.c_str(), below.Parent()->entries[below.index].isLink);
            if (at != open->fd) CloseKeepingErrno(at);
            if (fd < 0) return -1;
            at = fd;
        }
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        CloseKeepingErrno(fd);
        return -1;
    }
    if (st.st_dev != folder.dev || st.st_ino != folder.ino) {
        ::close(fd);
        errno = ENOENT;  // another folder has its place now: this one is gone
        return -1;
    }
    return fd;
}

DiskFolder::Status ReadEntryStatus(const DiskFolder& folder, std::size_t i) {
    if (folder.fd >= 0) return ReadDiskStatus(folder.fd, folder.CName(i), false);
    const int fd = ReopenDiskFolder(folder);
    if (fd < 0) {
        DiskFolder::Status unknown;
        unknown.error = errno;
        return unknown;
    }
    const DiskFolder::Status status = ReadDiskStatus(fd, folder.CName(i), false);
    CloseKeepingErrno(fd);
    return status;
}

namespace {

DiskFolderRead Read(int dirFd, const char* name, bool followLink,
                    const std::shared_ptr<const DiskFolder>& parent, std::size_t index,
                    const DiskReadOptions& options) {
    // The record first: a descriptor is only ever held by one, which
    // closes it also when a later allocation fails.
    auto folder = std::make_shared<DiskFolder>();
    const int fd = OpenFolder(dirFd, name, followLink);
    if (fd < 0) return {nullptr, errno};
    folder->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {nullptr, errno};
    folder->dev = st.st_dev;
    folder->ino = st.st_ino;
    if (options.onlyDevice != 0 &&
        static_cast<std::uint64_t>(folder->dev) + 1 != options.onlyDevice)
        return {};
    for (const DiskFolder* up = parent.get(); up != nullptr; up = up->Parent()) {
        if (up->dev == folder->dev && up->ino == folder->ino) return {};
    }
    if (parent) {
        folder->parent = parent;
        folder->index = static_cast<std::uint32_t>(index);
        folder->depth = parent->depth + 1;
    }
    if (const int error = ReadEntries(*folder)) return {nullptr, error};
    SortByName(*folder);
    if (options.statuses) {
        // Here rather than when each line is written: on the read-ahead's
        // threads these calls run beside the walk.
        folder->statuses.reserve(folder->entries.size());
        for (std::size_t i = 0; i < folder->entries.size(); ++i)
            folder->statuses.push_back(ReadDiskStatus(fd, folder->CName(i), false));
    }
    if (options.order) (*options.order)(*folder);
    if (options.work) (*options.work)(*folder);
    // What is below is opened from here while the folder is held open;
    // otherwise it is opened again for that.
    if (!KeepOpen(folder->depth, options.keptOpenDepth)) {
        ::close(folder->fd);
        folder->fd = -1;
    }
    return {std::move(folder), 0};
}

}  // namespace

DiskFolderRead ReadDiskFolder(const char* path, const DiskReadOptions& options) {
    return Read(AT_FDCWD, path, true, nullptr, 0, options);
}

DiskFolderRead ReadDiskFolder(const std::shared_ptr<const DiskFolder>& parent, std::size_t index,
                              const DiskReadOptions& options) {
    const std::string name(parent->Name(index));
    const bool followLink = parent->entries[index].isLink;
    if (parent->fd >= 0) return Read(parent->fd, name.c_str(), followLink, parent, index, options);
    const int parentFd = ReopenDiskFolder(*parent);
    if (parentFd < 0) return {nullptr, errno};
    DiskFolderRead read = Read(parentFd, name.c_str(), followLink, parent, index, options);
    CloseKeepingErrno(parentFd);
    return read;
}

// One statx: only size, the two times, kind, permissions, owner and inode
// are asked for (the device comes with every answer), and a network file
// system need not fetch fresh values for them.
DiskFolder::Status ReadDiskStatus(int dirFd, const char* name, bool followLink) {
    struct statx st {};
    const int flags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | (followLink ? 0 : AT_SYMLINK_NOFOLLOW);
    constexpr unsigned kAsked = STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_TYPE | STATX_MODE |
                                STATX_UID | STATX_GID | STATX_INO;
    if (ListFileCalls().statx(dirFd, name, flags, kAsked, &st) != 0) {
        DiskFolder::Status unknown;
        unknown.error = errno;
        return unknown;
    }
    DiskFolder::Status status;
    status.size = st.stx_size;
    status.mtime = st.stx_mtime.tv_sec;
    status.ctime = st.stx_ctime.tv_sec;
    status.inode = st.stx_ino;
    status.device = static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor));
    status.mode = st.stx_mode;
    status.uid = st.stx_uid;
    status.gid = st.stx_gid;
    status.known = true;
    return status;
}

}  // namespace folvex
