#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Encoding.h"

namespace folvex {

// One step of a JSON snapshot read back (see JsonListWriter), in the order
// of the document:
//
//   root            a listed folder (name: its full path), depth -1
//     folder        a folder entry; its entries follow, then `leave`
//     file          a file entry
//     leave         the end of the folder entered last (or of the root)
//   report          the report object: counts, date and drive
//   end             the end of the document
//
// A folder without "contents" (empty, unreadable, at the level limit) is a
// `folder` followed at once by its `leave`. A leave has its folder's name,
// and states only what the folder's object states after its contents (a
// --du sum).
struct SnapshotItem {
    enum class Kind { root, folder, file, leave, report, end };
    Kind kind = Kind::end;
    // Host bytes: the escapes of the writer (\\ and \xHH) undone.
    std::string name;
    int depth = -1;  // -1 for a root and its leave; 0 for a root's own entries

    // What the document says of the entry's size and time. `size` is the
    // number of bytes, or with -h the human form; empty when the member is
    // null. A folder's --du sum follows its contents: it is set on `leave`.
    bool sizeListed = false;
    std::string size;
    bool sizeIsNumber = false;
    bool partial = false;
    bool timeListed = false;
    std::string time;  // empty when the member is null
    // The same as numbers, read with the item: the size in bytes where it
    // is stated as a number, the time in seconds since 1970-01-01 UTC where
    // it is one in the writer's form (ParseSnapshotTime).
    std::optional<std::uint64_t> bytes;
    std::optional<std::int64_t> seconds;

    // report: the counts, the date of the listing and the drive, where
    // known.
    std::uint64_t directories = 0;
    std::uint64_t files = 0;
    std::string created;
    std::optional<std::string> driveLabel;
    std::optional<std::uint64_t> driveSize;

    bool IsFolderLike() const { return kind == Kind::root || kind == Kind::folder; }
};

// A name as the JSON writer's escapes give it back: "\\" is one backslash
// (where the backslash is no separator), "\xHH" the byte HH; any other
// backslash stays as it is.
std::string HostNameOfSnapshotText(std::string_view text,
                                   BackslashRule backslash = HostBackslashRule());
// The same into `name`, which keeps its room.
void HostNameOfSnapshotText(std::string_view text, std::string& name,
                            BackslashRule backslash = HostBackslashRule());

// Seconds since 1970-01-01 UTC of an ISO 8601 time with its offset, as the
// writer puts it ("2024-03-05T09:07:00+01:00"); nothing for any other text.
std::optional<std::int64_t> ParseSnapshotTime(std::string_view text);

// The members of a snapshot's objects that this program writes and reads,
// known by their key; `none` for no member yet, `other` for any other key.
enum class SnapshotMember {
    none,
    type,
    name,
    size,
    time,
    created,
    partial,
    directories,
    files,
    contents,
    drive,
    label,
    other
};

SnapshotMember SnapshotMemberOf(std::string_view key);

// Empties what an item's members said (sizes, times, counts, date, drive),
// keeping the strings' room; its kind, name and depth stay.
void ClearItemFacts(SnapshotItem& item);

}  // namespace folvex
