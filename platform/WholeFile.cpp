/*
 * Reads a small file into memory, and replaces one by writing a complete new file beside it and
 * renaming that into place. The replacing side resolves a symbolic link, opens and locks the old
 * file, makes the backup if one is asked for, and only then writes the new contents; both writes
 * go through WriteBesideAndRename. Until the rename the target's name still leads to the old file,
 * so a failure at an earlier step leaves it whole. The flock locks last as long as their
 * descriptors, which FileDescriptor closes when it goes out of scope.
 */
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace folvex {

namespace {

// Owns one descriptor, with a negative value standing for none. It cannot be copied, as two owners
// would close the same number twice.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    void Reset(int fd) {
        Close();
        m_fd = fd;
    }
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // False when closing reports a failure (a write that did not reach the
    // disk can show up only here).
    bool Close() {
        if (m_fd < 0) return true;
        const int result = ::close(m_fd);
        // Forgotten even when close failed: the number may already belong to another open file, so
        // it must not be closed again.
        m_fd = -1;
        return result == 0;
    }

  private:
    int m_fd;
};

// O_NONBLOCK keeps a FIFO or a device by that name from blocking the open.
int OpenFile(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsRegularFile(int fd, struct stat& st) { return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode); }

// Another program holds a lock that conflicts with ours. Other lock failures
// (a file system without locks) do not stop the caller.
bool HeldByAnother(int fd, int operation) {
    int result;
    do {
        // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK instead of waiting. When
        // the call succeeds, this process holds the lock until the descriptor is closed.
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result != 0 && errno == EWOULDBLOCK;
}

using ChunkWriter = std::function<bool(const char* data, std::size_t size)>;

// A short write goes on with the rest: if 4096 of 10000 bytes are taken, the next call gets the
// remaining 5904. A count of zero is a failure, which keeps the loop from spinning, and so is a
// count above what was offered.
bool WriteAll(int fd, const char* data, std::size_t size, const FileWriteFunction& write) {
    while (size > 0) {
        const long written = write ? write(fd, data, size) : ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0 || static_cast<std::size_t>(written) > size) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The process id separates running programs and the counter separates calls within one of them,
// for example ".new-1234-1-567890". The clock part makes it less likely to meet a file left by an
// earlier process with the same id.
std::string UniqueSuffix() {
    static std::atomic<unsigned> counter = 0;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000);
}

void SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    FileDescriptor dir(OpenFile(folder, O_RDONLY | O_DIRECTORY));
    // A rename changes the folder, so the folder is flushed too for the new name to last through a
    // crash. A failure here is ignored, as the file is already in place.
    if (dir.IsOpen()) ::fsync(dir.Get());
}

// Makes a new file beside `target`, fills it through `fill`, flushes it to
// the disk and renames it to `target`. On any failure the new file goes
// again and `target` is untouched.
bool WriteBesideAndRename(const std::string& target, const struct stat* oldStat,
                          const FileWriteFunction& write,
                          const std::function<bool(const ChunkWriter&)>& fill) {
    std::string newPath;
    FileDescriptor file;
    for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
        newPath = target + UniqueSuffix();
        file.Reset(OpenFile(newPath, O_WRONLY | O_CREAT | O_EXCL));
        // O_EXCL refuses a name that is taken, and only that case is tried again with another
        // suffix. The errno is still that of the open, because Reset had no descriptor to close.
        if (!file.IsOpen() && errno != EEXIST) return false;
    }
    if (!file.IsOpen()) return false;
    // The mask keeps the permission bits and drops the file type: 0100640 becomes 0640. Without an
    // old file the mode is 0666 less the umask.
    if (oldStat != nullptr) ::fchmod(file.Get(), oldStat->st_mode & 07777);

    const ChunkWriter writeChunk = [&](const char* data, std::size_t size) {
        return WriteAll(file.Get(), data, size, write);
    };
    // The order matters: the data must be on the disk, and the close must have reported no error,
    // before the rename gives the file its final name. The first step that fails skips the others.
    const bool written = fill(writeChunk) && ::fsync(file.Get()) == 0 && file.Close() &&
                         ::rename(newPath.c_str(), target.c_str()) == 0;
    if (!written) {
        file.Close();
        ::unlink(newPath.c_str());
        return false;
    }
    SyncFolderOf(target);
    return true;
}

bool CopyInto(int sourceFd, const ChunkWriter& writeChunk) {
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        // Reading by offset leaves the descriptor's own file position alone.
        const ssize_t got = ::pread(sourceFd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeChunk(buffer, static_cast<std::size_t>(got))) return false;
        offset += got;
    }
}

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

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    FileDescriptor file(OpenFile(path, O_RDONLY));
    if (!file.IsOpen()) {
        // ENOTDIR means that a part of the path is not a folder, so no such file can exist.
        return errno == ENOENT || errno == ENOTDIR ? FileReadResult::missing
                                                   : FileReadResult::unavailable;
    }
    struct stat st {};
    if (!IsRegularFile(file.Get(), st) || HeldByAnother(file.Get(), LOCK_SH)) {
        return FileReadResult::unavailable;
    }
    const std::size_t expected = static_cast<std::uint64_t>(st.st_size) < maxBytes
                                     ? static_cast<std::size_t>(st.st_size)
                                     : maxBytes;
    bytes.resize(expected);
    std::size_t have = 0;
    while (have < maxBytes) {
        // The size from fstat is only a first guess, since the file may grow meanwhile. With 5000
        // bytes expected and maxBytes 10000, the first read fills 5000, the buffer grows to 9096,
        // the next read returns 0, and the result is cut back to 5000.
        if (have == bytes.size()) bytes.resize(std::min(maxBytes, bytes.size() + 4096));
        const ssize_t got = ::read(file.Get(), bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes.clear();
            return FileReadResult::unavailable;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return FileReadResult::read;
}

ReplaceResult ReplaceFile(const std::string& path, std::string_view contents,
                          const ReplaceOptions& options) {
    const std::string target = ResolveLink(path);

    // The old file stays open and locked until the new one is in its place.
    FileDescriptor old(OpenFile(target, O_RDWR));
    struct stat oldStat {};
    if (old.IsOpen()) {
        if (!IsRegularFile(old.Get(), oldStat)) return ReplaceResult::failed;
        if (HeldByAnother(old.Get(), LOCK_EX)) return ReplaceResult::locked;
    } else if (errno != ENOENT) {
        // A rename needs rights on the folder only, so the open for writing is what turns down a
        // write-protected old file. ENOENT alone goes on, as there is then nothing to lock or back
        // up.
        return ReplaceResult::failed;
    }

    // An empty old file is not backed up, so it cannot push out an earlier backup that has
    // content.
    if (old.IsOpen() && !options.backupPath.empty() && oldStat.st_size > 0) {
        const int oldFd = old.Get();
        if (!WriteBesideAndRename(
                ResolveLink(options.backupPath), &oldStat, options.write,
                [oldFd](const ChunkWriter& writeChunk) { return CopyInto(oldFd, writeChunk); })) {
            return ReplaceResult::failed;
        }
    }

    const bool replaced =
        WriteBesideAndRename(target, old.IsOpen() ? &oldStat : nullptr, options.write,
                             [contents](const ChunkWriter& writeChunk) {
                                 return writeChunk(contents.data(), contents.size());
                             });
    return replaced ? ReplaceResult::replaced : ReplaceResult::failed;
}

}  // namespace folvex
