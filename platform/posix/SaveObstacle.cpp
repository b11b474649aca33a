#include "platform/SaveObstacle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace folvex {

namespace {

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

}  // namespace

SaveObstacle FindSaveObstacle(const std::string& path) {
    const std::string folder = FolderOf(path);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {SaveObstacle::badFolder, errno, folder};
    if (!S_ISDIR(st.st_mode)) return {SaveObstacle::badFolder, ENOTDIR, folder};
    // The new file is made in the folder and renamed over the old one.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return {SaveObstacle::badFolder, errno, folder};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return {SaveObstacle::badFile, EISDIR, {}};
    if (exists && ::access(path.c_str(), W_OK) != 0) return {SaveObstacle::badFile, errno, {}};
    if (exists && HeldByAnother(path)) return {SaveObstacle::heldByAnother, 0, {}};
    // Some file systems count no inodes at all (f_files 0); they cannot run
    // out of them either.
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) == 0 &&
        (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0))) {
        return {SaveObstacle::diskFull, ENOSPC, {}};
    }
    return {};
}

}  // namespace folvex
