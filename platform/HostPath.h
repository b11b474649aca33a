#pragma once

namespace folvex {

// The separator of folder names in the host's paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace folvex
