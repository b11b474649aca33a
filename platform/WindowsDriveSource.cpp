/*
 * Answers drive queries on Windows through the ANSI system calls: the root paths, the type of a
 * drive and its volume label; on other systems it compiles to nothing.
 */
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

#include "platform/DriveSource.h"

namespace folvex {

bool WindowsDriveSource::Roots(std::vector<std::string>& roots) {
    return ReadDriveReport(
        [](std::size_t size, char* buffer) -> std::size_t {
            return ::GetLogicalDriveStringsA(static_cast<DWORD>(size), buffer);
        },
        roots);
}

unsigned WindowsDriveSource::Kind(const std::string& root) { return ::GetDriveTypeA(root.c_str()); }

bool WindowsDriveSource::Label(const std::string& root, std::string& label) {
    label.clear();
    char buffer[1024] = {};
    if (!::GetVolumeInformationA(root.c_str(), buffer, sizeof buffer, nullptr, nullptr, nullptr,
                                 nullptr, 0)) {
        // The label was cleared above, so a failed query leaves it empty.
        return false;
    }
    label.assign(buffer, ::strnlen(buffer, sizeof buffer));
    return true;
}

}  // namespace folvex

#endif  // _WIN32
