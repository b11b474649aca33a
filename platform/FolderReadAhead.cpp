#include "platform/FolderReadAhead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

namespace folvex {

namespace {
// A reading thread watches one read in this many for disk reads: the two
// system calls cost more than a small folder read in memory.
constexpr unsigned kWatchEvery = 4;

// Readers at first, while folders come from memory, and never more than
// cores: on the bench tree 8 read it in 0.065 s on 15 cores where 6 took
// 0.074 s and 3 0.135 s, and on 2 cores 2 to 8 readers took the same within
// a tenth. Reads that wait for the disk let more read.
constexpr unsigned kWarmReaders = 8;
// A read that asks every entry's status is mostly those calls: there one
// per core, up to this many, read from the start (all the default threads
// did, when they were 8), and more when reads wait for the disk.
constexpr unsigned kStatusReaders = 8;
}  // namespace

void ReadAheadFolder::TakeWalkOrder(const std::vector<std::size_t>& order) {
    walkOrder.assign(order.begin(), order.end());
    walkRank.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        walkRank[order[k]] = static_cast<std::uint32_t>(k);
}

AheadSlots::AheadSlots(std::vector<std::uint32_t> walkRanks)
    : ranks(std::move(walkRanks)), slots(std::make_unique<Slot[]>(ranks.size())) {}

AheadSlots::Slot* AheadSlots::Find(std::size_t rank) {
    const auto at = std::lower_bound(ranks.begin(), ranks.end(), rank);
    if (at == ranks.end() || *at != rank) return nullptr;
    return &slots[static_cast<std::size_t>(at - ranks.begin())];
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
      m_active(ThreadDiskReadsSoFar() < 0
                   ? threads
                   : std::min({threads, readsStatuses ? kStatusReaders : kWarmReaders,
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

void FolderReadAhead::Stop(const ReadAheadFolder* current) {
    {
        const std::lock_guard<BriefLock> lock(m_mutex);
        m_stop.store(true);
    }
    m_workReady.notify_all();
    m_readerWanted.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
    // No thread reads now: every read the pool holds is in a slot of a
    // folder on the stack, retired, on the walk's path, or below one.
    std::map<Place, Cursor, PlaceLess> cursors;
    std::vector<std::vector<std::shared_ptr<const ReadAheadFolder>>> retired;
    {
        const std::lock_guard<BriefLock> lock(m_mutex);
        cursors.swap(m_cursors);
        retired.swap(m_retired);
    }
    for (const auto& folder : m_retiring) Release(*folder);
    m_retiring.clear();
    for (const auto& cursor : cursors) Release(*cursor.second.folder);
    for (const auto& batch : retired) {
        for (const auto& folder : batch) Release(*folder);
    }
    for (const ReadAheadFolder* folder = current; folder != nullptr; folder = folder->parent.get())
        Release(*folder);
}

void FolderReadAhead::Retire(std::shared_ptr<const ReadAheadFolder> folder) {
    // Handed over in batches: one lock for many folders.
    constexpr std::size_t kBatch = 64;
    std::vector<std::shared_ptr<const ReadAheadFolder>> batch;
    try {
        m_retiring.push_back(std::move(folder));
        if (m_retiring.size() < kBatch) return;
        // While the pool sleeps, batches wait for it, each holding its
        // folders' descriptors: past a few the walk drops its own.
        constexpr std::size_t kWaitingBatches = 4;
        batch.swap(m_retiring);
        bool wake = false;
        {
            const std::lock_guard<BriefLock> lock(m_mutex);
            if (!m_stop.load() && !m_threads.empty() && m_retired.size() < kWaitingBatches) {
                m_retired.push_back(std::move(batch));
                wake = m_idle > 0 || m_roomWaiters.load() > 0;
            }
        }
        if (wake) m_workReady.notify_one();
        for (const auto& own : batch) Release(*own);
    } catch (const std::bad_alloc&) {
        // Whatever could not be handed over is dropped here.
        if (folder) Release(*folder);
        for (const auto& own : batch) Release(*own);
    }
}

std::unique_ptr<AheadSlots> FolderReadAhead::SlotsOf(const ReadAheadFolder& folder) const {
    try {
        std::vector<std::uint32_t> ranks;
        const FolderPiece* piece = folder.piece.get();
        if (piece != nullptr && !piece->chunked) {
            // The walk goes below no folder but those its lines list (not
            // those git's rules leave out, say).
            ranks.reserve(piece->folders.size());
            for (const FolderPiece::Folder& listed : piece->folders) {
                if (m_wanted(folder, listed.index))
                    ranks.push_back(static_cast<std::uint32_t>(folder.WalkRank(listed.index)));
            }
            if (!std::is_sorted(ranks.begin(), ranks.end())) std::sort(ranks.begin(), ranks.end());
        } else {
            // Asked twice rather than grown: one allocation per folder.
            std::size_t wanted = 0;
            for (std::size_t k = 0; k < folder.Count(); ++k) {
                if (m_wanted(folder, folder.WalkIndex(k))) ++wanted;
            }
            if (wanted == 0) return nullptr;
            ranks.reserve(wanted);
            for (std::size_t k = 0; k < folder.Count() && ranks.size() < wanted; ++k) {
                if (m_wanted(folder, folder.WalkIndex(k))) ranks.push_back(static_cast<std::uint32_t>(k));
            }
        }
        if (ranks.empty()) return nullptr;
        return std::make_unique<AheadSlots>(std::move(ranks));
    } catch (const std::bad_alloc&) {
        // Its subfolders are read by the walk itself, which meets the
        // shortage there, where its message names the folder.
        return nullptr;
    }
}

void FolderReadAhead::Add(const std::shared_ptr<const ReadAheadFolder>& folder) {
    if (m_stop.load()) return;
    std::unique_ptr<AheadSlots> slots = SlotsOf(*folder);
    if (!slots) return;
    // The walk's own read, which no other thread has seen yet.
    const_cast<ReadAheadFolder&>(*folder).ahead = std::move(slots);
    bool wake = false;
    try {
        const std::lock_guard<BriefLock> lock(m_mutex);
        if (m_stop.load()) return;
        Advance({folder, 0});
        wake = m_idle > 0;
    } catch (const std::bad_alloc&) {
        // Its subfolders are read by the walk.
    }
    if (wake) m_workReady.notify_one();
}

bool FolderReadAhead::Room() const {
    return m_folders.load() < m_limits.folders && m_bytes.load() < m_limits.bytes;
}

bool FolderReadAhead::HalfRoom() const {
    return m_folders.load() <= m_limits.folders / 2 && m_bytes.load() <= m_limits.bytes / 2;
}

void FolderReadAhead::Returned(std::size_t bytes) {
    m_bytes.fetch_sub(bytes);
    m_folders.fetch_sub(1);
    if (m_roomWaiters.load() == 0 || !HalfRoom()) return;
    // Through the lock, so that a thread about to wait for room either
    // sees the room or is woken.
    { const std::lock_guard<BriefLock> lock(m_mutex); }
    m_workReady.notify_all();
}

void FolderReadAhead::Discard(AheadSlots::Slot& slot) {
    ReadAheadRead read = std::move(slot.read);
    Returned(slot.bytes);
    if (read.folder) Release(*read.folder);
}

void FolderReadAhead::Release(const ReadAheadFolder& folder) {
    AheadSlots* slots = folder.ahead.get();
    if (slots == nullptr) return;
    slots->passed.store(true);
    for (std::size_t k = 0; k < slots->ranks.size(); ++k) {
        std::uint32_t state = AheadSlots::done;
        if (slots->slots[k].state.compare_exchange_strong(state, AheadSlots::taken))
            Discard(slots->slots[k]);
    }
}

void FolderReadAhead::Advance(Cursor cursor) {
    const ReadAheadFolder& folder = *cursor.folder;
    const AheadSlots& slots = *folder.ahead;
    if (cursor.next >= slots.ranks.size() || slots.passed.load()) return;
    const Place place{&folder, static_cast<std::uint32_t>(folder.WalkIndex(slots.ranks[cursor.next]))};
    m_cursors.emplace(place, std::move(cursor));
}

bool FolderReadAhead::ClaimNext(Claim& claim) {
    while (!m_cursors.empty()) {
        Cursor cursor = std::move(m_cursors.begin()->second);
        m_cursors.erase(m_cursors.begin());
        AheadSlots& slots = *cursor.folder->ahead;
        if (slots.passed.load()) continue;
        const std::size_t k = cursor.next++;
        std::uint32_t state = AheadSlots::idle;
        const bool claimed =
            slots.slots[k].state.compare_exchange_strong(state, AheadSlots::reading);
        if (claimed) {
            claim.parent = cursor.folder;
            claim.index = cursor.folder->WalkIndex(slots.ranks[k]);
            claim.slot = &slots.slots[k];
        }
        // Out of memory here, the rest of the folder's subfolders are read
        // by the walk itself.
        try {
            Advance(std::move(cursor));
        } catch (const std::bad_alloc&) {
        }
        if (claimed) {
            m_folders.fetch_add(1);
            return true;
        }
    }
    return false;
}

void FolderReadAhead::Work(unsigned id) {
    std::unique_lock<BriefLock> lock(m_mutex);
    // A thread that may not read yet waits apart, so that the wake-ups for
    // work do not reach it.
    m_readerWanted.wait(lock, [this, id] { return m_stop.load() || id < m_active; });
    unsigned reads = 0;
    for (;;) {
        if (!m_retired.empty()) {
            std::vector<std::shared_ptr<const ReadAheadFolder>> batch = std::move(m_retired.back());
            m_retired.pop_back();
            lock.unlock();
            for (const auto& folder : batch) Release(*folder);
            batch.clear();
            lock.lock();
            continue;
        }
        if (m_stop.load()) return;
        if (!Room()) {
            m_roomWaiters.fetch_add(1);
            m_workReady.wait(lock, [this] { return m_stop.load() || !m_retired.empty() || HalfRoom(); });
            m_roomWaiters.fetch_sub(1);
            continue;
        }
        Claim claim;
        if (!ClaimNext(claim)) {
            ++m_idle;
            m_workReady.wait(lock, [this] {
                return m_stop.load() || !m_retired.empty() || !m_cursors.empty();
            });
            --m_idle;
            continue;
        }
        // More to read than this thread takes: one more is woken, and it
        // may wake another.
        const bool wakeAnother = m_idle > 0 && !m_cursors.empty();
        const bool watch = m_active < m_maxActive && reads++ % kWatchEvery == 0;
        lock.unlock();
        if (wakeAnother) m_workReady.notify_one();
        const long diskReadsBefore = watch ? ThreadDiskReadsSoFar() : 0;

        // Every allocation of this thread happens in a try: an exception
        // that left it would end the process.
        ReadAheadRead read;
        try {
            read = m_read(claim.parent, claim.index);
        } catch (const std::bad_alloc&) {
            // The walk tries again itself and meets the failure there.
            read = {nullptr, ENOMEM};
        }
        std::shared_ptr<const ReadAheadFolder> below;
        if (read.folder) {
            if (std::unique_ptr<AheadSlots> slots = SlotsOf(*read.folder)) {
                const_cast<ReadAheadFolder&>(*read.folder).ahead = std::move(slots);
                below = read.folder;
            }
        }
        AheadSlots::Slot& slot = *claim.slot;
        slot.bytes = read.folder ? read.folder->Bytes() : 0;
        m_bytes.fetch_add(slot.bytes);
        slot.read = std::move(read);
        const bool waited = watch && ThreadDiskReadsSoFar() > diskReadsBefore;

        lock.lock();
        if (waited && m_active < m_maxActive) {
            ++m_active;
            m_readerWanted.notify_all();
        }
        // Its subfolders become readable before the walk can take it: the
        // walk goes into its first one next, and should find it begun.
        if (below && !m_stop.load()) {
            try {
                Advance({below, 0});
            } catch (const std::bad_alloc&) {
                // Its subfolders are read by the walk.
            }
        }
        const bool wake = below && m_idle > 0;
        lock.unlock();
        if (wake) m_workReady.notify_one();
        if (slot.state.exchange(AheadSlots::done) == AheadSlots::awaited) WakeStateWaiters(slot.state);
        // The walk may have passed the folder's parent by meanwhile.
        if (claim.parent->ahead->passed.load()) {
            std::uint32_t state = AheadSlots::done;
            if (slot.state.compare_exchange_strong(state, AheadSlots::taken)) Discard(slot);
        }
        // Dropped outside the lock: they may be the folders' last owners.
        claim = {};
        below.reset();
        lock.lock();
    }
}

FolderReadAhead::Taken FolderReadAhead::Take(const std::shared_ptr<const ReadAheadFolder>& parent,
                                             std::size_t index) {
    Taken taken;
    if (m_stop.load()) return taken;
    taken.add = true;
    AheadSlots* slots = parent->ahead.get();
    AheadSlots::Slot* slot = slots != nullptr ? slots->Find(parent->WalkRank(index)) : nullptr;
    if (slot == nullptr) return taken;
    std::uint32_t state = slot->state.load();
    for (;;) {
        switch (state) {
            case AheadSlots::idle:
                // Not begun: the walk reads it now, so the pool must not.
                if (slot->state.compare_exchange_weak(state, AheadSlots::taken)) return taken;
                continue;
            case AheadSlots::reading:
                if (slot->state.compare_exchange_weak(state, AheadSlots::awaited))
                    state = AheadSlots::awaited;
                continue;
            case AheadSlots::awaited:
                WaitWhileState(slot->state, AheadSlots::awaited);
                state = slot->state.load();
                continue;
            case AheadSlots::done:
                if (slot->state.compare_exchange_weak(state, AheadSlots::taken)) break;
                continue;
            default:
                taken.add = false;
                return taken;
        }
        break;
    }
    ReadAheadRead read = std::move(slot->read);
    Returned(slot->bytes);
    if (read.error == 0) {
        taken.read = std::move(read);
        taken.add = false;
    }
    return taken;
}

}  // namespace folvex
