#include "platform/SaveFailure.h"

#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace folvex {

namespace {

constexpr const char* kUnknownCause = kSaveFailureUnknown;

#ifndef _WIN32

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Another program holds a lock on the file that a save would have to wait
// for.
bool HeldByAnother(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

#endif

}  // namespace

#ifdef _WIN32

std::string SaveFailureCause(const std::string&) { return kUnknownCause; }

#else

std::string SaveFailureCause(const std::string& path) {
    const std::string folder = FolderOf(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return "the folder " + folder + ": " + ErrorText(errno);
    if (!S_ISDIR(st.st_mode)) return "the folder " + folder + ": " + ErrorText(ENOTDIR);
    // The new file is made in the folder and renamed over the old one.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "the folder " + folder + ": " + ErrorText(errno);
    }
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return ErrorText(EISDIR);
    if (exists && ::access(path.c_str(), W_OK) != 0) return ErrorText(errno);
    if (exists && HeldByAnother(path)) return "another program is using the file";
    // Some file systems count no inodes at all (f_files 0); they cannot run
    // out of them either.
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) == 0 &&
        (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0))) {
        return ErrorText(ENOSPC);
    }
    return kUnknownCause;
}

#endif

std::string SettingsNotSavedMessage(const std::string& path, const std::string& cause) {
    return "The settings could not be saved to " + path + "\n(" + cause +
           ").\nThe rules and settings changed in this run are lost.";
}

}  // namespace folvex
