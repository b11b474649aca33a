/*
 * Runs child programs for tests with their output captured, runs a function without root's rights,
 * and holds file locks for as long as an object lives. RunProcess goes through RunProcessWithin,
 * where 0 seconds means no limit; output goes to files, read back once the child has ended, so a
 * talkative child can't block on a full pipe. The lock holders keep a locked handle in this
 * process on Windows, and elsewhere a forked child that answers over a pipe whether it got the
 * lock.
 */
#include "support/Process.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/WinText.h"
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>

#include "support/TempDir.h"

#ifdef _WIN32

namespace folvex::test {

namespace {

// One argument quoted for CommandLineToArgvW and the C runtime: quotes
// around, inner quotes escaped, backslashes doubled where a quote follows.
std::wstring QuoteArgument(const std::wstring& arg) {
    // An empty argument needs its quotes too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character is known: one before a quote becomes
        // three and then the quote, while one before a letter stays single.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // These stand before the closing quote, so they are doubled to keep it from being escaped.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

HANDLE InheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd) {
    return RunProcessWithin(argv, 0, cwd);
}

ProcessResult RunProcessWithin(const std::vector<std::string>& argv, int seconds,
                               const std::string& cwd) {
    TempDir capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    ProcessResult result;
    {
        std::wstring commandLine;
        for (const auto& a : argv) {
            if (!commandLine.empty()) commandLine += L' ';
            commandLine += QuoteArgument(Utf8ToWide(a));
        }
        HANDLE out = InheritableFile(outPath);
        HANDLE err = InheritableFile(errPath);
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        // A child that reads its input gets end of file at once instead of waiting on the console.
        HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        const std::wstring folder = Utf8ToWide(cwd);
        // CreateProcessW may write into the command line, so it gets the string's own buffer.
        // Inheritance is switched on here as well as on each handle, since the child needs both to
        // use them.
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             cwd.empty() ? nullptr : folder.c_str(), &startup, &process)) {
            const DWORD wait = seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : INFINITE;
            if (::WaitForSingleObject(process.hProcess, wait) == WAIT_TIMEOUT) {
                ::TerminateProcess(process.hProcess, 255);
                ::WaitForSingleObject(process.hProcess, INFINITE);
                result.timedOut = true;
            }
            DWORD code = 0;
            // After a timeout the code is the 255 given to TerminateProcess, not the program's
            // own, so exitCode keeps its initial value.
            if (!result.timedOut && ::GetExitCodeProcess(process.hProcess, &code))
                result.exitCode = static_cast<int>(code);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        } else {
            // The same code the POSIX child exits with when execv fails.
            result.exitCode = 127;
        }
        ::CloseHandle(in);
        ::CloseHandle(out);
        ::CloseHandle(err);
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

namespace {

// A handle of this process that holds a lock on the whole file: on Windows a
// byte-range lock binds every other handle, of this process as of others.
HANDLE LockWholeFile(const std::string& path) {
    HANDLE file = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW fails with INVALID_HANDLE_VALUE, not null; turning it into null leaves the
    // holders a single value to test.
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    // The zeroed offset and the two MAXDWORD halves of the length cover the file from its first
    // byte, past its present end too.
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole)) {
        ::CloseHandle(file);
        return nullptr;
    }
    return file;
}

}  // namespace

FcntlLockHolder::FcntlLockHolder(const std::string& path) {
    m_handle = LockWholeFile(path);
    m_held = m_handle != nullptr;
}

FcntlLockHolder::~FcntlLockHolder() {
    if (m_handle != nullptr) ::CloseHandle(static_cast<HANDLE>(m_handle));
}

FlockHolder::FlockHolder(const std::string& path) {
    m_handle = LockWholeFile(path);
    m_held = m_handle != nullptr;
}

FlockHolder::~FlockHolder() {
    if (m_handle != nullptr) ::CloseHandle(static_cast<HANDLE>(m_handle));
}

}  // namespace folvex::test

#else

namespace folvex::test {

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd) {
    return RunProcessWithin(argv, 0, cwd);
}

ProcessResult RunProcessWithin(const std::vector<std::string>& argv, int seconds,
                               const std::string& cwd) {
    TempDir capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    ProcessResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // Done in the child, so the test's own working folder stays put. A relative program path
        // is then looked up from cwd, as execv searches no PATH.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (seconds > 0) {
        // Polls every 10 ms and counts sleeps, not clock time: with 2 seconds the kill comes after
        // 200 sleeps, so the limit is a minimum.
        for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
            if (waited >= seconds * 1000) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                result.timedOut = true;
                break;
            }
            ::usleep(10000);
        }
    } else {
        ::waitpid(pid, &status, 0);
    }
    // A child ended by a signal has no exit status, and exitCode keeps its initial value.
    if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

}  // namespace folvex::test

namespace folvex::test {

// The body runs in a fork because giving up root can't be undone. Its result passes through an
// exit status, so only 0 to 254 come back as they are; 255 or a death by signal gives -1.
int RunWithoutRoot(int (*body)(const std::string& arg), const std::string& arg) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            constexpr gid_t kNobody = 65534;
            // The user goes last: once it is changed, the process may no longer change its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(255);
            }
        }
        ::_exit(body(arg));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

}  // namespace folvex::test

namespace folvex::test {

// A process's own fcntl locks never conflict with each other, so another process has to hold this
// one.
FcntlLockHolder::FcntlLockHolder(const std::string& path) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // Start and length stay zero, which locks the whole file however far it grows.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const int fd = ::open(path.c_str(), O_RDWR);
        const char held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        char any = 0;
        // Blocks until the parent's end of the pipe closes, which also happens if the parent dies.
        // The child closed its own copy of that end above, or this read would never see the end.
        while (::read(release[0], &any, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_pid = pid;
    m_release = release[1];
    char held = 'n';
    // Waits for the child's answer, so the lock is settled before the constructor returns.
    m_held = pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
}

FcntlLockHolder::~FcntlLockHolder() {
    // Must come before the wait, since the child leaves only when this end closes.
    if (m_release >= 0) ::close(m_release);
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

}  // namespace folvex::test

namespace folvex::test {

FlockHolder::FlockHolder(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        // Without LOCK_NB this waits for a lock held elsewhere, and the constructor waits with it;
        // the fcntl holder gives up at once.
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    m_held = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

// The child never ends by itself, so it is killed, which drops its lock; reaping it ensures that
// has happened on return.
FlockHolder::~FlockHolder() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

}  // namespace folvex::test

#endif  // _WIN32
