#pragma once

#include <ctime>

namespace folvex {

// The local time now.
std::tm LocalTimeNow();

// Whether standard error goes to a terminal (progress lines only then).
bool StderrIsTerminal();
bool StdoutIsTerminal();

// Seconds on a monotonic clock, for pacing progress output.
double MonotonicSeconds();

}  // namespace folvex
