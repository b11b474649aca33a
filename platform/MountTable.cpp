/*
 * Turns the kernel's text table of mounts into entries, sorts a mount into one of four drive
 * kinds, and reads a volume's label from raw bytes or from an escaped link name. ParseMountInfo
 * produces the entries that FindMount searches and MountKind classifies; the label functions stand
 * apart and need only the file system type and the bytes, or the name. The code opens no file or
 * device itself: callers pass in the text or bytes. Malformed input raises no error here: a bad
 * table line is skipped, and an unrecognised superblock gives an empty label.
 */
#include "platform/MountTable.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "platform/DriveSource.h"

namespace folvex {

namespace {

// Runs of blanks count as one separator, so no field is empty. The fields are views into `line`
// and are valid only as long as its text.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        std::size_t stop = line.find(' ', start);
        if (stop == std::string_view::npos) stop = line.size();
        fields.push_back(line.substr(start, stop - start));
        at = stop;
    }
    return fields;
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes blank, tab, newline and backslash in names as \ooo.
std::string DecodeOctalEscapes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            // For example \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank. Three octal digits can
            // reach 511, hence the mask to one byte below.
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out += static_cast<char>(static_cast<unsigned char>(value & 0xFF));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

bool ParseDeviceNumber(std::string_view field, unsigned& major, unsigned& minor) {
    const auto colon = field.find(':');
    if (colon == std::string_view::npos) return false;
    const char* begin = field.data();
    const char* middle = begin + colon;
    const char* end = begin + field.size();
    const auto first = std::from_chars(begin, middle, major);
    const auto second = std::from_chars(middle + 1, end, minor);
    // Both numbers must fill their side of the colon: "8:1" gives 8 and 1, while "8:1x" and ":1"
    // fail. On failure `major` may already have been written.
    return first.ec == std::errc() && first.ptr == middle && second.ec == std::errc() &&
           second.ptr == end;
}

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> names) {
    for (const auto name : names) {
        if (value == name) return true;
    }
    return false;
}

// The bytes of a label field: up to its first zero byte, trailing blanks cut
// where the format pads with blanks.
std::string LabelField(std::string_view head, std::size_t offset, std::size_t length,
                       bool blankPadded) {
    // A field that is only partly inside `head` counts as absent, so a cut label is never
    // returned.
    if (head.size() < offset + length) return {};
    std::string_view field = head.substr(offset, length);
    const auto zero = field.find('\0');
    if (zero != std::string_view::npos) field = field.substr(0, zero);
    if (blankPadded) {
        const auto last = field.find_last_not_of(' ');
        field = last == std::string_view::npos ? std::string_view() : field.substr(0, last + 1);
    }
    return std::string(field);
}

// The size is tested first because substr throws when the offset lies past the end.
bool HasBytes(std::string_view head, std::size_t offset, std::string_view bytes) {
    return head.size() >= offset + bytes.size() && head.substr(offset, bytes.size()) == bytes;
}

// Past the end it gives 0x100, which no byte can equal, so a signature test on a short `head`
// fails without a size check of its own.
unsigned Byte(std::string_view head, std::size_t offset) {
    return offset < head.size() ? static_cast<unsigned char>(head[offset]) : 0x100;
}

std::string FatLabel(std::string_view head) {
    if (Byte(head, 510) != 0x55 || Byte(head, 511) != 0xAA) return {};
    // A zero 16-bit FAT size (offset 22) marks FAT32, whose extended boot
    // record starts 28 bytes later than that of FAT12 and FAT16.
    const bool fat32 = Byte(head, 22) == 0 && Byte(head, 23) == 0;
    // The signature byte is thus at 38 or 66 and the label at 43 or 71. The test of bytes 510 and
    // 511 has already shown that `head` reaches that far.
    const std::size_t record = fat32 ? 64 : 36;
    if (Byte(head, record + 2) != 0x29) return {};
    std::string label = LabelField(head, record + 7, 11, true);
    // The placeholder that formatting tools write for a volume without a label; its padding blanks
    // are already cut.
    if (label == "NO NAME") return {};
    return label;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t stop = text.find('\n', at);
        if (stop == std::string_view::npos) stop = text.size();
        const auto fields = SplitFields(text.substr(at, stop - at));
        at = stop + 1;

        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        // The search for the dash starts at field 6, after the fixed fields, and passes however
        // many optional ones there are. Type and source must follow it; the super options may be
        // missing.
        if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
        MountEntry mount;
        if (!ParseDeviceNumber(fields[2], mount.major, mount.minor)) continue;
        // Decoded only after the split: a mount point written as /media/My\040Disk would otherwise
        // break into two fields at its blank.
        mount.mountPoint = DecodeOctalEscapes(fields[4]);
        mount.mountOptions = std::string(fields[5]);
        mount.fsType = DecodeOctalEscapes(fields[dash + 1]);
        mount.source = DecodeOctalEscapes(fields[dash + 2]);
        if (dash + 3 < fields.size()) mount.superOptions = std::string(fields[dash + 3]);
        if (mount.mountPoint.empty() || mount.mountPoint[0] != '/') continue;
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

// Compares whole items between commas, so "ro" is not found in "errors=remount-ro".
bool HasMountOption(std::string_view options, std::string_view option) {
    std::size_t at = 0;
    while (at <= options.size()) {
        std::size_t comma = options.find(',', at);
        if (comma == std::string_view::npos) comma = options.size();
        if (options.substr(at, comma - at) == option) return true;
        at = comma + 1;
    }
    return false;
}

// The order of the tests decides: a read-only network mount is driveCdRom, not driveRemote, and a
// network mount is driveRemote whatever `removableDevice` says.
unsigned MountKind(const MountEntry& mount, bool removableDevice) {
    const bool readOnly = HasMountOption(mount.mountOptions, "ro") ||
                          HasMountOption(mount.superOptions, "ro") ||
                          IsOneOf(mount.fsType, {"iso9660", "udf", "squashfs", "erofs", "cramfs"});
    if (readOnly) return driveCdRom;
    const bool remote = IsOneOf(mount.fsType, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs",
                                               "9p", "afs", "ceph", "glusterfs", "lustre", "davfs",
                                               "fuse.sshfs", "fuse.rclone", "fuse.glusterfs"});
    if (remote) return driveRemote;
    if (removableDevice) return driveRemovable;
    return driveFixed;
}

const MountEntry* FindMount(const std::vector<MountEntry>& mounts, std::string_view root) {
    const MountEntry* found = nullptr;
    for (const auto& mount : mounts) {
        // No break here: when several mounts share a mount point, the last in the table wins, as a
        // later mount covers the earlier ones. The pointer returned is into `mounts` and ends with
        // it.
        if (mount.mountPoint == root) found = &mount;
    }
    return found;
}

// `head` must start at byte 0 of the volume, as the offsets are absolute. It has to reach the end
// of the label field: 1160 bytes for ext, 32840 for iso9660, 66091 for btrfs. With less, the label
// comes back empty.
std::string LabelFromSuperblock(std::string_view fsType, std::string_view head) {
    if (IsOneOf(fsType, {"ext2", "ext3", "ext4"})) {
        // The magic number 0xEF53 is stored low byte first.
        if (Byte(head, 1024 + 0x38) != 0x53 || Byte(head, 1024 + 0x39) != 0xEF) return {};
        return LabelField(head, 1024 + 0x78, 16, false);
    }
    if (fsType == "iso9660") {
        constexpr std::size_t pvd = 16 * 2048;
        if (Byte(head, pvd) != 1 || !HasBytes(head, pvd + 1, "CD001")) return {};
        return LabelField(head, pvd + 40, 32, true);
    }
    if (IsOneOf(fsType, {"vfat", "msdos", "fat"})) return FatLabel(head);
    if (fsType == "xfs") {
        if (!HasBytes(head, 0, "XFSB")) return {};
        return LabelField(head, 108, 12, false);
    }
    if (fsType == "btrfs") {
        constexpr std::size_t super = 0x10000;
        if (!HasBytes(head, super + 0x40, "_BHRfS_M")) return {};
        return LabelField(head, super + 0x12B, 0x100, false);
    }
    return {};
}

std::string DecodeLabelLinkName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned value = 0;
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const auto result =
                std::from_chars(name.data() + i + 2, name.data() + i + 4, value, 16);
            // Both characters must be hex digits: "My\x20Disk" becomes "My Disk", but in "\x2g"
            // the parse stops after one digit and the text is kept as it stands.
            if (result.ec == std::errc() && result.ptr == name.data() + i + 4) {
                out += static_cast<char>(static_cast<unsigned char>(value));
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

}  // namespace folvex
