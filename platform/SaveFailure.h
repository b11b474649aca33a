#pragma once

#include <string>

namespace folvex {

// Why a file cannot be replaced now, as a short text for a message: the
// folder is missing, write access is refused, the file system is read-only,
// the disk is full, another program holds the file. Asked after a save has
// failed; it looks at the file and its folder as they are, so a cause that
// has gone by then gives the general "the file could not be written".
std::string SaveFailureCause(const std::string& path);
// The general cause, when nothing more is known.
inline constexpr const char* kSaveFailureUnknown = "the file could not be written";

// The message the window shows once, before it closes, when the settings
// could not be saved at exit: the file's path and the cause.
std::string SettingsNotSavedMessage(const std::string& path, const std::string& cause);

}  // namespace folvex
