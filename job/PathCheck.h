#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveSource.h"

namespace folvex {

// Judges whether a typed or picked text is a usable local path for the
// folder or the list file, and records whether its drive can be written.
// It looks at the text and asks the drive source; it never looks for the
// folder or file itself and does not judge the characters of names.
//
// Windows rules: a letter of an existing drive, a colon, and either nothing
// more or a backslash followed by text with no colon and no double
// backslash. The searches for backslashes and colons step over double-byte
// characters of the code page, so a second byte never counts as either.
//
// POSIX rules: an absolute path without "//". Its drive is the mount point
// that is its longest prefix, whole names only.
//
// Under both, the empty path is valid, and a path holding a zero byte is
// not: no host call can take it whole.
class CPathChecker {
  public:
    explicit CPathChecker(std::shared_ptr<DriveSource> drives = MakeHostDriveSource(),
                          PathRules rules = kHostPathRules,
                          LeadByteTest isLeadByte = IsSystemLeadByte);

    // True when the path is acceptable; with bRequireWritable, only on a
    // drive that can be written. Always sets m_bWritable; refreshes m_drives
    // once the path has passed the tests of its form that come first.
    bool IsValidPath(const std::string& path, bool bRequireWritable);

    // Refills m_drives from the drive source.
    void RefreshDrives();

    // The root in m_drives of the drive `path` lies on, as IsValidPath finds
    // it; empty when none matches.
    std::string DriveRootOf(const std::string& path) const;

    PathRules Rules() const { return m_rules; }
    DriveSource& Drives() const { return *m_source; }
    const LeadByteTest& LeadBytes() const { return m_isLeadByte; }

    // The drive roots of the last refresh, in the order reported.
    std::vector<std::string> m_drives;
    // True when the drive of the last path judged can be written, or when
    // no drive was judged.
    bool m_bWritable = true;

  private:
    bool IsValidWindowsPath(const std::string& path, bool bRequireWritable);
    bool IsValidPosixPath(const std::string& path, bool bRequireWritable);
    // Steps over one character: two bytes for a lead byte that has a byte
    // after it, else one.
    std::size_t NextChar(const std::string& text, std::size_t at) const;

    std::shared_ptr<DriveSource> m_source;
    PathRules m_rules;
    LeadByteTest m_isLeadByte;
};

// Whether the last name of a Windows path names a device rather than a file:
// CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9 (also with the digits
// 1, 2, 3 written superscript), in any case, with or without an extension
// and blanks before it. Windows opens the device for any such name in any
// folder, so a list written there would go to the device.
bool IsWindowsDeviceName(std::string_view path);

// What a front says when a list file would be such a device.
inline constexpr const char* kDeviceNameMessage =
    "This name is a device on Windows (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9), not a file. "
    "Please choose another list file name.";

// A typed path made absolute against `currentFolder` (when it is relative),
// as the host would take it from that folder: "." and doubled separators
// go, and ".." keeps the host's meaning. The part up to the last ".." is
// resolved on the file system, so "lnk/.." names the parent of the link's
// target, not the folder that holds the link; where that part cannot be
// resolved, the ".." stays and the path fails where the host would fail it.
// An absolute path is taken the same way from its root, unless it holds a
// doubled separator, which is left for the path check to refuse. An empty
// path, or a relative one with an empty `currentFolder`, is returned as
// given.
std::string MakeAbsolutePath(const std::string& path, const std::string& currentFolder);

}  // namespace folvex
