#pragma once

#include <cstdint>
#include <ctime>

namespace folvex {

// The local time now.
std::tm LocalTimeNow();

// A time in seconds since 1970-01-01 UTC as local time, with the offset of
// that local time from UTC in seconds; false when it cannot be shown.
bool LocalTimeOf(std::int64_t seconds, std::tm& local, long& offsetSeconds);

// Whether standard error goes to a terminal (progress lines only then).
bool StderrIsTerminal();
bool StdoutIsTerminal();

// Seconds on a monotonic clock, for pacing progress output.
double MonotonicSeconds();

}  // namespace folvex
