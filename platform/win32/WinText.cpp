/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page. Each conversion calls the system
 * twice, first for the length and then to fill a string of that size. A failed conversion to or
 * from UTF-16 gives an empty string, while Recode, which serves both ANSI functions, gives the
 * input back.
 */
#include "platform/win32/WinText.h"

#include <windows.h>

namespace folvex {

std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty()) return {};
    // The flag makes invalid bytes fail instead of being replaced. With the length given, no
    // closing zero is counted and inner zeros are converted.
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

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, byte 0x80 is -128 and would pass the test without the cast.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Through UTF-16; `text` as it is when it is not valid in `from` or cannot
// be written whole in `to`.
std::string Recode(UINT from, UINT to, std::string_view text) {
    // ASCII reads the same on both sides; empty text leaves here too.
    if (IsAscii(text)) return std::string(text);
    const int n = ::MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::string(text);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          wide.data(), n);
    BOOL lossy = FALSE;
    // The system rejects this pointer when the target is UTF-8. For the ANSI code page,
    // WC_NO_BEST_FIT_CHARS has characters without an exact match reported as lossy instead of
    // swapped for similar ones.
    BOOL* lossyOut = to == CP_UTF8 ? nullptr : &lossy;
    const DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length =
        ::WideCharToMultiByte(to, flags, wide.data(), n, nullptr, 0, nullptr, lossyOut);
    if (length <= 0 || lossy) return std::string(text);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(to, flags, wide.data(), n, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace

std::string AnsiToUtf8(std::string_view text) { return Recode(CP_ACP, CP_UTF8, text); }

std::string Utf8ToAnsi(std::string_view text) { return Recode(CP_UTF8, CP_ACP, text); }

}  // namespace folvex
