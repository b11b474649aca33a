#pragma once

// Temporary snapshot files of the jobs that compare and store walks.

#include <filesystem>
#include <string>
#include <utility>

namespace folvex {

// A name in `folder` (UTF-8) for a temporary JSON file that does not exist
// yet: `stem`, two random numbers, ".json".
std::filesystem::path TemporaryPath(const std::string& folder, const char* stem);

// Removes a temporary file when it goes.
struct RemoveOnExit {
    std::filesystem::path path;
    RemoveOnExit() = default;
    explicit RemoveOnExit(std::filesystem::path made) : path(std::move(made)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;
};

}  // namespace folvex
