#pragma once

// Reading folders ahead of a depth-first walk (POSIX hosts).

#include <pthread.h>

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

#include "platform/posix/DiskFolder.h"

namespace folvex {

// Reads, on a small pool of threads, the folders that a depth-first walk
// will enter next (each folder's entries in name order, or in the walk's own
// order when the folder carries one: DiskFolder::walkOrder), and hands each
// one over when the walk asks for it. The walk itself stays on one thread,
// so what it writes is what a walk that reads every folder itself writes.
//
// Each read folder gets a slot for each subfolder the walk will enter
// (AheadSlots). The threads take the folders to read in walk order; the
// walk takes each read from its
// slot with an atomic operation or two, and waits only for a folder a
// thread is reading. A folder no thread has begun the walk reads itself.
//
// Bounded: at most `folders` folders are being read or wait for the walk,
// and a folder is only started while the waiting ones hold fewer than
// `bytes` bytes (a folder larger than that is still read whole). Threads
// that find no room sleep until half of it is free again, so that a woken
// thread reads several folders in a row.
//
// Of the `threads` threads, only as many as there are cores read at first:
// folders that are in memory are read at the speed of the cores. A read
// that sleeps in the kernel, waiting for the disk, lets one more thread
// work, up to all of them, since a disk answers faster with several
// requests at once.
class FolderReadAhead {
  public:
    struct Limits {
        std::size_t folders;
        std::size_t bytes;
    };
    // Whether the walk will enter entry `index` of `folder` (a folder that
    // it lists and may go below). Called from the pool's threads.
    using Wanted = std::function<bool(const DiskFolder& folder, std::size_t index)>;

    FolderReadAhead(unsigned threads, const Limits& limits, Wanted wanted,
                    const DiskReadOptions& read);
    ~FolderReadAhead();
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // A folder the walk read itself, not shared yet: the pool may read its
    // subfolders.
    void Add(const std::shared_ptr<const DiskFolder>& folder);

    // Ends the read-ahead for the rest of the walk and gives back every
    // descriptor and byte it holds, also what it read below the folders on
    // the walk's path (`current` and the folders above it); Take answers
    // nothing from then on. Called on the walk's thread.
    void Stop(const DiskFolder* current = nullptr);

    // A folder the walk is done with: the pool's threads drop what was read
    // below it and not taken, close it and free its memory, off the walk's
    // thread, some at a time. Called on the walk's thread only.
    void Retire(std::shared_ptr<const DiskFolder> folder);

    // What Take gives: the read of the folder (a failed read is not given:
    // the walk reads that folder itself, so that a failure is met exactly
    // where a walk without read-ahead meets it); or nothing, and whether the
    // walk, which then reads the folder itself, is to Add what it read.
    struct Taken {
        std::optional<DiskFolderRead> read;
        bool add = false;
    };

    // The read of entry `index` of `parent` when the pool has it or is
    // reading it (then it waits); nothing when no thread has begun it, and
    // nothing, not to be added, when it was taken before: each folder is
    // the walk's once. A walk that looks below a folder before its line
    // (--prune) reads those folders aside, without the read-ahead.
    Taken Take(const std::shared_ptr<const DiskFolder>& parent, std::size_t index);

  private:
    // A mutex that spins a little before it sleeps where the host offers
    // one: the pool's lock is held for a fraction of a microsecond at a
    // time, and a sleep and wake-up cost many times that, above all in a
    // virtual machine.
    class BriefLock {
      public:
        BriefLock();
        ~BriefLock();
        BriefLock(const BriefLock&) = delete;
        BriefLock& operator=(const BriefLock&) = delete;
        void lock() { ::pthread_mutex_lock(&m_mutex); }
        void unlock() { ::pthread_mutex_unlock(&m_mutex); }
        bool try_lock() { return ::pthread_mutex_trylock(&m_mutex) == 0; }

      private:
        pthread_mutex_t m_mutex;
    };

    // A read folder whose subfolders are still to be claimed, from the
    // `next`th of its slots on.
    struct Cursor {
        std::shared_ptr<const DiskFolder> folder;
        std::size_t next;
    };
    // A folder's place: entry `index` of `parent`. Walk order is the order
    // of the entries' places in their folders' walk order, from the listed
    // folder down.
    struct Place {
        const DiskFolder* parent;
        std::uint32_t index;
    };
    struct PlaceLess {
        bool operator()(const Place& a, const Place& b) const;
    };
    // Puts a cursor where its next slot is in walk order. Lock held.
    void Advance(Cursor cursor);
    // A folder a thread has claimed to read: entry `index` of `parent`.
    struct Claim {
        std::shared_ptr<const DiskFolder> parent;
        std::size_t index = 0;
        AheadSlots::Slot* slot = nullptr;
    };

    void Work(unsigned id);
    // The slots of a folder just read, null when it has no subfolder the
    // walk will enter (or there is no memory to say which). Without the
    // lock: the walk's filter runs here.
    std::unique_ptr<AheadSlots> SlotsOf(const DiskFolder& folder) const;
    // Claims the next folder to read in walk order. Lock held.
    bool ClaimNext(Claim& claim);
    // Drops what was read below `folder` and not taken, and marks it passed.
    // Lock not held.
    void Release(const DiskFolder& folder);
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
    const DiskReadOptions m_read;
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
    std::vector<std::shared_ptr<const DiskFolder>> m_retiring;
    std::vector<std::vector<std::shared_ptr<const DiskFolder>>> m_retired;
};

}  // namespace folvex
