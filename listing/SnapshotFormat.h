#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "listing/ListOutput.h"
#include "platform/Encoding.h"

namespace folvex {

// How a JSON string is meant to be read. Inside an HTML page the text also
// stands in a <script> element, which the first "</" followed by "script"
// would end whatever JSON thinks: there '<', '>' and '&' are escaped too.
enum class JsonFlavor { plain, html };

// Appends `hostText` as a quoted JSON string whose decoded text follows the
// escape scheme of the list file: valid UTF-8 passes through; a byte that is
// not part of valid UTF-8 becomes the four characters \xHH (upper-case hex),
// written as "\\xHH", and a backslash becomes two, written as "\\\\", so
// every decoded name maps back to exactly one name. Quotes and control
// characters (C0, DEL, C1 and bidirectional controls) get JSON escapes.
// Where the backslash is the path separator (BackslashRule::separator, on
// Windows) it stays one in the decoded text, as in the list, and an 'x'
// after it that would read as \xHH (digits in either case) is itself \x78.
void AppendJsonString(std::string& out, std::string_view hostText,
                      JsonFlavor flavor = JsonFlavor::plain,
                      BackslashRule backslash = HostBackslashRule());

// The listing's date as snapshots state it, local time without an offset:
// "2024-03-05T09:07:00"; the snapshot's own text when it has one.
std::string SnapshotCreatedText(const std::tm& created, std::string_view given = {});

// What a comparison writes for a change: "added", "removed", "changed",
// "unchanged"; the list's mark before a name: "+ ", "- ", "~ ", "  "; the
// HTML page's code: "+", "-", "~", "". Empty for EntryChange::none.
std::string_view ChangeWord(EntryChange change);
std::string_view ChangeMark(EntryChange change);
std::string_view ChangeCode(EntryChange change);

// A size as `tree -h` prints it: bytes below 1024 as a number, else one
// decimal below 10 units and none from 10 on, with the 1024-based unit
// letter (K, M, G, T, P, E). No padding: 3, 2.9K, 10K, 1.0M. With `si` as
// `tree --si` prints it: powers of 1000 and the letters k, M, G, T, P, E.
std::string HumanSize(std::uint64_t size, bool si = false);

// How much of a size is known: all of it; nothing, as the entry's status
// could not be read; or, for a --du sum, part of it, as the status of an
// entry it counts could not be read (the sum is short).
enum class SizeState { known, unknown, partial };

// The size field as it stands in the list's brackets: bytes right-aligned
// in 11 columns, or the human form right-aligned in 4 (tree's widths); "?"
// for an unknown size, and a short sum with "+" after it.
void AppendSizeField(std::string& out, std::uint64_t size, bool human,
                     SizeState state = SizeState::known, bool si = false);

// An entry's kind and permissions as ls -l and tree -p print them,
// "drwxr-xr-x" (the set-id and sticky bits as s, S, t, T); `mode` is
// FileStatus::mode.
std::string PermissionText(std::uint32_t mode);
// Its 12 permission bits in octal, four digits, as tree -J writes "mode":
// "0755".
std::string ModeOctal(std::uint32_t mode);
// The mark ls -F and tree -F put after a name: '/' folder, '@' link, '|'
// fifo, '=' socket, '*' executable file; '\0' for none. `isFolder` is what
// the walk says, for a status that could not be read (`mode` 0).
char KindMark(std::uint32_t mode, bool isFolder);

// What a listing adds to each entry, from the options -s, -h, --si, --du,
// -D, --timefmt, --inodes, --device, -p, -u, -g and -F.
struct EntryDetailOptions {
    bool size = false;       // -s: bytes
    bool human = false;      // -h: sizes as HumanSize
    bool du = false;         // --du: a folder's size is its own plus all listed below it
    bool time = false;       // -D: modification time
    std::string timeFormat;  // --timefmt: strftime format; empty for ISO 8601
    bool si = false;         // --si: human sizes in powers of 1000 (with human)
    bool inode = false;      // --inodes
    bool device = false;     // --device
    bool permissions = false;  // -p: kind and permissions
    bool user = false;         // -u: the owner's user name
    bool group = false;        // -g: the owner's group name
    bool kindMark = false;     // -F: a mark after the name (text list only)

    bool Sizes() const { return size || human || du; }
    // The facts that stand before the size in tree's brackets.
    bool Facts() const { return inode || device || permissions || user || group; }
    // Whether a text list's entries get brackets.
    bool Brackets() const { return Sizes() || time || Facts(); }
    bool Any() const { return Brackets() || kindMark; }
};

// What the host says of one entry; `known` is false when it could not be
// asked (the entry vanished, or access was refused). The owner's names are
// looked up only when asked for.
struct EntryStatus {
    std::uint64_t size = 0;
    std::int64_t mtime = 0;  // seconds since 1970-01-01 UTC
    bool known = false;
    std::uint32_t mode = 0;  // FileStatus::mode
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
    std::string user{};
    std::string group{};
};

// Formats modification times in local time: ISO 8601 with the offset from
// UTC ("2024-03-05T09:07:00+01:00"), or the strftime format given. Keeps the
// last result, as neighbouring entries often share a time.
class EntryTimeFormatter {
  public:
    explicit EntryTimeFormatter(std::string format = {});
    const std::string& Format(std::int64_t seconds);

  private:
    std::string m_format;
    std::string m_text;
    std::int64_t m_seconds = 0;
    bool m_valid = false;
};

// Local time of `seconds` as ISO 8601 with the offset, from the broken-down
// local time and the offset in seconds east of UTC.
std::string IsoLocalTime(int year, int month, int day, int hour, int minute, int second,
                         long offsetSeconds);

// Folder sums for --du while entries stream by: a folder is opened with its
// own size, every entry listed inside it adds its size, and closing it gives
// its total, which then counts for the folder around it. Sums stop at the
// largest value instead of wrapping. A size that is not known (or a sum that
// is short) makes every sum that counts it short.
class FolderSums {
  public:
    struct Sum {
        std::uint64_t size = 0;
        bool complete = true;
    };

    void Open(std::uint64_t ownSize, bool known = true);
    void Add(std::uint64_t size, bool known = true);
    Sum Close();
    bool Empty() const { return m_open.empty(); }

  private:
    std::vector<Sum> m_open;
};

}  // namespace folvex
