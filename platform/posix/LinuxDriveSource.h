#pragma once

#include <string>
#include <vector>

#include "platform/DriveSource.h"

namespace folvex {

// Mounted file systems as drives. Roots are the mount points of the mount
// table, in its order. Kinds: a read-only mount or a file system of a
// read-only kind (iso9660, udf, squashfs, erofs, cramfs) is driveCdRom, a
// network file system driveRemote, a file system on a removable device
// driveRemovable, any other (tmpfs included) driveFixed. Labels are the file
// system labels of the mounted devices.
class LinuxDriveSource final : public DriveSource {
  public:
    // The paths are for tests; the defaults are the running system's.
    explicit LinuxDriveSource(std::string mountTable = "/proc/self/mountinfo",
                              std::string labelFolder = "/dev/disk/by-label");

    bool Roots(std::vector<std::string>& roots) override;
    unsigned Kind(const std::string& root) override;
    bool Label(const std::string& root, std::string& label) override;
    bool CanCreateFilesIn(const std::string& folder) override;

  private:
    std::string m_mountTable;
    std::string m_labelFolder;
};

}  // namespace folvex
