#pragma once

// Reading folders ahead of a depth-first walk, on every host: the pool and
// its order. Each host's half reads the folders (the Reader) and keeps its
// own record of them, derived from ReadAheadFolder.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ReadAheadHost.h"

namespace folvex {

// What the read-ahead knows of a folder that has been read: how many
// entries it has and what they hold, the walk's order of them, and the
// folder's place in the walk. Never changed once read, so the thread that
// read it and the walk may share it.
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
    std::size_t OrderBytes() const {
        return (walkOrder.capacity() + walkRank.capacity()) * sizeof(std::uint32_t);
    }

    // The order in which the walk visits the entries, when it is not the
    // host's name order (a walk sorted by size, time, ...): the entry
    // indexes in that order, and each entry's place in it. Empty for the
    // name order.
    std::vector<std::uint32_t> walkOrder;
    std::vector<std::uint32_t> walkRank;
    // The folder it was read below, null for the listed folder; and its
    // entry's index there. Together they give its place in walk order.
    std::shared_ptr<const ReadAheadFolder> parent;
    std::uint32_t index = 0;
    int depth = 0;  // of its entries: 0 for the listed folder's
};

// What reading a folder gave: the folder; or nothing with error 0 when it
// is not to be listed (it closes a loop, or lies elsewhere); or nothing with
// the errno value of the failure.
struct ReadAheadRead {
    std::shared_ptr<const ReadAheadFolder> folder;
    int error = 0;
};

// Reads, on a small pool of threads, the folders that a depth-first walk
// will enter next, in that order (each folder's entries in name order, or
// in the walk's own order when the folder carries one:
// ReadAheadFolder::walkOrder), and hands each one over when
// the walk asks for it. The walk itself stays on one thread, so what it
// writes is what a walk that reads every folder itself writes.
//
// Bounded: at most `folders` folders are being read or waiting, and a
// folder is only started while the waiting ones hold fewer than `bytes`
// bytes of entries (a folder larger than that is still read whole).
//
// Of the `threads` threads, only as many as there are cores read at first:
// folders that are in memory are read at the speed of the cores, and more
// threads than cores only contend for them. A read that sleeps in the
// kernel, waiting for the disk, lets one more thread work, up to all of
// them, since a disk answers faster with several requests at once. Where
// the host does not tell a thread's sleeps (ThreadSleepsSoFar), every
// thread reads from the start.
//
// Threads that have nothing to read sleep until half the room is free
// again (or the walk catches up with them), so that a woken thread reads
// several folders in a row: waking a thread costs about as much as reading
// a small folder that is in memory.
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

    // A folder the walk read itself: the pool may read its subfolders.
    void Add(const std::shared_ptr<const ReadAheadFolder>& folder);

    // Ends the read-ahead for the rest of the walk and gives back every
    // descriptor and byte it holds; Take answers nothing from then on.
    void Stop();

    // A folder the walk is done with: the pool's threads close it and free
    // its memory, off the walk's thread, some at a time. Called on the
    // walk's thread only.
    void Retire(std::shared_ptr<const ReadAheadFolder> folder);

    // What Take gives: the read of the folder (a failed read is not given:
    // the walk reads that folder itself, so that a failure is met exactly
    // where a walk without read-ahead meets it); or nothing, and whether the
    // walk, which then reads the folder itself, is to Add what it read.
    struct Taken {
        std::optional<ReadAheadRead> read;
        bool add = false;
    };

    // The walk's one pass: Take is asked for the folders in walk order,
    // each at most once, and answers entry `index` of `parent` when the pool
    // has it or is reading it (then it waits, for a read that a thread has
    // begun). Everything before it in walk order is dropped: the walk has
    // passed it by. A folder at or before one taken already is not the
    // pass's: Take answers nothing and drops nothing, and the walk neither
    // waits nor Adds it. A walk that looks below a folder before its line
    // (--prune) reads those folders aside, without the read-ahead: the pool
    // then still reads ahead of the pass, and no read is asked of it that
    // no thread will make.
    Taken Take(const std::shared_ptr<const ReadAheadFolder>& parent, std::size_t index);

  private:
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
    // The subfolders of a read folder that are still to be read: the walk
    // positions of those the walk will enter, found outside the lock, from
    // the `next`th of them on.
    struct Cursor {
        std::shared_ptr<const ReadAheadFolder> folder;
        std::shared_ptr<const std::vector<std::uint32_t>> enterable;
        std::size_t next;
    };
    struct Slot {
        std::shared_ptr<const ReadAheadFolder> parent;  // keeps the place valid
        bool done = false;
        ReadAheadRead read;
        std::size_t bytes = 0;
    };

    void Work(unsigned id);
    static void RanksOf(const Place& place, std::vector<std::uint32_t>& ranks);
    // The cursor of a folder just read, before its first subfolder; null
    // when it has none the walk will enter (or no memory to say which).
    // Without the lock: the walk's filter runs here.
    std::optional<Cursor> CursorOf(const std::shared_ptr<const ReadAheadFolder>& folder) const;
    // Puts the cursor back at its next wanted entry, if any. Lock held.
    void Advance(Cursor cursor);
    // Drops slots and candidates before `place`. Lock held.
    void DropBefore(const Place& place);
    // Whether a reading thread could start a folder now, and whether one
    // that waits for work could. Lock held.
    bool WorkReady() const;
    bool IdleReaderCanStart() const;
    // Whether a waiting thread is to be woken to read: half the room is
    // free, so the threads reading now fall behind the walk. Lock held.
    bool RoomToRefill() const;

    const Limits m_limits;
    const unsigned m_maxActive;
    const Wanted m_wanted;
    const Reader m_read;
    BriefLock m_mutex;
    // Each wakes one waiter at a time, and only when one waits: folders in
    // memory take microseconds, and waking every thread for each of them
    // makes the threads queue on the mutex instead of reading.
    std::condition_variable_any m_workReady;
    std::condition_variable_any m_readDone;           // only the walk waits here
    std::condition_variable_any m_readerWanted;       // m_active grew
    std::map<Place, Cursor, PlaceLess> m_candidates;  // keyed by the next place to read
    std::map<Place, Slot, PlaceLess> m_slots;
    std::size_t m_bytes = 0;
    bool m_stop = false;
    unsigned m_idle = 0;  // threads waiting for work
    // The place the walk waits for, when it waits.
    std::optional<Place> m_awaited;
    // The last place taken in the pass as its walk ranks from the listed
    // folder down (walk order is their lexicographic order): a path, not a
    // pointer, so that nothing is kept open for it. And room for the next.
    std::vector<std::uint32_t> m_lastTaken;
    std::vector<std::uint32_t> m_ranks;
    unsigned m_active = 1;  // threads with a lower id may read
    std::vector<std::thread> m_threads;
    // Folders retired by the walk: gathered on its thread, then handed over
    // to the pool's, which drop them when they next look for work.
    std::vector<std::shared_ptr<const ReadAheadFolder>> m_retiring;
    std::vector<std::vector<std::shared_ptr<const ReadAheadFolder>>> m_retired;
};

}  // namespace folvex
