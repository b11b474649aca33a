#pragma once

#include <string>
#include <vector>

namespace folvex::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program with arguments (no shell) in `cwd` (empty: the current
// folder) and collects its output.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd = "");

}  // namespace folvex::test
