#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folvex {

// Kinds of drive, numbered as the Windows drive-type query numbers them. A
// host without drive letters maps its file systems onto these (see
// platform/posix/LinuxDriveSource.h).
enum DriveKind : unsigned {
    driveUnknown = 0,
    driveNoRootDir = 1,
    driveRemovable = 2,
    driveFixed = 3,
    driveRemote = 4,
    driveCdRom = 5,
    driveRamDisk = 6,
};

// Whether a list file may be written onto a drive of this kind.
constexpr bool IsWritableKind(unsigned kind) {
    return kind == driveRemovable || kind == driveFixed || kind == driveRemote;
}

// What the host says about its drives. Every call asks afresh; nothing is
// kept between calls.
class DriveSource {
  public:
    virtual ~DriveSource() = default;
    // The drive roots in the order the host reports them. False, with `roots`
    // empty, when the host gives no report.
    virtual bool Roots(std::vector<std::string>& roots) = 0;
    // The kind of the drive at `root`; driveNoRootDir for a root the host
    // does not know, driveUnknown when it cannot tell.
    virtual unsigned Kind(const std::string& root) = 0;
    // The volume label of the drive at `root`. False, with `label` empty,
    // when it cannot be read; a volume without a label gives true and "".
    virtual bool Label(const std::string& root, std::string& label) = 0;
    // False when this user may not make a file in `folder` although it
    // exists: its permissions refuse it, or it lies on a read-only mount.
    // True when it can, and when the host cannot tell (a missing folder
    // is the open's to report).
    virtual bool CanCreateFilesIn(const std::string& folder) {
        (void)folder;
        return true;
    }
};

// What a snapshot states of the drive a folder is on: its volume label and
// its size in bytes, each where the host tells (a volume without a label has
// none here).
struct DriveFacts {
    std::optional<std::string> label;
    std::optional<std::uint64_t> size;
};

// The drive facts of the file system that holds `folder`.
DriveFacts FolderDriveFacts(const std::string& folder);

// The two ways of judging paths and naming drives: drive letters and
// backslashes, or one tree of mount points below "/".
enum class PathRules { windows, posix };

// The rules of the host this program runs on.
extern const PathRules kHostPathRules;

// Whether a byte starts a double-byte character of a multibyte code page.
using LeadByteTest = std::function<bool(unsigned char)>;

// The test for the program's own strings. They are UTF-8 on every host (the
// Windows build converts to and from the API's UTF-16), and no byte of a
// UTF-8 sequence is a backslash or a colon, so no byte counts as a lead
// byte.
bool IsSystemLeadByte(unsigned char byte);

// Code page 936 (simplified Chinese): lead bytes 81-FE.
bool IsCodePage936LeadByte(unsigned char byte);

// Reads a drive report of the form GetLogicalDriveStrings delivers: roots,
// each ended by a zero character, one more zero after the last. `query`
// fills a buffer of the given length and returns the report's length
// without the final zero, 0 on failure, or the length it needs when the
// buffer is too small. The first query uses 256 characters; a report that
// does not fit is asked for again with the length named, a few times at
// most, since drives can come and go between two queries; it is never read
// past its buffer. False, with `roots` empty, when no report fits.
template <class Char>
bool ReadDriveReport(const std::function<std::size_t(std::size_t, Char*)>& query,
                     std::vector<std::basic_string<Char>>& roots) {
    roots.clear();
    constexpr int kAttempts = 4;
    std::size_t size = 256;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<Char> buffer(size, Char{});
        const std::size_t length = query(size, buffer.data());
        if (length == 0) return false;
        if (length >= size) {
            size = length + 1;
            continue;
        }
        std::basic_string<Char> root;
        for (std::size_t i = 0; i < length; ++i) {
            if (buffer[i] != Char{}) {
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

// The drive source of the host this program runs on (LinuxDriveSource,
// WindowsDriveSource).
std::shared_ptr<DriveSource> MakeHostDriveSource();

}  // namespace folvex
