#include "platform/ModuleFolder.h"

#include <filesystem>
#include <system_error>

namespace folvex {

// Not lower-cased: the file system tells upper from lower case.
std::string ModuleFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "./";
    return exe.parent_path().string() + "/";
}

}  // namespace folvex
