#pragma once

#include <string>
#include <string_view>

namespace folvex {

// The settings file keeps its byte strings in the host's settings charset:
// the ANSI code page on Windows (code page 936 on a Chinese system), the
// bytes themselves elsewhere; the program's strings are UTF-8. Bytes that
// are not text in the charset they come from are kept as they are, so a
// string read and written again keeps its bytes.
std::string SettingsBytesToUtf8(std::string_view bytes);
std::string Utf8ToSettingsBytes(std::string_view text);

}  // namespace folvex
