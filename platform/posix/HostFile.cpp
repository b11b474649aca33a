#include "platform/HostFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace folvex::hostfile {

// flock for the locks of other programs, fsync and rename.

namespace {

// O_NONBLOCK keeps a FIFO or a device by that name from blocking the open.
int OpenFile(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Another program holds a lock that conflicts with ours. Other lock failures
// (a file system without locks) do not stop the caller.
bool HeldByAnother(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result != 0 && errno == EWOULDBLOCK;
}

}  // namespace

// Reading takes a shared lock, replacing an exclusive one; both fail at
// once when another program's lock is in the way. Replacing opens for
// writing, so a read-only file or file system is not replaced.
OpenStatus OpenExisting(const std::string& path, bool forReplace, int& fd) {
    fd = OpenFile(path, forReplace ? O_RDWR : O_RDONLY);
    if (fd < 0) {
        return errno == ENOENT || (errno == ENOTDIR && !forReplace) ? OpenStatus::missing
                                                                    : OpenStatus::failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return OpenStatus::failed;
    if (!S_ISREG(st.st_mode)) return OpenStatus::notRegular;
    if (HeldByAnother(fd, forReplace ? LOCK_EX : LOCK_SH)) return OpenStatus::locked;
    if (forReplace) {
        // Another save may have put a new file in its place between the
        // open and the lock: what this one holds is then no longer the
        // file, and it must be asked for again, as a locked one is.
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0) {
            if (errno != ENOENT) return OpenStatus::opened;  // cannot tell: as before
            ::close(fd);
            fd = -1;
            return OpenStatus::missing;
        }
        if (named.st_dev != st.st_dev || named.st_ino != st.st_ino) return OpenStatus::locked;
    }
    return OpenStatus::opened;
}

OpenStatus OpenToRead(const std::string& path, bool followLink, int& fd) {
    fd = OpenFile(path, O_RDONLY | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return OpenStatus::missing;
        return errno == ELOOP && !followLink ? OpenStatus::notRegular : OpenStatus::failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return OpenStatus::failed;
    return S_ISREG(st.st_mode) ? OpenStatus::opened : OpenStatus::notRegular;
}

int CreateNew(const std::string& path) { return OpenFile(path, O_WRONLY | O_CREAT | O_EXCL); }

long WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }

long ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

std::uint64_t FileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool FlushToDisk(int fd) { return ::fsync(fd) == 0; }
bool CloseFile(int fd) { return ::close(fd) == 0; }

int FileMode(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

void TakeOverMode(int fd, int mode) {
    if (mode >= 0) ::fchmod(fd, static_cast<mode_t>(mode));
}

bool RenameOver(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Gives `from` the name `to` only while no file has that name, in one step
// where the file system can (renameat2), else by a hard link, which fails on
// a taken name too. Where neither is supported, the name is checked first.
NameResult RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return NameResult::named;
    }
    if (errno == EEXIST) return NameResult::taken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return NameResult::failed;
#endif
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return NameResult::named;
    }
    if (errno == EEXIST) return NameResult::taken;
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return NameResult::failed;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return NameResult::taken;
    return ::rename(from.c_str(), to.c_str()) == 0 ? NameResult::named : NameResult::failed;
}

bool NameExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

int OpenToCompare(const std::string& path) { return OpenFile(path, O_RDONLY); }

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int dir = OpenFile(folder, O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The old file stays locked until the new one has its name.
const bool kCloseOldBeforeRename = false;

// A symbolic link is replaced at its target, as writing through it would.
std::string ResolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

int ProcessId() { return static_cast<int>(::getpid()); }
int LastError() { return errno; }

const char* const kSeparators = "/";
std::filesystem::path FsPath(const std::string& path) { return path; }
std::string FsName(const std::filesystem::path& path) { return path.filename().string(); }
std::filesystem::path LexicalPath(const std::string& path) { return path; }
std::string PathText(const std::filesystem::path& path) { return path.string(); }
std::string CurrentFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

std::FILE* OpenReadStream(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// Made with a unique name, which goes at once: nothing is left behind, not
// even when the process is killed.
std::FILE* OpenTemporaryStream(const std::string& folder) {
    std::string name = folder;
    if (name.empty() || name.back() != '/') name += '/';
    name += "folvex-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    ::unlink(name.c_str());
    std::FILE* stream = ::fdopen(fd, "w+b");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

}  // namespace folvex::hostfile
