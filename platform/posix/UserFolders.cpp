/*
 * Finds the user's folders from environment variables, taking only absolute paths, with
 * UserConfigFolder falling back on UserHomeFolder.
 */
#include "platform/posix/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace folvex {

std::string UserHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    // getpwuid_r stores the strings of entry in this buffer, so it must outlive every use of
    // pw_dir.
    std::vector<char> buffer(16 * 1024);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return "/";
}

std::string UserConfigFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') return configHome;
    std::string home = UserHomeFolder();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // A home of "/" gives "/.config", not "//.config".
    return (home == "/" ? "" : home) + "/.config";
}

}  // namespace folvex
