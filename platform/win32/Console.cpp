/*
 * Writes text to the standard streams and adjusts the Windows console, then puts the console back
 * at exit. KeepConsoleState has to run before SetConsoleCharset or StandardOutputTakesColors,
 * because those change settings that belong to the console and outlast the program. What it
 * records in g_found is used by RestoreConsole, both at normal exit and on a console event.
 * Command-line arguments and local time are also fetched here through Windows-specific calls.
 */
#include "platform/Console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/win32/WinText.h"

namespace folvex {

namespace {

HANDLE StandardHandle(StandardStream stream) {
    return ::GetStdHandle(stream == StandardStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode fails for a file or a pipe, so its success is the test; `mode` is meaningful only
// when this returns true.
bool IsConsole(HANDLE handle, DWORD& mode) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return IsConsole(handle, mode);
}

// The console as the program found it.
struct ConsoleState {
    bool kept = false;
    UINT outputCodePage = 0;  // 0: no console
    HANDLE output = nullptr;
    DWORD outputMode = 0;
    bool outputIsConsole = false;
    HANDLE error = nullptr;
    DWORD errorMode = 0;
    bool errorIsConsole = false;
};

ConsoleState g_found;

// May run twice, from the event thread and from atexit; it only sets the recorded values again, so
// a repeat changes nothing.
void RestoreConsole() {
    if (!g_found.kept) return;
    if (g_found.outputCodePage != 0) ::SetConsoleOutputCP(g_found.outputCodePage);
    if (g_found.outputIsConsole) ::SetConsoleMode(g_found.output, g_found.outputMode);
    if (g_found.errorIsConsole) ::SetConsoleMode(g_found.error, g_found.errorMode);
}

// Runs on a thread of its own when Ctrl+C, Ctrl+Break or the console's close
// ends the program; FALSE lets the system's handler end it then.
BOOL WINAPI RestoreOnConsoleEvent(DWORD) {
    RestoreConsole();
    return FALSE;
}

}  // namespace

bool StderrIsTerminal() { return IsConsole(StandardHandle(StandardStream::error)); }

bool StdoutIsTerminal() { return IsConsole(StandardHandle(StandardStream::output)); }

bool WriteStandard(StandardStream stream, std::string_view utf8) {
    std::FILE* file = stream == StandardStream::output ? stdout : stderr;
    HANDLE handle = StandardHandle(stream);
    const std::wstring wide = Utf8ToWide(utf8);
    // Redirected output gets the UTF-8 bytes unchanged, and so does text that could not be
    // converted, rather than being lost.
    if (!IsConsole(handle) || (wide.empty() && !utf8.empty())) {
        return std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
    }
    // What the C runtime holds for the stream goes first.
    std::fflush(file);
    for (std::size_t done = 0; done < wide.size();) {
        // Long text goes out in pieces: 20000 UTF-16 units take at least three calls, of 8192,
        // 8192 and 3616. The loop advances by what was written, so a short write is continued.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        DWORD written = 0;
        if (!::WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// A second call returns at once; otherwise it would record settings the program has already
// changed as the ones to restore.
void KeepConsoleState() {
    if (g_found.kept) return;
    g_found.outputCodePage = ::GetConsoleOutputCP();
    g_found.output = StandardHandle(StandardStream::output);
    g_found.outputIsConsole = IsConsole(g_found.output, g_found.outputMode);
    g_found.error = StandardHandle(StandardStream::error);
    g_found.errorIsConsole = IsConsole(g_found.error, g_found.errorMode);
    g_found.kept = true;
    std::atexit(RestoreConsole);
    ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, TRUE);
}

bool StandardOutputTakesColors() {
    HANDLE output = StandardHandle(StandardStream::output);
    DWORD mode = 0;
    // A file or pipe receives escape sequences as plain bytes, so no console mode stands in the
    // way.
    if (!IsConsole(output, mode)) return true;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    return ::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// The reentrant calls also spare a look at the zone files per call, which
// std::localtime makes. The offset is the local time read as UTC, less the
// time itself.
bool LocalTimeOf(std::int64_t seconds, std::tm& local, long& offsetSeconds) {
    const auto time = static_cast<std::time_t>(seconds);
    if (static_cast<std::int64_t>(time) != seconds) return false;
    if (localtime_s(&local, &time) != 0) return false;
    // _mkgmtime may normalize the structure it is given, so it works on a copy. At UTC+2, time 0
    // reads as 02:00 local, which as UTC is 7200, giving an offset of 7200.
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

// The wide command line keeps characters that argv, in the ANSI code page, may lose; argv is only
// the fallback. Either way the program name is left out.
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
    // Flushed first, so that text already buffered still gets the old mode's line-end translation.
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
