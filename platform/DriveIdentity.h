#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace folvex {

// What the host tells of the file system that holds a folder, for a catalog
// that has to find the drive again wherever it is mounted next time.
struct DriveIdentity {
    std::string mountPoint;  // the root of the file system ("/media/disk", "E:\")
    // The file system's UUID on Linux, the volume serial number on Windows;
    // empty when the host does not tell (tmpfs, a network share).
    std::string serial;
    std::string fileSystem;  // "ext4", "vfat", "NTFS"; empty when unknown
    std::optional<std::string> label;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> free;  // bytes free for this user
};

// The identity of the file system that holds `folder`.
DriveIdentity FolderDriveIdentity(const std::string& folder);

// Where the file system with this serial is mounted now; nothing when it is
// not mounted (or the host cannot tell).
std::optional<std::string> MountPointOfSerial(const std::string& serial);

// The catalog's default file: $XDG_DATA_HOME/folvex/catalog.db (by default
// ~/.local/share/folvex/catalog.db) on Linux, %LOCALAPPDATA%\Folvex\catalog.db
// on Windows. The folder is not made here.
std::string DefaultCatalogPath();

}  // namespace folvex
