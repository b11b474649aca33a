#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folvex {

// One line of the Linux mount table (/proc/self/mountinfo).
struct MountEntry {
    unsigned major = 0;  // device number of the mounted file system
    unsigned minor = 0;
    std::string mountPoint;
    std::string mountOptions;  // of this mount: "ro" or "rw" first
    std::string fsType;
    std::string source;        // "/dev/sda1", "tmpfs", "server:/export", ...
    std::string superOptions;  // of the file system itself
};

// Parses mountinfo text, lines in the table's order. The octal escapes of
// the table (\040 for a blank, \134 for a backslash, ...) are decoded. A
// line without the fields of the format is skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Whether a comma-separated option list holds `option` as a whole item.
bool HasMountOption(std::string_view options, std::string_view option);

// The drive kind of a mount (DriveKind values); see LinuxDriveSource.
unsigned MountKind(const MountEntry& mount, bool removableDevice);

// The mount whose mount point `root` is; the last one when several file
// systems were mounted there (it hides the others). Null when none.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, std::string_view root);

// How many bytes from the start of a device LabelFromSuperblock looks at.
inline constexpr std::size_t kSuperblockBytes = 68 * 1024;

// The label stored in the superblock of a file system of type `fsType`
// (ext2/3/4, iso9660, vfat, xfs, btrfs), given the first bytes of its
// device. Trailing blanks of padded labels are cut. Empty when the type is
// not one of these, the bytes do not carry its signature, or no label is set.
std::string LabelFromSuperblock(std::string_view fsType, std::string_view head);

// The label a /dev/disk/by-label link name stands for: "\xNN" escapes, with
// which blanks and slashes are written there, decoded.
std::string DecodeLabelLinkName(std::string_view name);

}  // namespace folvex
