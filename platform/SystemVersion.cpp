#include "platform/SystemVersion.h"

#include "platform/Encoding.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "platform/win32/WinText.h"
#else
#include <sys/utsname.h>

#include <cstring>
#include <fstream>
#include <sstream>
#endif

namespace folvex {

namespace {

// The service-pack text's second character; the zero byte that ends a
// shorter text counts as none.
char SecondCharacter(const std::string& text) { return text.size() > 1 ? text[1] : '\0'; }

std::string Build(const OsVersionRecord& version) {
    return std::to_string(static_cast<int>(version.dwBuildNumber & 0xFFFF));
}

}  // namespace

void AppendWindowsVersion(std::string& text, const OsVersionRecord& version,
                          const std::optional<std::string>& productType) {
    switch (version.dwPlatformId) {
        case 0:
            text += "Microsoft Win32s ";
            break;
        case 1:
            if (version.dwMajorVersion != 4) break;
            if (version.dwMinorVersion == 0) {
                text += "Microsoft Windows 95 ";
                const char c = SecondCharacter(version.szCSDVersion);
                if (c == 'C' || c == 'B') text += "OSR2 ";
            } else if (version.dwMinorVersion == 10) {
                text += "Microsoft Windows 98 ";
                if (SecondCharacter(version.szCSDVersion) == 'A') text += "SE ";
            } else if (version.dwMinorVersion == 90) {
                text += "Microsoft Windows Me ";
            }
            break;
        case 2:
            if (version.dwMajorVersion <= 4) {
                text += "Microsoft Windows NT ";
            } else if (version.dwMajorVersion == 5 && version.dwMinorVersion == 0) {
                text += "Microsoft Windows 2000 ";
            } else if (version.dwMajorVersion == 5 && version.dwMinorVersion == 1) {
                text += "Microsoft Windows XP ";
            }
            if (productType) {
                if (EqualNoCase(*productType, "WINNT")) {
                    text += "Professional ";
                } else if (EqualNoCase(*productType, "LANMANNT")) {
                    text += "Server ";
                } else if (EqualNoCase(*productType, "SERVERNT")) {
                    text += "Advanced Server ";
                }
            }
            if (version.dwMajorVersion <= 4) {
                text += "version " + std::to_string(version.dwMajorVersion) + "." +
                        std::to_string(version.dwMinorVersion) + " " + version.szCSDVersion +
                        " (Build " + Build(version) + ")\n";
            } else {
                text += version.szCSDVersion + " (Build " + Build(version) + ")\n";
            }
            break;
        default:
            break;
    }
}

std::optional<std::string> OsReleaseValue(std::string_view osRelease, std::string_view key) {
    std::optional<std::string> found;
    std::size_t at = 0;
    while (at < osRelease.size()) {
        std::size_t stop = osRelease.find('\n', at);
        if (stop == std::string_view::npos) stop = osRelease.size();
        std::string_view line = osRelease.substr(at, stop - at);
        at = stop + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        const std::string_view raw = line.substr(key.size() + 1);
        std::string value;
        if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
            const char quote = raw[0];
            for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
                if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
                value += raw[i];
            }
        } else {
            value = raw;
        }
        found = value;
    }
    return found;
}

void AppendLinuxVersion(std::string& text, std::string_view osRelease,
                        std::string_view kernelRelease) {
    auto name = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (!name || name->empty()) name = OsReleaseValue(osRelease, "NAME");
    if (!name || name->empty()) name = "Linux";
    text += *name;
    if (!kernelRelease.empty()) {
        text += " (Kernel ";
        text += kernelRelease;
        text += ")";
    }
    text += "\n";
}

#ifdef _WIN32

namespace {

std::optional<std::string> ReadProductType() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                        0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t buffer[40] = {};  // 80 bytes
    DWORD size = sizeof buffer;
    const LONG result = ::RegQueryValueExW(key, L"ProductType", nullptr, nullptr,
                                           reinterpret_cast<LPBYTE>(buffer), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    // A stored string need not end in a zero.
    const std::size_t count = std::min<std::size_t>(size / sizeof(wchar_t), 40);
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

#else

bool GetSystemVersion(std::string& text) {
    std::string osRelease;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream content;
        content << in.rdbuf();
        osRelease = content.str();
        break;
    }
    struct utsname names {};
    std::string release;
    if (::uname(&names) == 0)
        release.assign(names.release, ::strnlen(names.release, sizeof names.release));
    if (osRelease.empty() && release.empty()) return false;
    AppendLinuxVersion(text, osRelease, release);
    return true;
}

#endif

}  // namespace folvex
