#include "platform/Console.h"

#include <unistd.h>

#include <cstdio>

namespace folvex {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

// The reentrant calls also spare a look at the zone files per call, which
// std::localtime makes.
bool LocalTimeOf(std::int64_t seconds, std::tm& local, long& offsetSeconds) {
    const auto time = static_cast<std::time_t>(seconds);
    if (static_cast<std::int64_t>(time) != seconds) return false;
    if (localtime_r(&time, &local) == nullptr) return false;
    offsetSeconds = local.tm_gmtoff;
    return true;
}

std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

bool WriteStandard(StandardStream stream, std::string_view utf8) {
    std::FILE* file = stream == StandardStream::output ? stdout : stderr;
    return std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
}

void KeepConsoleState() {}

bool StandardOutputTakesColors() { return true; }

// POSIX streams write the bytes given already.
void UseBinaryStandardStreams() {}

// A POSIX terminal shows the bytes in its own charset; nothing to set.
void SetConsoleCharset(bool) {}

}  // namespace folvex
