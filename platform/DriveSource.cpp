#include "platform/DriveSource.h"

namespace folvex {

bool IsSystemLeadByte(unsigned char) { return false; }

bool IsCodePage936LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

std::shared_ptr<DriveSource> MakeHostDriveSource() {
#ifdef _WIN32
    return std::make_shared<WindowsDriveSource>();
#else
    return std::make_shared<LinuxDriveSource>();
#endif
}

}  // namespace folvex
