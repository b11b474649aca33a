#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace folvex {

class CFileFind;
struct FileStatus;

// Counts of the entries listed so far (skipped and ignored entries are not
// counted), for progress lines and summaries.
struct WalkProgress {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    // Listed folders that could not be read for their access rights.
    std::uint64_t unreadable = 0;
};

// What became of an entry between two snapshots, for the writers of a
// comparison; `none` in a plain listing.
enum class EntryChange : unsigned char { none, same, added, removed, changed };

// One side of a comparison as the comparison's page names it.
struct ComparedSide {
    std::string_view folder;        // its listed folder's full path
    std::string_view snapshotFile;  // the snapshot's file name; empty: the folder, walked
    // Its total size in bytes where it tells one (see SnapshotDiffOptions);
    // partial: a sum that misses entries whose size it does not tell.
    std::optional<std::uint64_t> size;
    bool sizePartial = false;
    std::string_view created;  // its date as its snapshot states it; empty: not known
};

// The job's request as a list shows it in its header. Host texts are the
// host's bytes (UTF-8 on Linux); a writer encodes them.
struct ListRoot {
    std::string_view path;          // the listed folder as given to the job
    std::string_view fullPath;      // the same, made absolute
    std::string_view name;          // the root line: last component, "/" or "C:"
    std::string_view title;         // program title
    std::string_view ruleName;      // "All Dirs and Files", "Dirs only" or the rule's own
    std::optional<int> levels;      // the depth limit; empty: all levels
    bool unknownLevelMode = false;  // see ListRequest
    std::tm created{};              // local time of the job
    // Where this list stands among the lists of one output (several
    // folders make one list after another).
    bool firstList = true;
    bool lastList = true;
    // A comparison: the entries carry their change, and this is the older
    // side it was compared with (its full path).
    bool changes = false;
    std::string_view comparedWith{};
    // A comparison's two sides, each named once.
    ComparedSide older{};
    ComparedSide newer{};
    // The listing's date as a snapshot states it ("2024-03-05T09:07:00"),
    // for a listing read back from one; empty: `created`.
    std::string_view createdText{};
    // The drive the folder is on, where the host or the snapshot tells.
    std::optional<std::string> driveLabel{};
    std::optional<std::uint64_t> driveSize{};
    // The snapshot file a catalog read this folder from; empty otherwise.
    std::string_view snapshotFile{};
};

// One listed entry, reported before anything below it.
struct ListEntry {
    std::string_view name;  // the entry's own name, host bytes, no path
    // The folder enumeration whose current entry this is, for what a writer
    // wants beyond the name: find.GetFilePath() is the entry's full path.
    const CFileFind& find;
    bool isFolder;
    int depth;    // 0 for the listed folder's own entries
    bool isLast;  // no later listed entry in the same folder
    // The walk lists what is below this folder next, then reports
    // LeaveFolder for it. False for files, for folders at the depth limit
    // or the level limit, and for folders that cannot be opened, are links
    // that are not followed, would close a loop or lie on another file
    // system when the walk stays on one.
    bool entered;
    // Text that goes between the branch glyph and the name: the brackets
    // of sizes and times that a writer in front of the text list adds.
    std::string_view details{};
    EntryChange change = EntryChange::none;
    // The mark that goes after the name (-F: '/', '@', '|', '=', '*'); '\0'
    // for none.
    char mark = '\0';
    // The entry's comment from tree's .info files (--info); empty: none.
    // Lines are separated by '\n'.
    std::string_view info{};
};

// An entry as a writer makes its text ahead (AheadLines::AppendEntry), on
// the thread that read its folder.
struct AheadEntry {
    std::string_view name;  // the entry's own name, host bytes, no path
    bool isFolder = false;
    bool isLast = false;  // no later listed entry in the same folder
    int depth = 0;        // 0 for the listed folder's own entries
    // What the read of its folder told of the entry, when the lines ask for
    // statuses (AheadLines::Statuses); null when they do not, or when the
    // host could not tell.
    const FileStatus* status = nullptr;
    // What a writer in front of the text list adds, as in ListEntry: the
    // brackets between the glyph and the name, and the mark after it.
    std::string_view details{};
    char mark = '\0';
};

// The text of a writer that lets it be made ahead, away from the walk's
// thread: each folder's listed entries as the output holds them, so that
// the walk only puts the bytes in order (ListOutput::PutLines). Const and
// without state of its own, so that several threads may make text at once.
//
// The walk splices, for a folder whose entries are at `depth`:
//
//   Opening(depth)                     when it lists any entry, then for each:
//     Between(depth)                   before every entry but the first
//     Entry(prefix, e)                 the entry's text up to what is below it
//       [ what is below e, made as this, when the walk goes below it ]
//     EntryEnd(e)                      what follows that: a folder's end tag
//   Closing(prefix, depth)             after the last, when it lists any
//
// so a folder the walk does not go below (at the depth limit, refused, over
// the file limit) is its Entry and EntryEnd with nothing between, and one
// below which nothing is listed is the same. The text list has only
// entries; JSON, for one, opens a folder's "contents" and parts its entries
// with commas.
//
// `prefix` is the prefix groups of the folder's entries, one per folder
// above them (the text list's bars, an indent), and stands first in every
// Entry and Closing: deep down, where a folder's text would grow with its
// depth, it is made with an empty prefix, and the walk puts its own in
// front of each Entry and Closing instead. So Opening, Between and EntryEnd
// never hold the prefix, and a line of such a writer begins only with an
// Entry or a Closing.
class AheadLines {
  public:
    virtual ~AheadLines() = default;
    // Appends the prefix group that the entries of a folder get in the
    // column of the folder's own line, the last listed one of its folder or
    // not. A writer without prefix groups appends nothing.
    virtual void AppendPrefixGroup(std::string&, bool /*isLast*/) const {}
    // Whether the entries' text shows what their status says (sizes, times,
    // owners, modes, inodes): the walk then gives each entry the status its
    // folder's read asked.
    virtual bool Statuses() const { return false; }
    virtual void AppendOpening(std::string&, int /*depth*/) const {}
    virtual void AppendClosing(std::string&, std::string_view /*prefix*/, int /*depth*/) const {}
    virtual void AppendBetween(std::string&, int /*depth*/) const {}
    // Appends the text of an entry whose folder's entries have `prefix`
    // (the listed folder's have none): for the text list its whole line.
    virtual void AppendEntry(std::string& out, std::string_view prefix,
                             const AheadEntry& entry) const = 0;
    virtual void AppendEntryEnd(std::string&, const AheadEntry&) const {}

    // What every line begins with before its prefix groups (a switch of the
    // terminal's character set): lines made without their prefix groups
    // leave it out, and the walk writes it before the prefix it puts in
    // front of them.
    virtual std::string_view LineOpening() const { return {}; }
};

// What the walk reports, and one implementation per output format: the text
// list file is one (TextListWriter), others may compute sizes or sums as
// entries stream by. Calls come in walk order:
//
//   Begin(root)
//   Entry(e) for each listed entry, depth first, pre-order; when
//     e.entered, the entries below it follow and then LeaveFolder(e.depth)
//   End(counts)
//
// Whether an entry is the last listed one of its folder is known when it is
// reported, so a writer never needs to go back over what it wrote. A writer
// signals a failure of its output by throwing (the text writer throws
// CFileException); the walk stops there, and End is not called.
class ListOutput {
  public:
    virtual ~ListOutput() = default;
    // Non-null when this output's lines may be made ahead: the walk then
    // reports no Entry and LeaveFolder, and hands over the lines of
    // AheadLines in walk order to PutLines instead. Asked after Begin, for
    // the list it began.
    virtual const AheadLines* LinesAhead() const { return nullptr; }
    virtual void PutLines(std::string_view lines) { (void)lines; }
    // With lines made ahead: the status of the entry at `path`, which its
    // text shows as not known, could not be read for another reason than
    // the entry having gone (errno value `osError`). Told in walk order, as
    // a writer that asks each entry's status as it comes meets them.
    virtual void StatusNotRead(const std::string& path, int osError) {
        (void)path;
        (void)osError;
    }
    virtual void Begin(const ListRoot& root) = 0;
    virtual void Entry(const ListEntry& entry) = 0;
    // The walk is done with the folder of the Entry at `depth` that was
    // reported last and had `entered` set.
    virtual void LeaveFolder(int depth) = 0;
    virtual void End(const WalkProgress& counts) = 0;
};

}  // namespace folvex
