/*
 * Finds the user's desktop folder from user-dirs.dirs or the default; when that is no existing
 * folder, the caller gets the home folder and false instead.
 */
#include "platform/DesktopFolder.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/posix/UserFolders.h"

namespace folvex {

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CutTrailingSlashes(std::string& path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
}

}  // namespace

bool LoadDesktopFolder(std::string& desktop) {
    const std::string home = UserHomeFolder();
    std::ifstream in(UserConfigFolder() + "/user-dirs.dirs", std::ios::binary);
    std::optional<std::string> named;
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        named = DesktopFromUserDirs(text.str(), home);
    }
    // Without a named desktop, the XDG default "$HOME/Desktop" stands.
    if (!named) {
        std::string base = home;
        // A home of "/" becomes empty here, which gives "/Desktop" rather than "//Desktop".
        CutTrailingSlashes(base);
        named = base + "/Desktop";
    }
    const bool found = IsFolder(*named);
    desktop = found ? *named : home;
    CutTrailingSlashes(desktop);
    return found;
}

}  // namespace folvex
