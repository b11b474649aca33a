#include "platform/SettingsText.h"

#include "platform/win32/WinText.h"

namespace folvex {

// Windows keeps the strings in the ANSI code page, as the window's
// framework wrote them.
std::string SettingsBytesToUtf8(std::string_view bytes) { return AnsiToUtf8(bytes); }

std::string Utf8ToSettingsBytes(std::string_view text) { return Utf8ToAnsi(text); }

}  // namespace folvex
