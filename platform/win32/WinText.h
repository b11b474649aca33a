#pragma once

#include <string>
#include <string_view>

namespace folvex {

// UTF-8 (the program's strings) to and from UTF-16 (the Windows API's).
// Invalid input gives an empty result.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace folvex
