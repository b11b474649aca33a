#pragma once

#include <string>

namespace folvex {

// POSIX hosts only: Windows keeps its files in the module folder.

// The user's home folder: $HOME when it is an absolute path, else the
// password database's entry, else "/".
std::string UserHomeFolder();

// The base folder of per-user settings: $XDG_CONFIG_HOME when it is an
// absolute path (a relative one is ignored, as the XDG rules ask), else
// the home folder's ".config".
std::string UserConfigFolder();

}  // namespace folvex
