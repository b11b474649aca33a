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

namespace folvex::test {

// Runs `body` in a child process without root's right to ignore file
// permissions (as user nobody when the tests run as root) and returns its
// result; -1 when the child could not drop root or did not end normally.
int RunWithoutRoot(int (*body)(const std::string& arg), const std::string& arg);

}  // namespace folvex::test
