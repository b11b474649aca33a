/*
 * Converts text between UTF-8 and UTF-16, gives paths the absolute, prefixed form and takes the
 * prefix off again. LongPath builds on Utf8ToWide, and PathFromSystem on WideToUtf8. Each
 * converter calls the system twice, once for the length and once to fill a string of exactly that
 * size.
 */
#include "platform/win32/WinText.h"

#include <windows.h>

namespace folvex {

std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          wide.data(), n);
    return wide;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

}  // namespace

std::wstring LongPath(std::string_view path) {
    // The path is handed on as a NUL-terminated string, so a NUL inside it would cut it short and
    // name something else.
    if (path.find('\0') != std::string_view::npos) return {};
    const std::wstring wide = Utf8ToWide(path);
    if (wide.empty()) return {};
    if (wide.starts_with(kLongPrefix) || wide.starts_with(kDevicePrefix)) return wide;
    // The prefix turns off the system's own reading of "." and "..", of '/'
    // and of a relative path: this does it first.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    // The first count includes the closing NUL, this one does not: C:\a gives 5, then 4. A result
    // of size or more means the full path grew between the calls.
    if (length == 0 || length >= size) return {};
    full.resize(length);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return std::wstring(kLongPrefix) + full;
    // \\server\share becomes \\?\UNC\server\share, the two leading backslashes giving way to the
    // prefix.
    if (full.starts_with(L"\\\\") && !full.starts_with(kDevicePrefix))
        return std::wstring(kLongUncPrefix) + full.substr(2);
    return full;
}

std::string PathFromSystem(std::wstring_view path) {
    // Tested first, because this prefix begins with the plain one, whose removal alone would leave
    // UNC\server\share.
    if (path.starts_with(kLongUncPrefix))
        return "\\\\" + WideToUtf8(path.substr(kLongUncPrefix.size()));
    if (path.starts_with(kLongPrefix)) return WideToUtf8(path.substr(kLongPrefix.size()));
    return WideToUtf8(path);
}

}  // namespace folvex
