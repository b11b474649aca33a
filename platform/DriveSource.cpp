#include "platform/DriveSource.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace folvex {

bool IsSystemLeadByte(unsigned char byte) {
#ifdef _WIN32
    return ::IsDBCSLeadByte(byte) != FALSE;
#else
    (void)byte;
    return false;
#endif
}

bool IsCodePage936LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

bool ReadDriveReport(const std::function<std::size_t(std::size_t, char*)>& query,
                     std::vector<std::string>& roots) {
    roots.clear();
    constexpr int kAttempts = 4;
    std::size_t size = 256;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<char> buffer(size, '\0');
        const std::size_t length = query(size, buffer.data());
        if (length == 0) return false;
        // The report and its final zero byte must lie inside the buffer;
        // a longer answer is the size the report needs now.
        if (length >= size) {
            size = length + 1;
            continue;
        }
        std::string root;
        for (std::size_t i = 0; i < length; ++i) {
            if (buffer[i] != '\0') {
                root += buffer[i];
            } else if (!root.empty()) {
                roots.push_back(std::move(root));
                root.clear();
            }
        }
        return true;
    }
    return false;
}

std::shared_ptr<DriveSource> MakeHostDriveSource() {
#ifdef _WIN32
    return std::make_shared<WindowsDriveSource>();
#else
    return std::make_shared<LinuxDriveSource>();
#endif
}

}  // namespace folvex
