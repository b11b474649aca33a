#include "platform/Console.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <cstdio>

#include "platform/win32/WinText.h"

namespace folvex {

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool StdoutIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

// The reentrant calls also spare a look at the zone files per call, which
// std::localtime makes. The offset is the local time read as UTC, less the
// time itself.
bool LocalTimeOf(std::int64_t seconds, std::tm& local, long& offsetSeconds) {
    const auto time = static_cast<std::time_t>(seconds);
    if (static_cast<std::int64_t>(time) != seconds) return false;
    if (localtime_s(&local, &time) != 0) return false;
    std::tm copy = local;
    const std::time_t asUtc = _mkgmtime(&copy);
    if (asUtc == static_cast<std::time_t>(-1)) return false;
    offsetSeconds = static_cast<long>(asUtc - time);
    return true;
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    return local;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> arguments;
        for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
        ::LocalFree(wide);
        return arguments;
    }
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void UseBinaryStandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void SetConsoleCharset(bool utf8) {
    constexpr UINT kGbk = 936;
    if (StdoutIsTerminal()) ::SetConsoleOutputCP(utf8 ? CP_UTF8 : kGbk);
}

}  // namespace folvex
