#pragma once

namespace folvex {

// The separator of folder names in the host's paths: '/', or '\\' on
// Windows.
extern const char kPathSeparator;

}  // namespace folvex
