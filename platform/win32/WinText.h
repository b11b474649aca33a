#pragma once

#include <string>
#include <string_view>

namespace folvex {

// UTF-8 (the program's strings) to and from UTF-16 (the Windows API's).
// Invalid input gives an empty result.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The settings file's strings are in the ANSI code page (code page 936 on a
// Chinese system); the program's are UTF-8. Bytes that are not text in the
// code page they come from are kept as they are, so a string read and
// written again keeps its bytes.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

}  // namespace folvex
