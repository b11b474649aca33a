#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/Catalog.h"
#include "catalog/SqliteStore.h"
#include "sheet/CatalogFileKind.h"
#include "sheet/CatalogSearchRunner.h"
#include "sheet/CatalogTreemap.h"

namespace folvex {

// The filters of the catalog window, as its combo boxes offer them.
enum class CatalogSizeFilter { any, empty, under1M, from1Mto100M, from100Mto1G, over1G };
enum class CatalogDateFilter { any, pastDay, pastWeek, pastMonth, pastYear, olderThanYear };
enum class CatalogTypeFilter {
    any,
    folders,
    files,
    pictures,
    music,
    videos,
    documents,
    archives,
    programs
};

struct CatalogFilters {
    CatalogSizeFilter size = CatalogSizeFilter::any;
    CatalogDateFilter date = CatalogDateFilter::any;
    CatalogTypeFilter type = CatalogTypeFilter::any;
    std::optional<std::int64_t> drive;  // one drive's id; every drive when empty

    bool Any() const {
        return size != CatalogSizeFilter::any || date != CatalogDateFilter::any ||
               type != CatalogTypeFilter::any || drive.has_value();
    }
};

// The texts of the filters' choices, in the enums' order.
const std::vector<std::string>& SizeFilterTexts();
const std::vector<std::string>& DateFilterTexts();
const std::vector<std::string>& TypeFilterTexts();

// The hit list's columns, in the order they stand.
enum class CatalogColumn { name, drive, folder, size, date };
inline constexpr int kCatalogColumns = 5;
std::string ColumnTitle(CatalogColumn column);

// The search the window asks for its text and filters at time `now`
// (seconds since 1970 UTC): the text a part of the name, or a glob when it
// holds * or ?. Nothing when there is nothing to search for (no text and
// no filter).
std::optional<CatalogSearch> SearchOf(const std::string& text, const CatalogFilters& filters,
                                      std::int64_t now);

// One catalogued drive as the window lists it.
struct CatalogDriveRow {
    DriveRecord record;
    bool online = false;  // its file system is mounted now
    std::string rootNow;  // where its folder is now, when online
    // Whether its files' sizes were stored, so that a map can be drawn.
    bool HasSizes() const { return record.files > 0; }
};

// What the window shows of its one long job (add, update, remove, export).
struct CatalogJobState {
    bool running = false;
    bool stopShown = false;    // Stop shown and enabled while it runs
    bool stopEnabled = false;  // not twice
    std::string text;          // during: what it does, with its counts; after: its outcome
    // Percent done, when it can be told (an update knows the last count);
    // else the bar is a busy one.
    std::optional<int> percent;
    bool failed = false;   // after a job: it did not succeed
    bool stopped = false;  // ... because the user stopped it (no message due)
};

// What double-click or Enter on a hit does.
struct CatalogOpenAnswer {
    bool open = false;
    std::string folder;   // the folder to open, where the drive is now
    std::string message;  // otherwise: which drive to insert
};

// What an export writes.
enum class CatalogExportKind { list, html };

// The catalog window without a toolkit: its search as one types, the
// filters, the hits and their order and count, the drives, the one long job
// and what a hit's commands do. The window is a view: after each change it
// is told which part changed and shows that part from the model's state.
//
// Threads: every method is called on the window's GUI thread. Searches run
// on the search runner's workers, jobs and the drive list on threads of
// their own; what they find comes back through `post` (called on those
// threads, to run the task on the GUI thread later), so the model's state
// is only ever touched on the GUI thread. A task posted after the model has
// gone does nothing.
class CatalogWindowModel {
  public:
    using Post = CatalogSearchRunner::Post;
    enum Change : unsigned { hits = 1, drives = 2, job = 4, map = 8 };

    struct Options {
        CatalogSearchRunner::Options search;
        std::function<std::int64_t()> now;  // seconds since 1970 UTC; the clock when empty
        // How often a job's progress is posted.
        std::chrono::milliseconds progressInterval{200};
    };

    // `db` as folvex-catalog's --db: an SQLite file (the default one when
    // empty) or a PostgreSQL address. `changed` is called on the GUI thread.
    CatalogWindowModel(std::string db, Post post, std::function<void(unsigned)> changed);
    CatalogWindowModel(std::string db, Post post, std::function<void(unsigned)> changed,
                       Options options);
    // A running job is stopped (its transaction not committed) and waited for.
    ~CatalogWindowModel();
    CatalogWindowModel(const CatalogWindowModel&) = delete;
    CatalogWindowModel& operator=(const CatalogWindowModel&) = delete;

    // The catalog as the window's caption names it.
    std::string CatalogName() const;

    // The search. SetText on each key stroke (the view restarts its
    // debounce timer), Search when the timer fires or a filter changes:
    // the previous search is superseded and the hits start again.
    void SetText(const std::string& text) { m_text = text; }
    const std::string& Text() const { return m_text; }
    void SetFilters(const CatalogFilters& filters) { m_filters = filters; }
    const CatalogFilters& Filters() const { return m_filters; }
    void Search();
    // Esc: the running search given up, the hits kept.
    void StopSearch();
    bool Searching() const { return m_searching; }

    const std::vector<CatalogHitRow>& Hits() const { return m_hits; }
    // Whether the last change of the hits only added rows after those there
    // were (a batch of an unsorted list): a view keeps its selection.
    bool HitsAppended() const { return m_appended; }
    // "12 hits", "Searching… 200 hits so far", "More than 50,000 hits: the
    // first 50,000 are shown", "No hits", the error, or what to do.
    std::string CountText() const;
    // Hits come in the column's order from now on; the same column again
    // turns the order round.
    void SortBy(CatalogColumn column);
    void SortBy(CatalogColumn column, bool ascending);
    std::optional<CatalogColumn> SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_ascending; }
    // A column's text for a hit, as the list shows it.
    static std::string CellText(const CatalogHitRow& hit, CatalogColumn column);

    // The drives, as last read; RefreshDrives reads them again (on its
    // thread) and sees which are online.
    const std::vector<CatalogDriveRow>& Drives() const { return m_drives; }
    void RefreshDrives();
    // From RefreshDrives until the drives read have come.
    bool ReadingDrives() const { return m_drivesBusy; }
    const CatalogDriveRow* DriveById(std::int64_t id) const;
    static std::string DriveSizeText(const DriveRecord& drive);  // "931GiB, 3 folders, 3 files"
    static std::string DateText(std::int64_t seconds);           // "2024-06-15 14:02", local

    // The one long job. False, and nothing started, while one runs.
    bool AddDrive(const std::string& folder, const std::optional<std::string>& label = {});
    bool UpdateDrive(std::int64_t drive);
    bool RemoveDrive(std::int64_t drive);
    bool ExportHits(const std::string& path, CatalogExportKind kind);
    void StopJob();
    const CatalogJobState& Job() const { return m_job; }
    bool JobRunning() const { return m_job.running; }
    // Waits for the running job's thread (tests; the view never waits).
    void WaitForJob();

    // The map of one drive's sizes: ShowMap reads the drive's tree on a
    // thread of its own (Change::map when it has come); a click goes down
    // into a folder, Up back; ExportMap writes it as an HTML page (a job).
    void ShowMap(std::int64_t drive);
    std::int64_t MapDrive() const { return m_mapDrive; }
    bool ReadingMap() const { return m_mapBusy; }
    // Nullptr until read, or when the drive has no sizes to draw.
    const CatalogSizeTree* Map() const;
    std::size_t MapFolder() const { return m_mapFolder; }
    void EnterMapFolder(std::size_t node);
    void MapUp();
    // "备份盘 › 照片 › 2024-06 – 2.3MiB"; or what is being done, or why
    // there is no map.
    std::string MapText() const;
    bool ExportMap(const std::string& path);

    CatalogOpenAnswer OpenHit(std::size_t row) const;
    // The hit's path where it is now, if its drive is online, else as
    // catalogued: the text "Copy path" puts on the clipboard.
    std::string PathOf(std::size_t row) const;

  private:
    void Deliver(CatalogHitBatch&& batch);
    void SortHits(std::vector<CatalogHitRow>::iterator from);
    bool StartJob(std::string what, std::optional<std::uint64_t> expected,
                  std::function<CatalogResult(CatalogStore&, const CatalogHooks&)> work,
                  OpenMode mode);
    void JobProgress(const WalkProgress& progress);
    void JobEnded(const CatalogResult& result);
    std::int64_t Now() const;
    // Runs `task` on the GUI thread later, unless the model has gone by then.
    void PostHere(std::function<void()> task);

    std::string m_db;
    Post m_post;
    std::function<void(unsigned)> m_changed;
    Options m_options;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    std::string m_text;
    CatalogFilters m_filters;
    std::optional<CatalogSearch> m_lastSearch;
    std::uint64_t m_generation = 0;
    bool m_searching = false;
    bool m_capped = false;
    bool m_stopped = false;
    std::string m_searchError;
    std::vector<CatalogHitRow> m_hits;
    bool m_appended = false;
    std::optional<CatalogColumn> m_sortColumn;
    bool m_ascending = true;

    std::vector<CatalogDriveRow> m_drives;
    std::string m_drivesError;
    std::thread m_drivesThread;
    std::atomic<bool> m_drivesBusy{false};
    bool m_drivesAgain = false;

    std::int64_t m_mapDrive = 0;
    std::shared_ptr<const CatalogSizeTree> m_map;
    std::size_t m_mapFolder = 0;
    std::string m_mapError;
    std::thread m_mapThread;
    bool m_mapBusy = false;
    std::int64_t m_mapAgain = 0;  // a drive asked for while another was read

    CatalogJobState m_job;
    std::string m_jobWhat;
    std::optional<std::uint64_t> m_jobExpected;
    std::thread m_jobThread;
    std::atomic<bool> m_stop{false};

    // Last: its workers post into the members above until it has gone.
    std::unique_ptr<CatalogSearchRunner> m_runner;
};

}  // namespace folvex
