#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileFind.h"
#include "snapshot/SnapshotItem.h"

namespace folvex {

// A stream of snapshot items: a snapshot read as it is, or put in the walk's
// order.
class SnapshotItems {
  public:
    virtual ~SnapshotItems() = default;
    // The next item; false at the end (then `item` is `end`) or on a fault
    // (then Error() says which).
    virtual bool Next(SnapshotItem& item) = 0;
    // The next item without taking it; nullptr at the end or on a fault.
    virtual const SnapshotItem* Peek() = 0;
    // The next item where it stands, without a copy: it stays as it is
    // until the next call on this stream. nullptr at the end or on a fault.
    virtual const SnapshotItem* Take() { return Next(m_taken) ? &m_taken : nullptr; }
    virtual const std::string& Error() const = 0;

  private:
    SnapshotItem m_taken;
};

// Where a reader takes a document's bytes from: fills `into` with up to
// `size` bytes and says how many; fewer than `size` only at the end. Called
// on the reader's thread.
using SnapshotBytes = std::function<std::size_t(char* into, std::size_t size)>;
// The bytes of `file` from where it stands.
SnapshotBytes SnapshotFileBytes(std::FILE* file);

// How a reader of a file reads it: on how many threads (0: as the cores
// allow) and in blocks of how many bytes (0: the reader's own).
struct SnapshotReadOptions {
    unsigned threads = 0;
    std::size_t blockBytes = 0;
};

// Reads a JSON snapshot as a stream of items with RapidJSON's streaming
// (SAX) reader, which runs on a thread of its own a few hundred items ahead:
// what is held is one record per open folder and those items, whatever the
// size of the document. Members this program does not write are skipped.
//
// A file is first read in blocks of whole lines on a few threads at once,
// as JsonListWriter lays a snapshot out (see SnapshotLines.h), the blocks
// handed over in their order; a document in any other layout, or one the
// full reader would refuse, is read again from its start by the full
// reader, which gives the same items and says what is wrong where.
class SnapshotReader final : public SnapshotItems {
  public:
    // Reads from `file`, which stays open and is not closed here.
    explicit SnapshotReader(std::FILE* file, SnapshotReadOptions options = {});
    // Reads with the full reader alone.
    explicit SnapshotReader(SnapshotBytes read);
    // Reads bytes that JsonListWriter is writing (they cannot be read
    // again) in blocks of lines alone: any other layout is a fault.
    SnapshotReader(SnapshotBytes written, SnapshotReadOptions options);
    ~SnapshotReader();
    SnapshotReader(const SnapshotReader&) = delete;
    SnapshotReader& operator=(const SnapshotReader&) = delete;

    // The next item; false at the end of the document (then `item` is
    // `end`) or when the document is not a snapshot (then Error() says why
    // and where).
    bool Next(SnapshotItem& item) override;
    // Looks at the next item without taking it; nullptr at the end or on a
    // fault.
    const SnapshotItem* Peek() override;
    const SnapshotItem* Take() override;

    const std::string& Error() const override { return m_error; }

    struct State;
    struct Batch;

  private:
    class Pipe;
    class Lines;
    // Whether an item is at m_batch->items[m_at], taking the next batch
    // when this one is read.
    bool Fill();
    // The same for the blocks of lines; false also when the full reader
    // takes over.
    bool FillLines();
    // Starts the full reader; it passes the first `skip` items, which the
    // blocks of lines gave.
    void StartFullReader(std::size_t skip);
    // The item at m_at, of a block of lines or of a batch.
    const SnapshotItem* Current() const;

    SnapshotBytes m_read;
    std::function<bool()> m_rewind;
    // The blocks of lines, until the document ends or the full reader
    // takes over; the items of the block being read.
    std::unique_ptr<Lines> m_lines;
    const SnapshotItem* m_lineItems = nullptr;
    std::size_t m_lineCount = 0;
    std::unique_ptr<Pipe> m_pipe;
    std::thread m_thread;
    std::unique_ptr<Batch> m_batch;
    std::size_t m_at = 0;
    std::string m_error;
    bool m_done = false;
};

// What a snapshot of more than one listed folder is, where one is expected;
// and whether `items`, at the end of a listed folder, goes on with another.
inline constexpr char kSnapshotOfSeveralFolders[] =
    "lists more than one folder; --diff compares snapshots of one folder";
inline bool AnotherRootFollows(SnapshotItems& items) {
    const SnapshotItem* next = items.Peek();
    return next != nullptr && next->kind == SnapshotItem::Kind::root;
}

// The first listed folder of a snapshot with every folder's entries in the
// walk's order (NameOrderLess), whatever order the snapshot has them in (one
// written with a sort option). The snapshot is read once into `items` and
// `index` (files open for reading and writing, empty): each entry's item,
// and each folder's entries in order, written when the folder ends. Memory
// holds the entries of the open folders only. A snapshot of more than one
// folder is an error (kSnapshotOfSeveralFolders). A failure of the two
// files names `spoolFolder`, the folder they are in, when given.
class SortedSnapshot final : public SnapshotItems {
  public:
    SortedSnapshot(SnapshotItems& source, std::FILE* items, std::FILE* index,
                   const std::string& spoolFolder = {});
    bool Next(SnapshotItem& item) override;
    const SnapshotItem* Peek() override;
    const std::string& Error() const override { return m_error; }

  private:
    struct Child {
        std::string name;
        std::uint64_t item = 0;   // offset in the items file
        std::uint64_t block = 0;  // a folder's: offset of its block in the index
        bool folder = false;
    };
    struct Frame {
        std::vector<std::uint64_t> items;   // the entries' items, in order
        std::vector<std::uint64_t> blocks;  // and their blocks (folders)
        std::vector<char> folders;
        std::size_t next = 0;
        int depth = 0;  // of the folder's entries
    };

    bool Build(SnapshotItems& source);
    bool Fill();
    std::uint64_t WriteItem(const SnapshotItem& item);
    bool ReadItem(std::uint64_t at, SnapshotItem& item);
    std::uint64_t WriteBlock(std::vector<Child>& children);
    bool ReadBlock(std::uint64_t at, Frame& frame);

    void SpoolFailed(const char* what);

    std::FILE* m_items;
    std::FILE* m_index;
    std::string m_spoolFolder;
    std::uint64_t m_itemsEnd = 0;
    std::uint64_t m_indexEnd = 0;
    SnapshotItem m_root;
    SnapshotItem m_rootLeave;  // the end of the listed folder, as the source gave it
    std::uint64_t m_rootBlock = 0;
    std::vector<Frame> m_frames;
    std::deque<SnapshotItem> m_ready;
    bool m_started = false;
    bool m_done = false;
    std::string m_error;
};

}  // namespace folvex
