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

namespace folvex::test {

// Another program's fcntl write lock on the whole of a file, held by a child
// process for as long as the object lives. Held() is false when the child
// could not take it.
class FcntlLockHolder {
  public:
    explicit FcntlLockHolder(const std::string& path);
    ~FcntlLockHolder();
    FcntlLockHolder(const FcntlLockHolder&) = delete;
    FcntlLockHolder& operator=(const FcntlLockHolder&) = delete;

    bool Held() const { return m_held; }

  private:
    int m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

}  // namespace folvex::test

namespace folvex::test {

// Another program's exclusive flock on a file, held by a child process for as
// long as the object lives. Held() is false when the child could not take it.
class FlockHolder {
  public:
    explicit FlockHolder(const std::string& path);
    ~FlockHolder();
    FlockHolder(const FlockHolder&) = delete;
    FlockHolder& operator=(const FlockHolder&) = delete;

    bool Held() const { return m_held; }

  private:
    int m_pid = -1;
    bool m_held = false;
};

}  // namespace folvex::test
