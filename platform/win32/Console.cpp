#include "platform/Console.h"

#include <io.h>
#include <stdio.h>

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

}  // namespace folvex
