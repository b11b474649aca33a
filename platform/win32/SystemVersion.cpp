/*
 * Gathers the Windows version into an OsVersionRecord, which AppendWindowsVersion turns into text.
 * The product type comes from the registry, is read only on the NT platform, and may be absent
 * without failing the call. GetSystemVersion returns false only when both version queries fail,
 * and text is then untouched.
 */
#include "platform/SystemVersion.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "platform/win32/WinText.h"

namespace folvex {

namespace {

std::optional<std::string> ReadProductType() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                        0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t buffer[40] = {};  // 80 bytes
    // In: the room in bytes; out: the bytes stored. A value longer than 80 bytes makes the query
    // fail, which gives nullopt.
    DWORD size = sizeof buffer;
    const LONG result = ::RegQueryValueExW(key, L"ProductType", nullptr, nullptr,
                                           reinterpret_cast<LPBYTE>(buffer), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    // A stored string need not end in a zero.
    const std::size_t count = std::min<std::size_t>(size / sizeof(wchar_t), 40);
    // Five letters stored with their zero take 12 bytes, so count is 6 and wcsnlen gives 5.
    return WideToUtf8(std::wstring_view(buffer, ::wcsnlen(buffer, count)));
}

}  // namespace

bool GetSystemVersion(std::string& text) {
#ifdef _MSC_VER
#pragma warning(push)
#pragma warning(disable : 4996)
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    OSVERSIONINFOEXW info{};
    // The call tells the structure's version by this size. If the extended form is refused, the
    // shorter one is tried; it is the leading part of the same layout, so the fields read below
    // are valid either way.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) {
        info = OSVERSIONINFOEXW{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return false;
    }
#ifdef _MSC_VER
#pragma warning(pop)
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    OsVersionRecord record;
    record.dwMajorVersion = info.dwMajorVersion;
    record.dwMinorVersion = info.dwMinorVersion;
    record.dwBuildNumber = info.dwBuildNumber;
    record.dwPlatformId = info.dwPlatformId;
    record.szCSDVersion = WideToUtf8(std::wstring_view(
        info.szCSDVersion, ::wcsnlen(info.szCSDVersion, std::size(info.szCSDVersion))));
    std::optional<std::string> productType;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) productType = ReadProductType();
    AppendWindowsVersion(text, record, productType);
    return true;
}

}  // namespace folvex
