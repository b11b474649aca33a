#pragma once

#include <string>
#include <vector>

namespace folvex::test {

// How the name of a program file ends on this host.
#ifdef _WIN32
inline constexpr const char* kProgramSuffix = ".exe";
#else
inline constexpr const char* kProgramSuffix = "";
#endif

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
    bool timedOut = false;  // ended by RunProcessWithin's watchdog
};

// Runs a program with arguments (no shell) in `cwd` (empty: the current
// folder) and collects its output.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd = "");

// The same for a run that could hang: one that takes longer than `seconds`
// is ended and reported as timed out, so that a hang fails its test instead
// of stopping the whole program.
ProcessResult RunProcessWithin(const std::vector<std::string>& argv, int seconds,
                               const std::string& cwd = "");

}  // namespace folvex::test

namespace folvex::test {

#ifndef _WIN32
// Runs `body` in a child process without root's right to ignore file
// permissions (as user nobody when the tests run as root) and returns its
// result; -1 when the child could not drop root or did not end normally.
// POSIX only: Windows has no such right to drop.
int RunWithoutRoot(int (*body)(const std::string& arg), const std::string& arg);
#endif

}  // namespace folvex::test

namespace folvex::test {

// Another program's fcntl write lock on the whole of a file, held by a child
// process for as long as the object lives. Held() is false when the child
// could not take it. On Windows: a lock on the whole file through a handle of
// this process, which binds every other handle as another program's would.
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
    void* m_handle = nullptr;  // Windows: a locking handle of this process
    bool m_held = false;
};

}  // namespace folvex::test

namespace folvex::test {

// Another program's exclusive flock on a file, held by a child process for as
// long as the object lives. Held() is false when the child could not take it.
// On Windows the same whole-file lock as FcntlLockHolder's.
class FlockHolder {
  public:
    explicit FlockHolder(const std::string& path);
    ~FlockHolder();
    FlockHolder(const FlockHolder&) = delete;
    FlockHolder& operator=(const FlockHolder&) = delete;

    bool Held() const { return m_held; }

  private:
    int m_pid = -1;
    void* m_handle = nullptr;  // Windows: a locking handle of this process
    bool m_held = false;
};

}  // namespace folvex::test
