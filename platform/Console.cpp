/*
 * Wraps the calls for terminals, local time, arguments and stream modes that differ between
 * Windows and POSIX, so callers need no platform branches. The functions keep no state of their
 * own, but the stream mode and the console charset they set last for the whole process.
 */
#include "platform/Console.h"

#include <chrono>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <cstdio>

#include "platform/WinText.h"
#else
#include <unistd.h>
#endif

namespace folvex {

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

bool StdoutIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return ::isatty(STDOUT_FILENO) != 0;
#endif
}

// The reentrant calls also spare a look at the zone files per call, which
// std::localtime makes.
bool LocalTimeOf(std::int64_t seconds, std::tm& local, long& offsetSeconds) {
    const auto time = static_cast<std::time_t>(seconds);
    // Where time_t is narrower than 64 bits the cast changes large values; comparing back refuses
    // them instead of showing a wrong date.
    if (static_cast<std::int64_t>(time) != seconds) return false;
#ifdef _WIN32
    if (localtime_s(&local, &time) != 0) return false;
    std::tm copy = local;
    // Reads the local fields as if they were UTC, so the difference is the offset: at time 0 in
    // UTC+1 the fields say 01:00, giving 3600 - 0 = 3600. The call may rewrite its argument, hence
    // the copy.
    const std::time_t asUtc = _mkgmtime(&copy);
    if (asUtc == static_cast<std::time_t>(-1)) return false;
    offsetSeconds = static_cast<long>(asUtc - time);
#else
    if (localtime_r(&time, &local) == nullptr) return false;
    offsetSeconds = local.tm_gmtoff;
#endif
    return true;
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> arguments;
        for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
        ::LocalFree(wide);
        return arguments;
    }
#endif
    // The test keeps argv + 1 from passing argv + argc when argc is 0. Windows comes here only if
    // the command line could not be split.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void UseBinaryStandardStreams() {
#ifdef _WIN32
    // Bytes still buffered must leave before the mode changes, or they would go out under the new
    // one.
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void SetConsoleCharset(bool utf8) {
#ifdef _WIN32
    constexpr UINT kGbk = 936;
    if (StdoutIsTerminal()) ::SetConsoleOutputCP(utf8 ? CP_UTF8 : kGbk);
#else
    (void)utf8;
#endif
}

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace folvex
