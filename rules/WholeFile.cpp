#include "rules/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

#include "platform/HostFile.h"

namespace folvex {

namespace {

// How often a file that another program holds locked is asked for again.
constexpr std::chrono::milliseconds kLockRetryPause{20};

using hostfile::CloseFile;
using hostfile::CreateNew;
using hostfile::FileMode;
using hostfile::FileSize;
using hostfile::FlushToDisk;
using hostfile::FsName;
using hostfile::FsPath;
using hostfile::kCloseOldBeforeRename;
using hostfile::kSeparators;
using hostfile::LastError;
using hostfile::NameExists;
using hostfile::NameResult;
using hostfile::OpenExisting;
using hostfile::OpenStatus;
using hostfile::OpenToCompare;
using hostfile::ProcessId;
using hostfile::ReadAt;
using hostfile::RemoveFile;
using hostfile::RenameNoReplace;
using hostfile::RenameOver;
using hostfile::ResolveLink;
using hostfile::SyncFolderOf;
using hostfile::TakeOverMode;
using hostfile::WriteSome;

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
        const bool closed = CloseFile(m_fd);
        m_fd = -1;
        return closed;
    }

  private:
    int m_fd;
};

using ChunkWriter = std::function<bool(const char* data, std::size_t size)>;

bool WriteAll(int fd, const char* data, std::size_t size, const FileWriteFunction& write) {
    while (size > 0) {
        const long written = write ? write(fd, data, size) : WriteSome(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0 || static_cast<std::size_t>(written) > size) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string UniqueSuffix() {
    static std::atomic<unsigned> counter = 0;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return ".new-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000);
}

// Makes a new file beside `target`, fills it through `fill`, flushes it to
// the disk and gives it the name `target`: over an existing file when
// `replace` is set, else only while the name is free. On any failure the
// new file goes again and `target` is untouched.
NameResult WriteBesideAndName(const std::string& target, bool replace, int mode,
                              FileDescriptor* closeBeforeRename, const FileWriteFunction& write,
                              const std::function<bool(const ChunkWriter&)>& fill, int& error) {
    std::string newPath;
    FileDescriptor file;
    error = 0;
    for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
        newPath = target + UniqueSuffix();
        file.Reset(CreateNew(newPath));
        if (!file.IsOpen() && errno != EEXIST) {
            error = LastError();
            return NameResult::failed;
        }
    }
    if (!file.IsOpen()) return NameResult::failed;
    TakeOverMode(file.Get(), mode);

    const ChunkWriter writeChunk = [&](const char* data, std::size_t size) {
        errno = 0;
        if (WriteAll(file.Get(), data, size, write)) return true;
        error = LastError();
        return false;
    };
    NameResult result = NameResult::failed;
    if (fill(writeChunk) && FlushToDisk(file.Get()) && file.Close()) {
        if (closeBeforeRename != nullptr) closeBeforeRename->Close();
        if (replace) {
            result = RenameOver(newPath, target) ? NameResult::named : NameResult::failed;
        } else {
            result = RenameNoReplace(newPath, target);
        }
    }
    if (result != NameResult::named) {
        if (error == 0) error = LastError();
        file.Close();
        RemoveFile(newPath);
        return result;
    }
    SyncFolderOf(target);
    return NameResult::named;
}

bool CopyInto(int sourceFd, const ChunkWriter& writeChunk) {
    char buffer[64 * 1024];
    for (std::uint64_t offset = 0;;) {
        const long got = ReadAt(sourceFd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!writeChunk(buffer, static_cast<std::size_t>(got))) return false;
        offset += static_cast<std::uint64_t>(got);
    }
}

// Reads up to `size` bytes at `offset`, fewer only at the end of the file.
long ReadFull(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    std::size_t have = 0;
    while (have < size) {
        const long got = ReadAt(fd, buffer + have, size - have, offset + have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return static_cast<long>(have);
}

// True when the file at `path` holds exactly the bytes of the open file.
bool HoldsSameBytes(const std::string& path, int fd) {
    FileDescriptor other(OpenToCompare(path));
    if (!other.IsOpen() || FileSize(other.Get()) != FileSize(fd)) return false;
    char mine[16 * 1024];
    char theirs[sizeof mine];
    for (std::uint64_t offset = 0;;) {
        const long gotMine = ReadFull(fd, mine, sizeof mine, offset);
        const long gotTheirs = ReadFull(other.Get(), theirs, sizeof theirs, offset);
        if (gotMine < 0 || gotMine != gotTheirs) return false;
        if (gotMine == 0) return true;
        if (std::memcmp(mine, theirs, static_cast<std::size_t>(gotMine)) != 0) return false;
        offset += static_cast<std::uint64_t>(gotMine);
    }
}

// Every name of `paths` holds other contents: the oldest copy, under the
// first name, goes, each later one moves down one name, and the last name
// is free. False, with the name and the cause, when that cannot be done.
bool FreeTheLastBackupName(const std::vector<std::string>& paths, ReplaceFailure& failure) {
    RemoveFile(paths.front());
    if (NameExists(paths.front())) {
        failure = {paths.front(), LastError()};
        return false;
    }
    for (std::size_t i = 1; i < paths.size(); ++i) {
        if (!RenameOver(paths[i], paths[i - 1])) {
            failure = {paths[i], LastError()};
            return false;
        }
    }
    return true;
}

// Keeps a copy of the open file under the first free name of `paths`, the
// older copies under the names before it. When every name holds other
// contents, the oldest copy goes to make room. A name that already holds
// these bytes keeps them well enough.
bool KeepBackup(int fd, int mode, const std::vector<std::string>& paths,
                const FileWriteFunction& write, ReplaceFailure& failure) {
    const auto copyInto = [&](const std::string& path) {
        int error = 0;
        const NameResult named = WriteBesideAndName(
            path, false, mode, nullptr, write,
            [fd](const ChunkWriter& writeChunk) { return CopyInto(fd, writeChunk); }, error);
        if (named == NameResult::failed) failure = {path, error};
        return named;
    };
    for (int round = 0; round < 2 && !paths.empty(); ++round) {
        for (const std::string& path : paths) {
            if (NameExists(path)) {
                if (HoldsSameBytes(path, fd)) return true;
                continue;
            }
            switch (copyInto(path)) {
                case NameResult::named:
                    return true;
                case NameResult::failed:
                    return false;
                case NameResult::taken:  // by another process in the meantime
                    if (HoldsSameBytes(path, fd)) return true;
                    break;
            }
        }
        if (round == 0 && !FreeTheLastBackupName(paths, failure)) return false;
    }
    if (failure.path.empty()) failure = {paths.empty() ? std::string() : paths.back(), EEXIST};
    return false;
}

// "<name>.new-<digits>-<digits>-<digits>", the shape UniqueSuffix gives.
bool IsLeftoverOf(std::string_view entry, std::string_view name) {
    constexpr std::string_view kMark = ".new-";
    if (!entry.starts_with(name) || !entry.substr(name.size()).starts_with(kMark)) return false;
    entry.remove_prefix(name.size() + kMark.size());
    for (int group = 1;; ++group) {
        std::size_t digits = 0;
        while (digits < entry.size() && std::isdigit(static_cast<unsigned char>(entry[digits]))) {
            ++digits;
        }
        if (digits == 0) return false;
        entry.remove_prefix(digits);
        if (entry.empty()) return group == 3;
        if (group == 3 || entry.front() != '-') return false;
        entry.remove_prefix(1);
    }
}

// Removes the new files that killed saves left beside each of `paths`, once
// they are older than `age`. Only regular files of exactly that shape go.
void RemoveLeftovers(const std::vector<std::string>& paths, std::chrono::seconds age) {
    namespace fs = std::filesystem;
    std::map<std::string, std::vector<std::string>> namesByFolder;
    for (const std::string& path : paths) {
        const std::size_t cut = path.find_last_of(kSeparators);
        const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
        namesByFolder[folder].push_back(cut == std::string::npos ? path : path.substr(cut + 1));
    }
    const fs::file_time_type before = fs::file_time_type::clock::now() - age;
    for (const auto& [folder, names] : namesByFolder) {
        std::error_code error;
        for (fs::directory_iterator it(FsPath(folder), error), end; !error && it != end;
             it.increment(error)) {
            const std::string entry = FsName(it->path());
            const bool ours = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return IsLeftoverOf(entry, name);
            });
            if (!ours) continue;
            std::error_code statError;
            if (!fs::is_regular_file(it->symlink_status(statError))) continue;
            const fs::file_time_type written = it->last_write_time(statError);
            if (statError || written >= before) continue;
            fs::remove(it->path(), statError);
        }
    }
}

FileReadFailure::Kind KindOfError(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return FileReadFailure::accessDenied;
        case EIO:
            return FileReadFailure::ioError;
        default:
            return FileReadFailure::other;
    }
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                             FileReadFailure* failure) {
    bytes.clear();
    FileReadFailure why;
    int fd = -1;
    const OpenStatus status = OpenExisting(path, false, fd);
    const int openError = errno;
    FileDescriptor file(fd);
    if (status == OpenStatus::missing) return FileReadResult::missing;
    if (status == OpenStatus::opened) {
        const std::uint64_t size = FileSize(file.Get());
        bytes.resize(size < maxBytes ? static_cast<std::size_t>(size) : maxBytes);
        std::size_t have = 0;
        while (have < maxBytes) {
            if (have == bytes.size()) bytes.resize(std::min(maxBytes, bytes.size() + 4096));
            const long got = ReadAt(file.Get(), bytes.data() + have, bytes.size() - have, have);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                why.error = errno;
                why.kind = KindOfError(why.error);
                break;
            }
            if (got == 0) break;
            have += static_cast<std::size_t>(got);
        }
        if (why.kind == FileReadFailure::none) {
            bytes.resize(have);
            return FileReadResult::read;
        }
        bytes.clear();
    } else if (status == OpenStatus::locked) {
        why.kind = FileReadFailure::locked;
    } else if (status == OpenStatus::notRegular) {
        why.kind = FileReadFailure::notRegularFile;
    } else {
        why.error = openError;
        why.kind = KindOfError(openError);
    }
    if (failure != nullptr) *failure = why;
    return FileReadResult::unavailable;
}

// A file larger than this is not read for a merge: no record of ours is.
constexpr std::uint64_t kMaxMergedBytes = std::uint64_t{64} << 20;

ReplaceResult ReplaceWholeFile(const std::string& path, std::string_view contents,
                               const ReplaceOptions& options, ReplaceFailure* failure) {
    ReplaceFailure ignored;
    ReplaceFailure& why = failure != nullptr ? *failure : ignored;
    why = {};
    const std::string target = ResolveLink(path);

    int fd = -1;
    OpenStatus status = OpenExisting(target, true, fd);
    const int openError = LastError();
    FileDescriptor old(fd);
    // Another program's save holds the file for a moment: it is asked again
    // until the wait is over. What has the name then is what is replaced.
    const auto waitEnd = std::chrono::steady_clock::now() + options.lockWait;
    while (status == OpenStatus::locked && std::chrono::steady_clock::now() < waitEnd) {
        old.Close();
        std::this_thread::sleep_for(kLockRetryPause);
        status = OpenExisting(target, true, fd);
        old.Reset(fd);
    }
    if (status == OpenStatus::locked) return ReplaceResult::locked;
    if (status != OpenStatus::opened && status != OpenStatus::missing) {
        why = {target, status == OpenStatus::notRegular ? EISDIR : openError};
        return ReplaceResult::failed;
    }

    std::vector<std::string> ownNames = options.backupPaths;
    ownNames.push_back(target);
    RemoveLeftovers(ownNames, options.leftoverAge);

    const int mode = old.IsOpen() ? FileMode(old.Get()) : -1;
    if (old.IsOpen() && options.makeBackup && FileSize(old.Get()) > 0 &&
        !KeepBackup(old.Get(), mode, options.backupPaths, options.write, why)) {
        return ReplaceResult::failed;
    }

    std::string merged;
    if (old.IsOpen() && options.merge) {
        const std::uint64_t size = FileSize(old.Get());
        if (size <= kMaxMergedBytes) {
            std::string current(static_cast<std::size_t>(size), '\0');
            if (ReadFull(old.Get(), current.data(), current.size(), 0) ==
                static_cast<long>(current.size())) {
                merged = options.merge(current);
                contents = merged;
            }
        }
    }

    int error = 0;
    const NameResult replaced = WriteBesideAndName(
        target, true, mode, kCloseOldBeforeRename ? &old : nullptr, options.write,
        [contents](const ChunkWriter& writeChunk) {
            return writeChunk(contents.data(), contents.size());
        },
        error);
    if (replaced == NameResult::named) return ReplaceResult::replaced;
    why = {target, error};
    return ReplaceResult::failed;
}

}  // namespace folvex
