#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "snapshot/SnapshotItem.h"

namespace folvex {

// The reader's quick path: a snapshot as JsonListWriter lays it out, one
// entry per line, read a block of whole lines at a time on any thread.
//
//   [                                          start
//     {"type":"directory",...,"contents":[     open: an entry whose entries follow
//       {"type":"file",...},                   leaf: an entry on one line
//     ],"size":...},                           close: the end of an open entry
//   ,                                          separator, before the report
//     {"type":"report",...}                    report
//   ]                                          end
//
// (--noreport ends with an empty line before the "]".) A line's indent,
// two spaces a level, is the level of its entry, so a block is read without
// the lines before it: whether two lines may follow each other depends on
// nothing but the two, and the reader checks the pair at each block's
// start against the block before. A document that leaves this layout
// anywhere (blanks of another kind, members in another shape, an escape or
// a number this path does not take, anything the full reader would refuse)
// is not read here: the block says so, and the reader reads the document
// again from its start with the full reader.
namespace snapshotlines {

// No file system takes a name of more bytes than this (most stop at 255);
// a longer one is a damaged snapshot, as are the other texts beyond it.
inline constexpr std::size_t kMaxNameBytes = 4096;
// A listed folder's path: the longest a host takes (Windows: 32,767 UTF-16
// units, three UTF-8 bytes each at most).
inline constexpr std::size_t kMaxRootPathBytes = 98304;

// Whether `text` is well-formed UTF-8: no stray continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(const char* text, std::size_t length);
// What is wrong with the name of an entry read back (a root's is a full
// path), or nothing: a name no host gives to an entry, or one that would
// name another place than an entry of its folder.
const char* NameFault(const std::string& name, bool root);
// Empties an item, keeping its texts' room.
void ResetItem(SnapshotItem& item);

enum class Shape : unsigned char { none, start, open, leaf, close, separator, empty, report, end };

struct LineShape {
    Shape shape = Shape::none;
    bool comma = false;       // the line ends with the comma of a sibling
    std::uint32_t level = 0;  // the indent over two
};

// Whether `next` may follow `previous` in the writer's layout.
bool Follows(LineShape previous, LineShape next);

// One block's lines read into items.
struct LineBlock {
    std::vector<SnapshotItem> items;  // items[0, count) are the block's; kept for their room
    std::size_t count = 0;
    LineShape first;  // the block's first and last lines (none: the block has no line)
    LineShape last;
    bool known = false;  // every line is in the writer's layout
    // The ends of folders opened before the block, whose names are left
    // to the reader (their items, in order); and the folders still open at
    // its end, the outermost first.
    std::vector<std::size_t> endsBefore;
    std::vector<std::size_t> stillOpen;

    SnapshotItem& Add();
};

// Reads the whole lines of `text` (each ends with '\n') into `block`;
// false, with `block.known` false, at the first line it does not know. A
// folder's end gets the folder's name when the folder opened in the block.
// `scratch` keeps its room from one call to the next.
bool ReadLines(const char* text, std::size_t size, LineBlock& block, std::string& scratch);

}  // namespace snapshotlines
}  // namespace folvex
