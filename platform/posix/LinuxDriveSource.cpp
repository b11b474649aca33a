#include "platform/posix/LinuxDriveSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/MountTable.h"

namespace folvex {

const PathRules kHostPathRules = PathRules::posix;

std::shared_ptr<DriveSource> MakeHostDriveSource() { return std::make_shared<LinuxDriveSource>(); }

namespace {

// Reads up to `limit` bytes; files under /proc report a size of 0, so the
// file is read until its end rather than by its size.
bool ReadBytes(const std::string& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    if (path.find('\0') != std::string::npos) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    char buffer[16 * 1024];
    bool ok = true;
    while (bytes.size() < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

std::optional<std::vector<MountEntry>> ReadMountTable(const std::string& path) {
    // A mount table of tens of thousands of lines is still far below this.
    constexpr std::size_t kLimit = std::size_t{64} << 20;
    std::string text;
    if (!ReadBytes(path, text, kLimit)) return std::nullopt;
    return ParseMountInfo(text);
}

bool IsRemovableDevice(const MountEntry& mount) {
    if (mount.major == 0) return false;  // no block device behind it
    const std::string device =
        "/sys/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
    // A partition has no flag of its own; its disk has.
    for (const char* name : {"/removable", "/../removable"}) {
        std::string flag;
        if (ReadBytes(device + name, flag, 16) && !flag.empty()) return flag[0] == '1';
    }
    return false;
}

// The device number of the mount's block device: that of its source when
// the source is a device node (btrfs reports an anonymous number in the
// table), else the table's.
std::optional<dev_t> MountDevice(const MountEntry& mount, bool& sourceIsDevice) {
    sourceIsDevice = false;
    if (!mount.source.empty() && mount.source[0] == '/') {
        struct stat st {};
        if (::stat(mount.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            sourceIsDevice = true;
            return st.st_rdev;
        }
    }
    if (mount.major == 0) return std::nullopt;
    return makedev(mount.major, mount.minor);
}

// The udev links, named after the labels, that lead to the device.
bool LabelFromLinks(const std::string& folder, dev_t device, std::string& label) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == device) {
            label = DecodeLabelLinkName(name);
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The label in the superblock of the mounted device; needs read access to
// the device, which usually only the administrator has.
bool LabelFromDevice(const MountEntry& mount, std::string& label) {
    std::string head;
    if (!ReadBytes(mount.source, head, kSuperblockBytes)) return false;
    label = LabelFromSuperblock(mount.fsType, head);
    return true;
}

}  // namespace

LinuxDriveSource::LinuxDriveSource(std::string mountTable, std::string labelFolder)
    : m_mountTable(std::move(mountTable)), m_labelFolder(std::move(labelFolder)) {}

bool LinuxDriveSource::Roots(std::vector<std::string>& roots) {
    roots.clear();
    const auto mounts = ReadMountTable(m_mountTable);
    if (!mounts) return false;
    for (const auto& mount : *mounts) roots.push_back(mount.mountPoint);
    return true;
}

unsigned LinuxDriveSource::Kind(const std::string& root) {
    const auto mounts = ReadMountTable(m_mountTable);
    if (!mounts) return driveUnknown;
    const MountEntry* mount = FindMount(*mounts, root);
    if (mount == nullptr) return driveNoRootDir;
    return MountKind(*mount, IsRemovableDevice(*mount));
}

bool LinuxDriveSource::CanCreateFilesIn(const std::string& folder) {
    if (folder.empty() || folder.find('\0') != std::string::npos) return true;
    // The effective user's rights, as the open will meet them.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

bool LinuxDriveSource::Label(const std::string& root, std::string& label) {
    label.clear();
    const auto mounts = ReadMountTable(m_mountTable);
    if (!mounts) return false;
    const MountEntry* mount = FindMount(*mounts, root);
    if (mount == nullptr) return false;
    bool sourceIsDevice = false;
    const auto device = MountDevice(*mount, sourceIsDevice);
    if (device && LabelFromLinks(m_labelFolder, *device, label)) return true;
    // A file system without a device node (tmpfs, proc, a network share)
    // has no label to read.
    if (!sourceIsDevice) return true;
    return LabelFromDevice(*mount, label);
}

DriveFacts FolderDriveFacts(const std::string& folder) {
    DriveFacts facts;
    struct statvfs volume {};
    if (::statvfs(folder.c_str(), &volume) == 0 && volume.f_blocks != 0)
        facts.size = static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize;
    // The mount point: the last folder upwards on the same device.
    std::error_code error;
    std::filesystem::path at = std::filesystem::canonical(folder, error);
    struct stat status {};
    if (error || ::stat(at.c_str(), &status) != 0) return facts;
    while (at.has_relative_path()) {
        struct stat parent {};
        if (::stat(at.parent_path().c_str(), &parent) != 0 || parent.st_dev != status.st_dev) break;
        at = at.parent_path();
    }
    std::string label;
    if (LinuxDriveSource().Label(at.string(), label) && !label.empty()) facts.label = label;
    return facts;
}

}  // namespace folvex
