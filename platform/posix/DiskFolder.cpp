#include "platform/posix/DiskFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <array>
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

// An entry with what its order is decided by first: eight bytes of its
// name, letters folded, as one number (FoldedNameKey), from a depth that
// the entries it is sorted with all share before it. Most names differ
// there, so most comparisons are one of integers; entries whose keys are
// equal are compared whole.
struct Keyed {
    std::uint64_t key;
    DiskFolder::Entry entry;
};

std::string_view NameOf(const char* names, const DiskFolder::Entry& entry) {
    return {names + entry.offset, entry.length};
}

// Sorts entries[0 .. count) whose names all share their first `depth`
// folded bytes, through `keyed` (a scratch buffer kept for the next call).
void SortKeyed(const char* names, DiskFolder::Entry* entries, std::size_t count, std::size_t depth,
               std::vector<Keyed>& keyed) {
    keyed.clear();
    keyed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = NameOf(names, entries[i]);
        keyed.push_back({FoldedNameKey(name.substr(std::min(depth, name.size()))), entries[i]});
    }
    std::sort(keyed.begin(), keyed.end(), [names](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return NameOrderLess(NameOf(names, a.entry), NameOf(names, b.entry));
    });
    for (std::size_t i = 0; i < count; ++i) entries[i] = keyed[i].entry;
}

// How many folded bytes two names share at their start.
std::size_t FoldedCommonPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && FoldedNameKey(a.substr(i, 1)) == FoldedNameKey(b.substr(i, 1))) ++i;
    return i;
}

// A large folder in name order on several threads, with a byte per entry
// besides its own records: 255 names of a sample of its entries split it
// into 256 buckets; each part of the entries is told its buckets on a
// thread of its own, the entries are moved into their buckets in place, and
// the buckets are sorted on the threads, each on the keys of the bytes
// after those all its names share (the ones its two bounds share).
void SortInBuckets(DiskFolder& folder) {
    constexpr std::size_t kBuckets = 256;
    constexpr std::size_t kSamplesPerBucket = 8;
    const std::size_t count = folder.entries.size();
    const char* const names = folder.names.data();
    DiskFolder::Entry* const entries = folder.entries.data();
    const auto nameAt = [names, entries](std::size_t i) { return NameOf(names, entries[i]); };

    std::vector<DiskFolder::Entry> samples;
    const std::size_t step = std::max<std::size_t>(1, count / (kBuckets * kSamplesPerBucket));
    for (std::size_t i = step / 2; i < count; i += step) samples.push_back(entries[i]);
    std::sort(samples.begin(), samples.end(),
              [names](const DiskFolder::Entry& a, const DiskFolder::Entry& b) {
                  return NameOrderLess(NameOf(names, a), NameOf(names, b));
              });
    struct Splitter {
        std::uint64_t key;
        std::string_view name;
    };
    std::array<Splitter, kBuckets - 1> splitters;
    for (std::size_t j = 0; j + 1 < kBuckets; ++j) {
        const std::string_view name = NameOf(names, samples[(j + 1) * samples.size() / kBuckets]);
        splitters[j] = {FoldedNameKey(name), name};
    }
    // The bucket of a name: how many splitters are not after it.
    const auto bucketOf = [&splitters](std::string_view name) {
        const std::uint64_t key = FoldedNameKey(name);
        std::size_t bucket = 0;
        for (std::size_t half = kBuckets / 2; half > 0; half /= 2) {
            const Splitter& s = splitters[bucket + half - 1];
            if (s.key < key || (s.key == key && !NameOrderLess(name, s.name))) bucket += half;
        }
        return static_cast<std::uint8_t>(bucket);
    };

    const std::size_t parts = ParallelParts();
    const auto partBegin = [count, parts](std::size_t p) { return count * p / parts; };
    auto buckets = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    std::vector<std::array<std::size_t, kBuckets>> counts(parts);
    RunInParallel(parts, [&](std::size_t p) {
        std::array<std::size_t, kBuckets>& counted = counts[p];
        counted.fill(0);
        const std::size_t end = partBegin(p + 1);
        for (std::size_t i = partBegin(p); i < end; ++i) {
            // The names lie in read order, not in this one: ask for the
            // next ones' lines early.
            constexpr std::size_t kAhead = 16;
            if (i + kAhead < end) __builtin_prefetch(names + entries[i + kAhead].offset);
            buckets[i] = bucketOf(nameAt(i));
            ++counted[buckets[i]];
        }
    });
    std::array<std::size_t, kBuckets + 1> bounds{};
    for (std::size_t b = 0; b < kBuckets; ++b) {
        bounds[b + 1] = bounds[b];
        for (const auto& counted : counts) bounds[b + 1] += counted[b];
    }
    // Each entry to its bucket, swapping along the cycles of the moves.
    std::array<std::size_t, kBuckets> next;
    std::copy(bounds.begin(), bounds.end() - 1, next.begin());
    for (std::size_t b = 0; b < kBuckets; ++b) {
        while (next[b] < bounds[b + 1]) {
            DiskFolder::Entry entry = entries[next[b]];
            std::uint8_t bucket = buckets[next[b]];
            while (bucket != b) {
                const std::size_t to = next[bucket]++;
                std::swap(entry, entries[to]);
                std::swap(bucket, buckets[to]);
            }
            entries[next[b]++] = entry;
        }
    }
    buckets.reset();

    std::atomic<std::size_t> nextBucket{0};
    std::atomic<bool> failed{false};
    RunInParallel(parts, [&](std::size_t) {
        try {
            std::vector<Keyed> keyed;
            for (std::size_t b = nextBucket++; b < kBuckets; b = nextBucket++) {
                const std::size_t shared = b == 0 || b + 1 == kBuckets
                                               ? 0
                                               : FoldedCommonPrefix(splitters[b - 1].name,
                                                                    splitters[b].name);
                SortKeyed(names, entries + bounds[b], bounds[b + 1] - bounds[b], shared, keyed);
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    if (failed) throw std::bad_alloc();
}

}  // namespace

void SortByName(DiskFolder& folder, std::size_t inBucketsFrom) {
    if (folder.entries.size() >= inBucketsFrom && folder.entries.size() > 1) {
        SortInBuckets(folder);
        return;
    }
    std::vector<Keyed> keyed;
    SortKeyed(folder.names.data(), folder.entries.data(), folder.entries.size(), 0, keyed);
}

namespace {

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
                              static_cast<std::uint16_t>(length), isDirectory, isLink});
    folder.names.append(name, length + 1);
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
