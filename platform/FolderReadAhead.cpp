#include "platform/FolderReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

namespace folvex {

namespace {
// A reading thread watches one read in this many for a sleep: the two
// system calls cost more than a small folder read in memory.
constexpr unsigned kWatchEvery = 4;

// Readers at first, while folders come from memory: the walk's one thread
// takes what three read (measured on the bench tree: 3 threads listed it in
// 0.11 s where 8 took 0.16 s on 15 cores). Reads that wait for the disk
// let more read. A read that asks every entry's status is mostly those
// calls: there every thread reads from the start.
constexpr unsigned kWarmReaders = 3;
}  // namespace

void ReadAheadFolder::TakeWalkOrder(const std::vector<std::size_t>& order) {
    walkOrder.assign(order.begin(), order.end());
    walkRank.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        walkRank[order[k]] = static_cast<std::uint32_t>(k);
}

void FolderReadAhead::RanksOf(const Place& place, std::vector<std::uint32_t>& ranks) {
    ranks.clear();
    ranks.push_back(static_cast<std::uint32_t>(place.parent->WalkRank(place.index)));
    for (const ReadAheadFolder* folder = place.parent; folder->parent;
         folder = folder->parent.get())
        ranks.push_back(static_cast<std::uint32_t>(folder->parent->WalkRank(folder->index)));
    std::reverse(ranks.begin(), ranks.end());
}

bool FolderReadAhead::PlaceLess::operator()(const Place& a, const Place& b) const {
    // Each place is the index path parent's path + index; compare the paths
    // from the top. Bring the deeper one up to the other's depth first: if
    // it then stands on the same place, the shorter path is its prefix.
    const ReadAheadFolder* pa = a.parent;
    const ReadAheadFolder* pb = b.parent;
    std::uint32_t ia = a.index;
    std::uint32_t ib = b.index;
    bool bDeeper = false;
    while (pa->depth > pb->depth) {
        ia = pa->index;
        pa = pa->parent.get();
    }
    while (pb->depth > pa->depth) {
        ib = pb->index;
        pb = pb->parent.get();
        bDeeper = true;
    }
    if (pa == pb && ia == ib) return bDeeper;  // equal, or a is b's prefix
    // Same depth, different places: climb to the folder they share.
    while (pa != pb) {
        ia = pa->index;
        pa = pa->parent.get();
        ib = pb->index;
        pb = pb->parent.get();
    }
    return pa->WalkRank(ia) < pa->WalkRank(ib);
}

FolderReadAhead::FolderReadAhead(unsigned threads, const Limits& limits, Wanted wanted, Reader read,
                                 bool readsStatuses)
    : m_limits(limits),
      m_maxActive(threads),
      m_wanted(std::move(wanted)),
      m_read(std::move(read)),
      m_active(ThreadSleepsSoFar() < 0
                   ? threads
                   : std::min({threads, readsStatuses ? threads : kWarmReaders,
                               std::max(1u, std::thread::hardware_concurrency())})) {
    try {
        for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this, i] { Work(i); });
    } catch (const std::system_error&) {
        // The threads that started do the work; with none, the walk reads
        // every folder itself.
    } catch (const std::bad_alloc&) {
        // As above: no memory for another thread.
    }
}

FolderReadAhead::~FolderReadAhead() { Stop(); }

void FolderReadAhead::Stop() {
    {
        const std::lock_guard<BriefLock> lock(m_mutex);
        m_stop = true;
    }
    m_workReady.notify_all();
    m_readerWanted.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
    // The folders close outside the lock.
    std::map<Place, Slot, PlaceLess> slots;
    std::map<Place, Cursor, PlaceLess> candidates;
    std::vector<std::vector<std::shared_ptr<const ReadAheadFolder>>> retired;
    m_retiring.clear();
    {
        const std::lock_guard<BriefLock> lock(m_mutex);
        slots.swap(m_slots);
        candidates.swap(m_candidates);
        retired.swap(m_retired);
        m_bytes = 0;
        m_lastTaken.clear();
    }
}

void FolderReadAhead::Retire(std::shared_ptr<const ReadAheadFolder> folder) {
    // Handed over in batches: one lock for many folders.
    constexpr std::size_t kBatch = 64;
    try {
        m_retiring.push_back(std::move(folder));
        if (m_retiring.size() < kBatch) return;
        // While the pool sleeps, batches wait for it, each holding its
        // folders' descriptors: past a few the walk drops its own.
        constexpr std::size_t kWaitingBatches = 4;
        std::vector<std::shared_ptr<const ReadAheadFolder>> batch;
        batch.swap(m_retiring);
        const std::lock_guard<BriefLock> lock(m_mutex);
        if (!m_stop && !m_threads.empty() && m_retired.size() < kWaitingBatches)
            m_retired.push_back(std::move(batch));
    } catch (const std::bad_alloc&) {
        // Whatever could not be handed over is dropped here.
    }
}

std::optional<FolderReadAhead::Cursor> FolderReadAhead::CursorOf(
    const std::shared_ptr<const ReadAheadFolder>& folder) const {
    try {
        std::vector<std::uint32_t> enterable;
        for (std::size_t k = 0; k < folder->Count(); ++k) {
            if (m_wanted(*folder, folder->WalkIndex(k)))
                enterable.push_back(static_cast<std::uint32_t>(k));
        }
        if (enterable.empty()) return std::nullopt;
        return Cursor{folder, std::make_shared<const std::vector<std::uint32_t>>(std::move(enterable)),
                      0};
    } catch (const std::bad_alloc&) {
        // Its subfolders are read by the walk itself, which meets the
        // shortage there, where its message names the folder.
        return std::nullopt;
    }
}

void FolderReadAhead::Add(const std::shared_ptr<const ReadAheadFolder>& folder) {
    std::optional<Cursor> cursor = CursorOf(folder);
    if (!cursor) return;
    bool wake = false;
    {
        const std::lock_guard<BriefLock> lock(m_mutex);
        if (m_stop) return;
        Advance(std::move(*cursor));
        wake = IdleReaderCanStart();
    }
    if (wake) m_workReady.notify_one();
}

bool FolderReadAhead::IdleReaderCanStart() const { return m_idle > 0 && WorkReady(); }

bool FolderReadAhead::RoomToRefill() const {
    return IdleReaderCanStart() && m_slots.size() <= m_limits.folders / 2 &&
           m_bytes <= m_limits.bytes / 2;
}

bool FolderReadAhead::WorkReady() const {
    return !m_candidates.empty() && m_slots.size() < m_limits.folders && m_bytes < m_limits.bytes;
}

void FolderReadAhead::Advance(Cursor cursor) {
    // Out of memory here, the rest of the folder's subfolders are not read
    // ahead: the walk reads each of them itself, and meets the shortage
    // there, where its message names the folder.
    try {
        if (cursor.next >= cursor.enterable->size()) return;
        const ReadAheadFolder& folder = *cursor.folder;
        const Place place{&folder,
                          static_cast<std::uint32_t>(folder.WalkIndex((*cursor.enterable)[cursor.next]))};
        m_candidates.emplace(place, std::move(cursor));
    } catch (const std::bad_alloc&) {
    }
}

void FolderReadAhead::DropBefore(const Place& place) {
    const PlaceLess less;
    while (!m_slots.empty() && less(m_slots.begin()->first, place)) {
        m_bytes -= m_slots.begin()->second.bytes;
        m_slots.erase(m_slots.begin());
    }
    while (!m_candidates.empty() && less(m_candidates.begin()->first, place)) {
        Cursor cursor = std::move(m_candidates.begin()->second);
        m_candidates.erase(m_candidates.begin());
        ++cursor.next;
        Advance(std::move(cursor));
    }
}

void FolderReadAhead::Work(unsigned id) {
    std::unique_lock<BriefLock> lock(m_mutex);
    // A thread that may not read yet waits apart, so that the wake-ups for
    // work do not reach it.
    m_readerWanted.wait(lock, [this, id] { return m_stop || id < m_active; });
    unsigned reads = 0;
    for (;;) {
        if (!m_retired.empty()) {
            std::vector<std::shared_ptr<const ReadAheadFolder>> batch = std::move(m_retired.back());
            m_retired.pop_back();
            lock.unlock();
            batch.clear();
            lock.lock();
            continue;
        }
        ++m_idle;
        m_workReady.wait(lock, [this] { return m_stop || WorkReady(); });
        --m_idle;
        if (m_stop) return;
        const Place place = m_candidates.begin()->first;
        Cursor cursor = std::move(m_candidates.begin()->second);
        m_candidates.erase(m_candidates.begin());
        std::shared_ptr<const ReadAheadFolder> parent = cursor.folder;
        ++cursor.next;
        Advance(std::move(cursor));
        // Every allocation of this thread happens in a try: an exception
        // that left it would end the process. Without a slot the folder is
        // one the walk reads itself.
        try {
            m_slots.emplace(place, Slot{parent, false, {}, 0});
        } catch (const std::bad_alloc&) {
            continue;
        }

        // While half the room or more is free, the threads reading now
        // fall behind the walk: one more is woken, and it may wake another.
        const bool wakeAnother = RoomToRefill();
        const bool watch = m_active < m_maxActive && reads++ % kWatchEvery == 0;
        lock.unlock();
        if (wakeAnother) m_workReady.notify_one();
        const long sleepsBefore = watch ? ThreadSleepsSoFar() : 0;
        ReadAheadRead read;
        std::optional<Cursor> below;
        try {
            read = m_read(parent, place.index);
        } catch (const std::bad_alloc&) {
            // The walk tries again itself and meets the failure there.
            read = {nullptr, ENOMEM};
        }
        if (read.folder) below = CursorOf(read.folder);
        const bool waited = watch && ThreadSleepsSoFar() > sleepsBefore;
        lock.lock();
        if (waited && m_active < m_maxActive) {
            ++m_active;
            m_readerWanted.notify_all();
        }

        const auto slot = m_slots.find(place);
        if (slot == m_slots.end()) {
            // The walk passed it by meanwhile; the folder closes outside
            // the lock.
            lock.unlock();
            read = {};
            below.reset();
            lock.lock();
            continue;
        }
        if (read.folder) {
            slot->second.bytes = read.folder->Bytes();
            m_bytes += slot->second.bytes;
            if (below) Advance(std::move(*below));
        }
        slot->second.read = std::move(read);
        slot->second.done = true;
        // This thread takes the next folder itself when there is one.
        const PlaceLess less;
        if (m_awaited && !less(*m_awaited, place) && !less(place, *m_awaited)) {
            lock.unlock();
            m_readDone.notify_one();
            lock.lock();
        }
    }
}

FolderReadAhead::Taken FolderReadAhead::Take(const std::shared_ptr<const ReadAheadFolder>& parent,
                                             std::size_t index) {
    const Place place{parent.get(), static_cast<std::uint32_t>(index)};
    Taken taken;
    bool behind = true;  // the walk reads the folder itself, or waits for it
    bool wake = false;
    {
        std::unique_lock<BriefLock> lock(m_mutex);
        if (m_stop) return taken;
        RanksOf(place, m_ranks);
        if (!m_lastTaken.empty() && !(m_lastTaken < m_ranks)) return taken;
        m_lastTaken.swap(m_ranks);
        taken.add = true;
        DropBefore(place);
        const auto slot = m_slots.find(place);
        if (slot == m_slots.end()) {
            // Not started: the walk reads it now, so the pool must not.
            const auto candidate = m_candidates.find(place);
            if (candidate != m_candidates.end()) {
                Cursor cursor = std::move(candidate->second);
                m_candidates.erase(candidate);
                ++cursor.next;
                Advance(std::move(cursor));
            }
        } else {
            behind = !slot->second.done;
            if (behind && IdleReaderCanStart()) m_workReady.notify_one();
            m_awaited = place;
            m_readDone.wait(lock, [&slot] { return slot->second.done; });
            m_awaited.reset();
            m_bytes -= slot->second.bytes;
            ReadAheadRead read = std::move(slot->second.read);
            m_slots.erase(slot);
            if (read.error == 0) {
                taken.read = std::move(read);
                taken.add = false;
            }
        }
        // Taken and dropped folders make room for new reads. A waiting
        // thread is woken only once half the room is free, or when the
        // walk had to read a folder itself: it then reads several folders
        // in a row, and the walk does not pay for a wake-up per folder.
        wake = behind ? IdleReaderCanStart() : RoomToRefill();
    }
    if (wake) m_workReady.notify_one();
    return taken;
}

}  // namespace folvex
