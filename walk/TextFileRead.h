#pragma once

#include <cstddef>
#include <string>

namespace folvex {

// The most that a file named on the command line for its text (--gitfile,
// --infofile, --hintro, --houtro) or met on the walk (.info) may hold.
inline constexpr std::size_t kSmallTextFileLimit = std::size_t{1} << 20;

// Reads a regular file or a character device (through links) of at most
// `limit` bytes whole.
// False, with `error` one line of why (the host's words for a failed open,
// "not a regular file", "larger than 1 MiB"), when it cannot be read.
bool ReadSmallTextFile(const std::string& path, std::string& text, std::string& error,
                       std::size_t limit = kSmallTextFileLimit);

}  // namespace folvex
