#pragma once

namespace folvex {

// Whether standard error goes to a terminal (progress lines only then).
bool StderrIsTerminal();

// Seconds on a monotonic clock, for pacing progress output.
double MonotonicSeconds();

}  // namespace folvex
