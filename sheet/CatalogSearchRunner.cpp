/*
 * Runs catalog searches on worker threads and passes their hits on in batches. Start leaves a
 * search in a single pending slot, a worker takes it out, and Deliver wraps each batch in a task
 * for the post function. The generation number ties it together: raising it makes older searches
 * stop and their unposted batches be dropped. The mutex guards the slot, the idle count and the
 * closing flag, while the generation and connection counters are atomics read without it.
 */
#include "sheet/CatalogSearchRunner.h"

#include <utility>

#include "catalog/OpenCatalog.h"

namespace folvex {

namespace {

CatalogHitRow RowOf(const CatalogHit& hit) {
    CatalogHitRow row;
    row.drive = hit.hit.entry.drive;
    row.entry = hit.hit.entry.id;
    row.name = hit.hit.entry.name;
    row.driveLabel = hit.drive->label;
    row.path = hit.path;
    row.folderPath = JoinCatalogPath(hit.drive->root, hit.hit.folderPath);
    row.isFolder = hit.hit.entry.folder;
    row.size = hit.hit.entry.size;
    row.mtime = hit.hit.entry.mtime;
    return row;
}

}  // namespace

CatalogSearchRunner::CatalogSearchRunner(std::string db, Post post,
                                         std::function<void(CatalogHitBatch&&)> deliver)
    : CatalogSearchRunner(std::move(db), std::move(post), std::move(deliver), Options{}) {}

CatalogSearchRunner::CatalogSearchRunner(std::string db, Post post,
                                         std::function<void(CatalogHitBatch&&)> deliver,
                                         Options options)
    : m_db(std::move(db)),
      m_post(std::move(post)),
      m_deliver(std::move(deliver)),
      m_options(options) {
    // With no worker allowed, Start would never make a thread and the search would stay pending.
    if (m_options.workers == 0) m_options.workers = 1;
    if (m_options.firstBatch == 0) m_options.firstBatch = 1;
}

CatalogSearchRunner::~CatalogSearchRunner() {
    {
        // The flag is set under the mutex so that a worker about to wait cannot miss it. The lock
        // is released before the joins, because a waking worker needs it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        ++m_generation;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

std::uint64_t CatalogSearchRunner::Start(CatalogSearch search) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t generation = ++m_generation;
    m_pending = Pending{generation, std::move(search)};
    // A thread is added only when none is waiting, so searches that follow one another at leisure
    // share one worker.
    if (m_idle == 0 && m_threads.size() < m_options.workers)
        m_threads.emplace_back(&CatalogSearchRunner::Work, this);
    m_wake.notify_one();
    return generation;
}

std::uint64_t CatalogSearchRunner::Cancel() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.reset();
    return ++m_generation;
}

void CatalogSearchRunner::Reconnect() { ++m_connections; }

void CatalogSearchRunner::Work() {
    std::unique_ptr<CatalogStore> store;
    std::uint64_t made = 0;
    for (;;) {
        Pending job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [this] { return m_closing || m_pending.has_value(); });
            --m_idle;
            if (m_closing) return;
            job = std::move(*m_pending);
            m_pending.reset();
        }
        // A Start or Cancel may have come between taking the job and this line.
        if (job.generation != m_generation) continue;
        CatalogHitBatch batch;
        batch.generation = job.generation;
        try {
            if (!store || made != m_connections) {
                store.reset();
                // Noted before opening: a Reconnect during the opening leaves the numbers unequal,
                // and the next search opens again.
                made = m_connections;
                store = OpenCatalog(m_db, OpenMode::read);
            }
            CatalogSearch search = std::move(job.search);
            // With maxHits at 50000 the limit is 50001; a row beyond the 50000th is not kept but
            // sets capped.
            search.limit = m_options.maxHits + 1;
            const std::uint64_t generation = job.generation;
            search.stopRequested = [this, generation] { return m_generation != generation; };
            using Clock = std::chrono::steady_clock;
            Clock::time_point last = Clock::now();
            std::size_t sent = 0;
            const CatalogResult result = SearchCatalog(*store, search, [&](const CatalogHit& hit) {
                // A drive's own folder is the drive, listed as such.
                if (hit.hit.entry.id == hit.drive->rootEntry) return;
                if (sent + batch.rows.size() >= m_options.maxHits) {
                    batch.capped = true;
                    return;
                }
                batch.rows.push_back(RowOf(hit));
                const Clock::time_point now = Clock::now();
                const bool first = sent == 0;
                if ((first && batch.rows.size() >= m_options.firstBatch) ||
                    now - last >= m_options.interval) {
                    sent += batch.rows.size();
                    CatalogHitBatch part;
                    part.generation = generation;
                    // The swap empties the rows for the next part, while capped stays behind for
                    // the final batch.
                    part.rows.swap(batch.rows);
                    Deliver(std::move(part));
                    last = now;
                }
            });
            if (!result.ok) {
                batch.error = result.message;
                store.reset();
            }
        } catch (const CatalogError& error) {
            batch.error = error.what();
            store.reset();
        }
        // A superseded search ends without a last batch; any other sends exactly one, with the
        // remaining rows, even if there are none or an error occurred.
        if (batch.generation != m_generation) continue;
        batch.last = true;
        Deliver(std::move(batch));
    }
}

void CatalogSearchRunner::Deliver(CatalogHitBatch&& batch) {
    if (batch.generation != m_generation) return;
    // The task holds its own copy of the function, so it does not touch the runner when it runs
    // later.
    std::function<void(CatalogHitBatch &&)> deliver = m_deliver;
    m_post([deliver, batch = std::move(batch)]() mutable { deliver(std::move(batch)); });
}

}  // namespace folvex
