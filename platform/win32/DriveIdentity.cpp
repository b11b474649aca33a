/*
 * Describes the volume that holds a folder, and finds a mounted volume again by its serial number.
 * Both directions format the serial through SerialText, so a stored text matches only while that
 * format stays the same. A query that fails leaves its fields at their defaults instead of failing
 * the whole description.
 */
#include "platform/DriveIdentity.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/DriveSource.h"
#include "platform/win32/WinText.h"

namespace folvex {

namespace {

// "1A2B-3C4D", as the dir command shows a volume serial number.
std::string SerialText(DWORD serial) {
    // Zero padding keeps the width fixed: 0x00010203 becomes "0001-0203", nine characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%04lX-%04lX", static_cast<unsigned long>(serial >> 16),
                  static_cast<unsigned long>(serial & 0xFFFF));
    return text;
}

}  // namespace

DriveIdentity FolderDriveIdentity(const std::string& folder) {
    DriveIdentity identity;
    const std::wstring wide = Utf8ToWide(folder);
    if (wide.empty()) return identity;
    wchar_t mount[MAX_PATH + 1] = {};
    // The mount point comes back with its trailing backslash, which GetVolumeInformationW requires
    // of a root.
    if (!::GetVolumePathNameW(wide.c_str(), mount, MAX_PATH)) return identity;
    identity.mountPoint = WideToUtf8(mount);
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0;
    if (::GetVolumeInformationW(mount, label, MAX_PATH, &serial, nullptr, nullptr, fileSystem,
                                MAX_PATH)) {
        identity.serial = SerialText(serial);
        identity.fileSystem = WideToUtf8(fileSystem);
        if (label[0] != L'\0') identity.label = WideToUtf8(label);
    }
    ULARGE_INTEGER available{}, total{}, free{};
    if (::GetDiskFreeSpaceExW(mount, &available, &total, &free)) {
        identity.size = total.QuadPart;
        // The space available to the calling user, which a quota can make smaller than the
        // volume's free space.
        identity.free = available.QuadPart;
    }
    return identity;
}

std::optional<std::string> MountPointOfSerial(const std::string& serial) {
    if (serial.empty()) return std::nullopt;
    std::vector<std::string> roots;
    MakeHostDriveSource()->Roots(roots);
    for (const std::string& root : roots) {
        const std::wstring wide = Utf8ToWide(root);
        DWORD found = 0;
        // Drives without a medium (an empty card reader) are passed over.
        const UINT before = ::SetErrorMode(SEM_FAILCRITICALERRORS);
        const BOOL known =
            ::GetVolumeInformationW(wide.c_str(), nullptr, 0, &found, nullptr, nullptr, nullptr, 0);
        ::SetErrorMode(before);
        // If two volumes share a serial, the first in the order of Roots wins.
        if (known && SerialText(found) == serial) return root;
    }
    return std::nullopt;
}

std::string DefaultCatalogPath() {
    wchar_t buffer[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 32768);
    // The call returns 0 for a missing variable and the needed size when the buffer is too small;
    // both fall back to the current folder.
    const std::string base =
        length > 0 && length < 32768 ? WideToUtf8(std::wstring(buffer, length)) : std::string(".");
    return base + "\\Folvex\\catalog.db";
}

}  // namespace folvex
