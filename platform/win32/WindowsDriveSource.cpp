/*
 * Answers questions about Windows drives through the Win32 volume calls, taking and giving UTF-8
 * and converting to UTF-16 around the calls. Kind and Label take a root such as Roots lists, while
 * FolderDriveFacts starts from a folder and finds the root of its volume itself. Nothing is kept
 * between calls.
 */
#include "platform/win32/WindowsDriveSource.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

#include "platform/win32/WinText.h"

namespace folvex {

const PathRules kHostPathRules = PathRules::windows;

std::shared_ptr<DriveSource> MakeHostDriveSource() {
    return std::make_shared<WindowsDriveSource>();
}

bool WindowsDriveSource::Roots(std::vector<std::string>& roots) {
    roots.clear();
    std::vector<std::wstring> wide;
    const bool reported = ReadDriveReport<wchar_t>(
        [](std::size_t size, wchar_t* buffer) -> std::size_t {
            return ::GetLogicalDriveStringsW(static_cast<DWORD>(size), buffer);
        },
        wide);
    // Whatever the report left in wide is passed on, even when the result is false.
    for (const auto& root : wide) roots.push_back(WideToUtf8(root));
    return reported;
}

unsigned WindowsDriveSource::Kind(const std::string& root) {
    const std::wstring wide = Utf8ToWide(root);
    if (wide.empty()) return driveNoRootDir;
    return ::GetDriveTypeW(wide.c_str());
}

bool WindowsDriveSource::Label(const std::string& root, std::string& label) {
    label.clear();
    const std::wstring wide = Utf8ToWide(root);
    if (wide.empty()) return false;
    wchar_t buffer[1024] = {};
    if (!::GetVolumeInformationW(wide.c_str(), buffer, 1024, nullptr, nullptr, nullptr, nullptr,
                                 0)) {
        return false;
    }
    label = WideToUtf8(std::wstring_view(buffer, ::wcsnlen(buffer, 1024)));
    return true;
}

// Label and size are looked up independently, so a volume without a label still gives its size;
// what cannot be read keeps the value DriveFacts starts with.
DriveFacts FolderDriveFacts(const std::string& folder) {
    DriveFacts facts;
    wchar_t volume[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(LongPath(folder).c_str(), volume, MAX_PATH)) return facts;
    // The root without the long form's prefix, as the volume calls take it.
    const std::wstring root = Utf8ToWide(PathFromSystem(volume));
    wchar_t label[MAX_PATH + 1] = {};
    if (::GetVolumeInformationW(root.c_str(), label, MAX_PATH, nullptr, nullptr, nullptr, nullptr,
                                0) &&
        label[0] != L'\0') {
        facts.label = WideToUtf8(std::wstring_view(label, ::wcsnlen(label, MAX_PATH)));
    }
    ULARGE_INTEGER total{};
    // This argument receives the total open to the calling user, which a disk quota can make
    // smaller than the volume.
    if (::GetDiskFreeSpaceExW(root.c_str(), nullptr, &total, nullptr)) facts.size = total.QuadPart;
    return facts;
}

}  // namespace folvex
