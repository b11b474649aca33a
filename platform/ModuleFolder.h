#pragma once

#include <string>

namespace folvex {

// The folder of the running executable, ending with a separator. The
// settings file and the user manual live there.
std::string ModuleFolder();

}  // namespace folvex
