#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folvex {

// What the Windows version query reports (the OSVERSIONINFO fields used).
struct OsVersionRecord {
    std::uint32_t dwMajorVersion = 0;
    std::uint32_t dwMinorVersion = 0;
    std::uint32_t dwBuildNumber = 0;
    std::uint32_t dwPlatformId = 0;  // 0 Win32s, 1 Windows 95/98/Me, 2 NT
    std::string szCSDVersion;        // service-pack text, possibly empty
};

// Appends the description of a Windows system: its name, on the NT family
// the product word for `productType` (the registry's ProductType value,
// nothing when it could not be read) and the service pack and build. Every
// piece ends in a blank or a line feed.
void AppendWindowsVersion(std::string& text, const OsVersionRecord& version,
                          const std::optional<std::string>& productType);

// The value of `key` in os-release text, its quoting undone; nothing when
// the key is not there.
std::optional<std::string> OsReleaseValue(std::string_view osRelease, std::string_view key);

// Appends the description of a Linux system: the distribution's pretty name
// (NAME, then "Linux" when there is none), " (Kernel " + release + ")" when
// the kernel release is known, and a line feed.
void AppendLinuxVersion(std::string& text, std::string_view osRelease,
                        std::string_view kernelRelease);

// Appends the description of the running system to `text`. False, with
// `text` unchanged, only when no description can be had.
bool GetSystemVersion(std::string& text);

}  // namespace folvex
