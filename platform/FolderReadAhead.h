#pragma once

// Reading folders ahead of a depth-first walk, on every host: the pool and
// its order. Each host's half reads the folders (the Reader) and keeps its
// own record of them, derived from ReadAheadFolder.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/FolderPiece.h"
#include "platform/ReadAheadHost.h"

namespace folvex {

struct ReadAheadFolder;

// What reading a folder gave: the folder; or nothing with error 0 when it
// is not to be listed (it closes a loop, or lies elsewhere); or nothing with
// the errno value of the failure.
struct ReadAheadRead {
    std::shared_ptr<const ReadAheadFolder> folder;
    int error = 0;
};

// One slot for each subfolder of a read folder that the walk will enter, in
// walk order: a read-ahead's thread claims a slot, reads the folder and
// leaves the read there, and the walk takes it, each with an atomic
// operation or two on the slot and no lock.
struct AheadSlots {
    enum State : std::uint32_t {
        idle,     // nobody reads it
        reading,  // a thread of the read-ahead reads it
        awaited,  // and the walk waits for it
        done,     // the read is in the slot
        taken,    // the walk took it, read it itself, or it was dropped
    };
    struct Slot {
        std::atomic<std::uint32_t> state{idle};
        ReadAheadRead read;
        std::size_t bytes = 0;  // what the read holds, for the read-ahead's budget
    };

    explicit AheadSlots(std::vector<std::uint32_t> walkRanks);
    // The slot of the subfolder that is `rank`th in the walk's order, null
    // when there is none.
    Slot* Find(std::size_t rank);

    std::vector<std::uint32_t> ranks;  // the subfolders' places in walk order, ascending
    std::unique_ptr<Slot[]> slots;
    // The walk is done with the folder: what is read below it is dropped.
    std::atomic<bool> passed{false};
};

// What the read-ahead knows of a folder that has been read: how many
// entries it has, the walk's order of them, the folder's place in the walk,
// what the walk's work made of it, and the slots of the subfolders read
// ahead below it. Never changed once shared (but for the slots' own atomic
// states), so the thread that read it and the walk may share it.
struct ReadAheadFolder {
    ReadAheadFolder() = default;
    virtual ~ReadAheadFolder() = default;
    ReadAheadFolder(const ReadAheadFolder&) = delete;
    ReadAheadFolder& operator=(const ReadAheadFolder&) = delete;

    virtual std::size_t Count() const = 0;
    // Memory held for the entries, for the read-ahead's budget.
    virtual std::size_t Bytes() const = 0;

    // The index of the entry the walk visits `k`th, and the place in the
    // walk's order of entry `i`.
    std::size_t WalkIndex(std::size_t k) const { return walkOrder.empty() ? k : walkOrder[k]; }
    std::size_t WalkRank(std::size_t i) const { return walkRank.empty() ? i : walkRank[i]; }
    // Takes the walk's order: `order` holds every entry's index once.
    void TakeWalkOrder(const std::vector<std::size_t>& order);
    // Memory held for the walk's order and its piece, for the budget.
    std::size_t WalkBytes() const {
        return (walkOrder.capacity() + walkRank.capacity()) * sizeof(std::uint32_t) +
               (piece ? piece->Bytes() : 0);
    }

    // The order in which the walk visits the entries, when it is not the
    // host's name order (a walk sorted by size, time, ...): the entry
    // indexes in that order, and each entry's place in it. Empty for the
    // name order.
    std::vector<std::uint32_t> walkOrder;
    std::vector<std::uint32_t> walkRank;
    // What the walk's work made of the folder where it was read; null when
    // there was no work (or the host's half does none).
    std::unique_ptr<const FolderPiece> piece;
    // Where a read-ahead leaves the reads of the subfolders the walk will
    // enter; set before the folder is shared, null when there are none or
    // no read-ahead.
    std::unique_ptr<AheadSlots> ahead;
    // The folder it was read below, null for the listed folder; and its
    // entry's index there. Together they give its place in walk order.
    std::shared_ptr<const ReadAheadFolder> parent;
    std::uint32_t index = 0;
    int depth = 0;  // of its entries: 0 for the listed folder's
};

// Reads, on a small pool of threads, the folders that a depth-first walk
// will enter next (each folder's entries in name order, or in the walk's
// own order when the folder carries one: ReadAheadFolder::walkOrder), and
// hands each one over when the walk asks for it. The walk itself stays on
// one thread, so what it writes is what a walk that reads every folder
// itself writes.
//
// Each read folder gets a slot for each subfolder the walk will enter
// (AheadSlots). The threads take the folders to read in walk order; the
// walk takes each read from its slot with an atomic operation or two, and
// waits only for a folder a thread is reading. A folder no thread has begun
// the walk reads itself.
//
// Bounded: at most `folders` folders are being read or wait for the walk,
// and a folder is only started while the waiting ones hold fewer than
// `bytes` bytes (a folder larger than that is still read whole). Threads
// that find no room sleep until half of it is free again, so that a woken
// thread reads several folders in a row.
//
// Of the `threads` threads, only as many as there are cores read at first:
// folders that are in memory are read at the speed of the cores. A read
// that waits for the disk (it had blocks read: ThreadDiskReadsSoFar) lets
// one more thread work, up to all of them, since a disk answers faster with
// several requests at once. Where the host does not tell a thread's disk
// reads, every thread reads from the start.
class FolderReadAhead {
  public:
    struct Limits {
        std::size_t folders;
        std::size_t bytes;
    };
    // Whether the walk will enter entry `index` of `folder` (a folder that
    // it lists and may go below). Called from the pool's threads.
    using Wanted = std::function<bool(const ReadAheadFolder& folder, std::size_t index)>;
    // Reads the folder of entry `index` of `parent`, on one of the pool's
    // threads: safe to call from several at once.
    using Reader = std::function<ReadAheadRead(const std::shared_ptr<const ReadAheadFolder>& parent,
                                               std::size_t index)>;

    // `readsStatuses`: each read also asks every entry's status, so that
    // the calls, not the cores, are most of its work.
    FolderReadAhead(unsigned threads, const Limits& limits, Wanted wanted, Reader read,
                    bool readsStatuses);
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // A folder the walk read itself, not shared yet: the pool may read its
    // subfolders.
    void Add(const std::shared_ptr<const ReadAheadFolder>& folder);

    // Ends the read-ahead for the rest of the walk and gives back every
    // descriptor and byte it holds, also what it read below the folders on
    // the walk's path (`current` and the folders above it); Take answers
    // nothing from then on. Called on the walk's thread.
    void Stop(const ReadAheadFolder* current = nullptr);

    // A folder the walk is done with: the pool's threads drop what was read
    // below it and not taken, close it and free its memory, off the walk's
    // thread, some at a time. Called on the walk's thread only.
    void Retire(std::shared_ptr<const ReadAheadFolder> folder);

    // What Take gives: the read of the folder (a failed read is not given:
    // the walk reads that folder itself, so that a failure is met exactly
    // where a walk without read-ahead meets it); or nothing, and whether the
    // walk, which then reads the folder itself, is to Add what it read.
    struct Taken {
        std::optional<ReadAheadRead> read;
        bool add = false;
    };

    // The read of entry `index` of `parent` when the pool has it or is
    // reading it (then it waits); nothing when no thread has begun it, and
    // nothing, not to be added, when it was taken before: each folder is
    // the walk's once. A walk that looks below a folder before its line
    // (--prune) reads those folders aside, without the read-ahead.
    Taken Take(const std::shared_ptr<const ReadAheadFolder>& parent, std::size_t index);

  private:
    // A read folder whose subfolders are still to be claimed, from the
    // `next`th of its slots on.
    struct Cursor {
        std::shared_ptr<const ReadAheadFolder> folder;
        std::size_t next;
    };
    // A folder's place: entry `index` of `parent`. Walk order is the order
    // of the entries' places in their folders' walk order, from the listed
    // folder down.
    struct Place {
        const ReadAheadFolder* parent;
        std::uint32_t index;
    };
    struct PlaceLess {
        bool operator()(const Place& a, const Place& b) const;
    };
    // Puts a cursor where its next slot is in walk order. Lock held.
    void Advance(Cursor cursor);
    // A folder a thread has claimed to read: entry `index` of `parent`.
    struct Claim {
        std::shared_ptr<const ReadAheadFolder> parent;
        std::size_t index = 0;
        AheadSlots::Slot* slot = nullptr;
    };

    void Work(unsigned id);
    // The slots of a folder just read, null when it has no subfolder the
    // walk will enter (or there is no memory to say which). Without the
    // lock: the walk's filter runs here.
    std::unique_ptr<AheadSlots> SlotsOf(const ReadAheadFolder& folder) const;
    // Claims the next folder to read in walk order. Lock held.
    bool ClaimNext(Claim& claim);
    // Drops what was read below `folder` and not taken, and marks it passed.
    // Lock not held.
    void Release(const ReadAheadFolder& folder);
    // Drops the read of a slot this thread moved to taken. Lock not held.
    void Discard(AheadSlots::Slot& slot);
    // A claimed folder is taken or dropped: its room is free again, and the
    // threads waiting for room are woken once half of it is. Lock not held.
    void Returned(std::size_t bytes);
    bool Room() const;
    bool HalfRoom() const;

    const Limits m_limits;
    const unsigned m_maxActive;
    const Wanted m_wanted;
    const Reader m_read;
    BriefLock m_mutex;
    std::condition_variable_any m_workReady;     // folders to read, room, or retired folders
    std::condition_variable_any m_readerWanted;  // m_active grew
    // The cursors by the place of their next slot: the first is the next
    // folder in walk order that no thread reads yet.
    std::map<Place, Cursor, PlaceLess> m_cursors;
    // Claimed folders not yet taken or dropped, and the bytes of those read.
    std::atomic<std::size_t> m_folders{0};
    std::atomic<std::size_t> m_bytes{0};
    std::atomic<unsigned> m_roomWaiters{0};
    std::atomic<bool> m_stop{false};
    unsigned m_idle = 0;    // threads waiting for work
    unsigned m_active = 1;  // threads with a lower id may read
    std::vector<std::thread> m_threads;
    // Folders retired by the walk: gathered on its thread, then handed over
    // to the pool's, which drop them when they next look for work.
    std::vector<std::shared_ptr<const ReadAheadFolder>> m_retiring;
    std::vector<std::vector<std::shared_ptr<const ReadAheadFolder>>> m_retired;
};

}  // namespace folvex
