#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace folvex {

// The local time now.
std::tm LocalTimeNow();

// A time in seconds since 1970-01-01 UTC as local time, with the offset of
// that local time from UTC in seconds; false when it cannot be shown.
bool LocalTimeOf(std::int64_t seconds, std::tm& local, long& offsetSeconds);

// Whether standard error goes to a terminal (progress lines only then). On
// Windows a terminal is a console; the NUL device, which the C runtime also
// calls a terminal, is none.
bool StderrIsTerminal();
bool StdoutIsTerminal();

// Writes UTF-8 text to standard error or standard output. On a Windows
// console it goes through WriteConsoleW, so every name shows whatever the
// console's code page; into a file or a pipe (and on POSIX everywhere) it
// is the UTF-8 bytes. False when it could not be written.
enum class StandardStream { output, error };
bool WriteStandard(StandardStream stream, std::string_view utf8);

// Called once at the start: the console's state (output code page, modes)
// as it is now is put back when the program ends, also when Ctrl+C or
// Ctrl+Break ends it or its console window is closed. Nothing on POSIX.
void KeepConsoleState();

// Whether colour escapes written to standard output show as colours: on
// POSIX always; on a Windows console when it takes virtual-terminal
// sequences, which this turns on (and KeepConsoleState's restore turns off
// again); into a file or a pipe always, as asked.
bool StandardOutputTakesColors();

// The program's arguments (without its name) as UTF-8. On Windows they are
// read from the UTF-16 command line, not from the ANSI code page's `argv`,
// so every name a user types reaches the program.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Standard output and standard error write the bytes given, a line feed as
// a line feed, as on POSIX (Windows would write CR LF for it).
void UseBinaryStandardStreams();

// Text written to standard output that reaches a console is shown in this
// charset from now on: UTF-8 (true) or the list file's GB18030 (false,
// code page 936 on a Windows console). Nothing happens elsewhere.
void SetConsoleCharset(bool utf8);

// Seconds on a monotonic clock, for pacing progress output.
double MonotonicSeconds();

}  // namespace folvex
