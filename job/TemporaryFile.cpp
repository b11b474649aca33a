/*
 * Picks an unused name for a temporary JSON file, and deletes such a file when its guard is
 * destroyed.
 */
#include "job/TemporaryFile.h"

#include <random>
#include <system_error>

#include "platform/HostFile.h"

namespace folvex {

std::filesystem::path TemporaryPath(const std::string& folder, const char* stem) {
    std::error_code error;
    const std::filesystem::path in = hostfile::FsPath(folder);
    std::random_device random;
    for (;;) {
        const auto candidate = in / (std::string(stem) + std::to_string(random()) +
                                     std::to_string(random()) + ".json");
        // If the query itself fails, exists returns false, so the name is taken and the loop ends.
        if (!std::filesystem::exists(candidate, error)) return candidate;
    }
}

RemoveOnExit::~RemoveOnExit() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove(path, error);
}

}  // namespace folvex
