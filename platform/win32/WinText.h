#pragma once

#include <string>
#include <string_view>

namespace folvex {

// UTF-8 (the program's strings) to and from UTF-16 (the Windows API's).
// Invalid input gives an empty result.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The one form in which a path of the program (UTF-8) reaches a file-system
// call: UTF-16, made absolute, and for a drive or UNC path with the prefix
// "\\?\", so that no call stops at MAX_PATH (260 characters) and no name is
// read through the ANSI code page. A path that holds a NUL or is not UTF-8
// gives an empty result, which every call refuses.
std::wstring LongPath(std::string_view path);

// A path the system gave, as the program's UTF-8, without the prefix
// "\\?\" ("\\?\UNC\" becomes "\\" again).
std::string PathFromSystem(std::wstring_view path);

}  // namespace folvex
