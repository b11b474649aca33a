/*
 * Ties a folder to the volume it lies on, and finds that volume's mount point again later. The way
 * out climbs from the folder to its mount point, looks that up in the mount table, and takes as
 * serial the name of the UUID link that leads to the same device. The way back starts from such a
 * name and tests the link against each current mount. Both directions share one matching test, so
 * they agree on what belongs together. The default catalog path is worked out here too.
 */
#include "platform/DriveIdentity.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/MountTable.h"
#include "platform/posix/LinuxDriveSource.h"
#include "platform/posix/UserFolders.h"

namespace folvex {

namespace {

constexpr char kUuidFolder[] = "/dev/disk/by-uuid";

std::vector<MountEntry> CurrentMounts() {
    // Read to the end of the stream, since files under /proc report a size of zero.
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseMountInfo(text);
}

std::string Canonical(const std::string& path) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    return error ? std::string() : resolved.string();
}

// Whether the UUID link `link` leads to the device of `mount`: by device
// number, or (btrfs reports an anonymous one) by the mount's source path.
bool LinkIsMount(const std::string& link, const MountEntry& mount) {
    struct stat device {};
    if (::stat(link.c_str(), &device) != 0) return false;
    if (S_ISBLK(device.st_mode) && major(device.st_rdev) == mount.major &&
        minor(device.st_rdev) == mount.minor)
        return true;
    // The stat above has already followed the link, so a source that does not resolve gives an
    // empty string that does not match the link's path.
    return !mount.source.empty() && mount.source.front() == '/' &&
           Canonical(link) == Canonical(mount.source);
}

std::string SerialOfMount(const MountEntry& mount) {
    DIR* folder = ::opendir(kUuidFolder);
    if (folder == nullptr) return {};
    std::string serial;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (LinkIsMount(std::string(kUuidFolder) + "/" + name, mount)) {
            serial = name;
            break;
        }
    }
    ::closedir(folder);
    return serial;
}

}  // namespace

DriveIdentity FolderDriveIdentity(const std::string& folder) {
    DriveIdentity identity;
    struct statvfs volume {};
    // When the call fails or the volume reports no blocks, size and free keep their defaults.
    // Blocks are counted in f_frsize units: 1000000 blocks of 4096 bytes make 4096000000.
    if (::statvfs(folder.c_str(), &volume) == 0 && volume.f_blocks != 0) {
        identity.size = static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize;
        identity.free = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    }
    // The mount point: the last folder upwards on the same device.
    std::error_code error;
    std::filesystem::path at = std::filesystem::canonical(folder, error);
    struct stat status {};
    if (error || ::stat(at.c_str(), &status) != 0) return identity;
    // parent_path only cuts text, so links had to be resolved first. With a volume mounted at
    // /mnt/usb, /mnt/usb/a/b climbs to /mnt/usb and stops, as /mnt has another device number; "/"
    // has no relative part and ends the loop.
    while (at.has_relative_path()) {
        struct stat parent {};
        if (::stat(at.parent_path().c_str(), &parent) != 0 || parent.st_dev != status.st_dev) break;
        at = at.parent_path();
    }
    identity.mountPoint = at.string();
    const std::vector<MountEntry> mounts = CurrentMounts();
    if (const MountEntry* mount = FindMount(mounts, identity.mountPoint)) {
        identity.fileSystem = mount->fsType;
        identity.serial = SerialOfMount(*mount);
    }
    std::string label;
    if (LinuxDriveSource().Label(identity.mountPoint, label) && !label.empty())
        identity.label = label;
    return identity;
}

std::optional<std::string> MountPointOfSerial(const std::string& serial) {
    // The serial becomes a file name below the UUID folder, so one that would name another place
    // is turned down.
    if (serial.empty() || serial.find('/') != std::string::npos || serial == "." || serial == "..")
        return std::nullopt;
    const std::string link = std::string(kUuidFolder) + "/" + serial;
    for (const MountEntry& mount : CurrentMounts()) {
        if (LinkIsMount(link, mount)) return mount.mountPoint;
    }
    return std::nullopt;
}

std::string DefaultCatalogPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
    const std::string base =
        data != nullptr && data[0] == '/' ? std::string(data) : UserHomeFolder() + "/.local/share";
    return base + "/folvex/catalog.db";
}

}  // namespace folvex
