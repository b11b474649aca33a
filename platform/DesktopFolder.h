#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folvex {

// The desktop folder an XDG user-dirs file (user-dirs.dirs) names in
// XDG_DESKTOP_DIR: the last assignment, its shell quoting undone, a leading
// $HOME or ${HOME} replaced by `home`. Nothing when the file names no
// desktop or names one that is not an absolute path.
std::optional<std::string> DesktopFromUserDirs(std::string_view userDirs, const std::string& home);

// Fills `desktop` with the user's desktop folder, trailing separators cut.
// Linux: the desktop folder that user-dirs.dirs names, or "$HOME/Desktop"
// when it names none; when that folder does not exist, the home folder, and
// the result is false. Windows: the shell's desktop folder;
// when the shell names none, "c:" and false.
bool LoadDesktopFolder(std::string& desktop);

}  // namespace folvex
