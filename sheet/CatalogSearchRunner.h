#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/Catalog.h"

namespace folvex {

// One hit of a window's search as its list shows it.
struct CatalogHitRow {
    std::int64_t drive = 0;
    std::int64_t entry = 0;
    std::string name;
    std::string driveLabel;
    std::string folderPath;  // the folder that holds it, as catalogued
    std::string path;        // its own full path, as catalogued
    bool isFolder = false;
    std::optional<std::uint64_t> size;
    std::optional<std::int64_t> mtime;
};

// Hits of one search on their way to the window.
struct CatalogHitBatch {
    std::uint64_t generation = 0;
    std::vector<CatalogHitRow> rows;
    bool last = false;    // the search has ended (or was given up)
    bool capped = false;  // it found more than the runner keeps
    std::string error;    // what went wrong, when it did
};

// Runs a window's searches on worker threads, each with a catalog
// connection of its own, so that typing never waits for a search.
//
// Start hands a search over and returns its generation; a later Start
// supersedes every earlier one: a superseded search stops at its next hit
// and nothing more of it is delivered. A search that the database is still
// scanning (a key too short for the name index, no hit yet) keeps its worker
// until the scan ends; the next search takes another worker, up to
// `workers`; beyond that the newest waits for a free worker, and only the
// newest.
//
// Hits go to `post` in batches: the first as soon as `firstBatch` hits are
// found or `interval` has passed, then at most one per interval. `post` is
// called on a worker thread and is to run the task on the GUI thread
// (queued signal, PostMessage); the task delivers the batch to `deliver`
// there. The front needs no lock.
class CatalogSearchRunner {
  public:
    using Post = std::function<void(std::function<void()>)>;

    struct Options {
        std::size_t firstBatch = 100;
        std::chrono::milliseconds interval{50};
        std::size_t maxHits = 50000;
        std::size_t workers = 4;
    };

    CatalogSearchRunner(std::string db, Post post, std::function<void(CatalogHitBatch&&)> deliver);
    CatalogSearchRunner(std::string db, Post post, std::function<void(CatalogHitBatch&&)> deliver,
                        Options options);
    // Supersedes what runs and waits for the workers.
    ~CatalogSearchRunner();
    CatalogSearchRunner(const CatalogSearchRunner&) = delete;
    CatalogSearchRunner& operator=(const CatalogSearchRunner&) = delete;

    std::uint64_t Start(CatalogSearch search);
    // Supersedes every search given; returns the generation no search has.
    std::uint64_t Cancel();
    std::uint64_t Generation() const { return m_generation; }
    // Connections are made again for the next search (another catalog file
    // made, a drive removed by another program).
    void Reconnect();

  private:
    struct Pending {
        std::uint64_t generation = 0;
        CatalogSearch search;
    };
    void Work();
    void Deliver(CatalogHitBatch&& batch);

    std::string m_db;
    Post m_post;
    std::function<void(CatalogHitBatch&&)> m_deliver;
    Options m_options;
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<std::uint64_t> m_connections{0};  // raised by Reconnect
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Pending> m_pending;
    std::size_t m_idle = 0;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

}  // namespace folvex
