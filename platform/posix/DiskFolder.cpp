#include "platform/posix/DiskFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/NameOrder.h"
#include "platform/posix/PosixFileCalls.h"

namespace folvex {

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

void Add(DiskFolder& folder, const char* name, unsigned char type) {
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) return;
    bool isDirectory = type == DT_DIR;
    bool isLink = type == DT_LNK;
    struct stat st {};
    if (type == DT_UNKNOWN && ::fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        isLink = S_ISLNK(st.st_mode);
        isDirectory = S_ISDIR(st.st_mode);
    }
    if (isLink) isDirectory = ::fstatat(folder.fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    const std::size_t length = std::strlen(name);
    folder.entries.push_back({static_cast<std::uint32_t>(folder.names.size()),
                              static_cast<std::uint32_t>(length), isDirectory, isLink});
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
        // process that has ended since the folder was opened (its "net").
        if (got < 0) return errno == ENOENT || errno == EINVAL ? 0 : errno;
        if (got == 0) return 0;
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

namespace {

DiskFolderRead Read(int dirFd, const char* name, bool followLink,
                    const std::shared_ptr<const DiskFolder>& parent, std::size_t index,
                    const DiskReadOptions& options) {
    const int fd = OpenFolder(dirFd, name, followLink);
    if (fd < 0) return {nullptr, errno};
    auto folder = std::make_shared<DiskFolder>();
    folder->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {nullptr, errno};
    folder->dev = st.st_dev;
    folder->ino = st.st_ino;
    if (options.onlyDevice != 0 &&
        static_cast<std::uint64_t>(folder->dev) + 1 != options.onlyDevice)
        return {};
    for (const DiskFolder* up = parent.get(); up != nullptr; up = up->parent.get()) {
        if (up->dev == folder->dev && up->ino == folder->ino) return {};
    }
    if (parent) {
        folder->parent = parent;
        folder->index = static_cast<std::uint32_t>(index);
        folder->depth = parent->depth + 1;
    }
    if (const int error = ReadEntries(*folder)) return {nullptr, error};
    std::sort(folder->entries.begin(), folder->entries.end(),
              [&names = folder->names](const DiskFolder::Entry& a, const DiskFolder::Entry& b) {
                  return NameOrderLess({names.data() + a.offset, a.length},
                                       {names.data() + b.offset, b.length});
              });
    if (options.statuses) {
        // Here rather than when each line is written: on the read-ahead's
        // threads these calls run beside the walk.
        folder->statuses.reserve(folder->entries.size());
        for (std::size_t i = 0; i < folder->entries.size(); ++i)
            folder->statuses.push_back(ReadDiskStatus(fd, folder->CName(i), false));
    }
    if (options.order) (*options.order)(*folder);
    return {std::move(folder), 0};
}

}  // namespace

DiskFolderRead ReadDiskFolder(const char* path, const DiskReadOptions& options) {
    return Read(AT_FDCWD, path, true, nullptr, 0, options);
}

DiskFolderRead ReadDiskFolder(const std::shared_ptr<const DiskFolder>& parent, std::size_t index,
                              const DiskReadOptions& options) {
    const std::string name(parent->Name(index));
    return Read(parent->fd, name.c_str(), parent->entries[index].isLink, parent, index, options);
}

// One statx: only size, the two times, kind, permissions, owner and inode
// are asked for (the device comes with every answer), and a network file
// system need not fetch fresh values for them.
DiskFolder::Status ReadDiskStatus(int dirFd, const char* name, bool followLink) {
    struct statx st {};
    const int flags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | (followLink ? 0 : AT_SYMLINK_NOFOLLOW);
    constexpr unsigned kAsked = STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_TYPE | STATX_MODE |
                                STATX_UID | STATX_GID | STATX_INO;
    if (ListFileCalls().statx(dirFd, name, flags, kAsked, &st) != 0) return {};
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
