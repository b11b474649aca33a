/*
 * Answers a catalog window's questions about its search hits, its drives, a drive's size map and
 * one job at a time, and holds the texts shown for them. A search turns text and filters into a
 * CatalogSearch, hands it to the runner and gathers the batches that come back. Drives, jobs and
 * maps are each read or run on a worker thread that opens the catalog for itself. A worker changes
 * no shown state directly: it posts a task that joins the thread, stores the result and calls the
 * change callback. The end of a job sets off a new reading of the drives and, where there is one,
 * of the map and the search.
 */
#include "sheet/CatalogWindowModel.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>

#include "catalog/OpenCatalog.h"
#include "listing/SnapshotFormat.h"
#include "platform/DriveIdentity.h"
#include "platform/FileFind.h"
#include "platform/HostFile.h"
#include "platform/NameOrder.h"

namespace folvex {

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::uint64_t kMiB = 1024 * 1024;

// Puts a comma before each group of three digits, working from the right so that the positions
// still to come are not shifted. For 1234567 the commas go in at 4 and then at 1, giving
// 1,234,567; three digits or fewer stay as they are.
std::string Grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string Plural(std::uint64_t count, const char* one, const char* many) {
    return Grouped(count) + " " + (count == 1 ? one : many);
}

// Whether the catalog the window names is there to be read: a PostgreSQL
// catalog always is (or says why not); an SQLite file only once made.
bool CatalogExists(const std::string& db) {
    if (IsPostgresAddress(db)) return true;
    return hostfile::NameExists(db.empty() ? DefaultCatalogPath() : db);
}

// The error_code form of is_directory does not throw for a path that cannot be reached, such as
// one on a drive just pulled out; it answers false.
bool FolderExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(hostfile::FsPath(path), error);
}

// Entries compare by one column, then by path, so that equal cells keep a
// fixed order whatever order the hits came in.
bool TextLess(const std::string& a, const std::string& b) { return NameOrderLess(a, b); }

// A missing value ranks below any present one, so hits with no stored size or date come first in
// ascending order and last in descending. Two missing values are equal, and the caller's path
// comparison then decides.
template <typename T>
int CompareOptional(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return a.has_value() ? 1 : -1;
    if (!a || *a == *b) return 0;
    return *a < *b ? -1 : 1;
}

// Names that NameOrderLess holds to be equal are told apart by their bytes, so 0 is returned just
// for identical strings. That keeps the order of hits fixed when two texts differ in a way the
// name order ignores.
int CompareText(const std::string& a, const std::string& b) {
    if (TextLess(a, b)) return -1;
    if (TextLess(b, a)) return 1;
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareBy(const CatalogHitRow& a, const CatalogHitRow& b, CatalogColumn column) {
    switch (column) {
        case CatalogColumn::name:
            return CompareText(a.name, b.name);
        case CatalogColumn::drive:
            return CompareText(a.driveLabel, b.driveLabel);
        case CatalogColumn::folder:
            return CompareText(a.folderPath, b.folderPath);
        case CatalogColumn::size:
            return CompareOptional(a.size, b.size);
        case CatalogColumn::date:
            return CompareOptional(a.mtime, b.mtime);
    }
    // Reached only by a value outside the cases above; calling such cells equal leaves the order
    // to the paths.
    return 0;
}

}  // namespace

const std::vector<std::string>& SizeFilterTexts() {
    static const std::vector<std::string> texts = {
        "Any size", "Empty", "Under 1 MiB", "1 to 100 MiB", "100 MiB to 1 GiB", "Over 1 GiB"};
    return texts;
}

const std::vector<std::string>& DateFilterTexts() {
    static const std::vector<std::string> texts = {"Any date",   "Past day",  "Past week",
                                                   "Past month", "Past year", "Older than a year"};
    return texts;
}

const std::vector<std::string>& TypeFilterTexts() {
    static const std::vector<std::string> texts = {"Any type",  "Folders",  "Files",
                                                   "Pictures",  "Music",    "Videos",
                                                   "Documents", "Archives", "Programs"};
    return texts;
}

std::string ColumnTitle(CatalogColumn column) {
    switch (column) {
        case CatalogColumn::name:
            return "Name";
        case CatalogColumn::drive:
            return "Drive";
        case CatalogColumn::folder:
            return "Folder";
        case CatalogColumn::size:
            return "Size";
        case CatalogColumn::date:
            return "Date";
    }
    return {};
}

// Turns the window's text and filters into a search, or into nothing when the text is blank and no
// filter is set. Blank text with a filter is still a search. The size filter is applied before the
// type filter on purpose: the type's cases overwrite the folder setting the size made, and
// choosing folders clears the size limits again.
std::optional<CatalogSearch> SearchOf(const std::string& text, const CatalogFilters& filters,
                                      std::int64_t now) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.pop_back();
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
        trimmed.erase(0, 1);
    if (trimmed.empty() && !filters.Any()) return std::nullopt;
    CatalogSearch search;
    search.text = trimmed;
    search.glob = trimmed.find_first_of("*?") != std::string::npos;
    // Both limits are part of the range, so neighbouring filters meet without sharing a size: 1 to
    // 100 MiB ends at 104857599 bytes and the next filter starts at 104857600. Under 1 MiB has no
    // lower limit and so takes in empty files too.
    switch (filters.size) {
        case CatalogSizeFilter::any:
            break;
        case CatalogSizeFilter::empty:
            search.maxSize = 0;
            break;
        case CatalogSizeFilter::under1M:
            search.maxSize = kMiB - 1;
            break;
        case CatalogSizeFilter::from1Mto100M:
            search.minSize = kMiB;
            search.maxSize = 100 * kMiB - 1;
            break;
        case CatalogSizeFilter::from100Mto1G:
            search.minSize = 100 * kMiB;
            search.maxSize = 1024 * kMiB - 1;
            break;
        case CatalogSizeFilter::over1G:
            search.minSize = 1024 * kMiB;
            break;
    }
    // A folder's stored size is its own entry's, not what it holds: a size
    // asked for is a file's.
    if (filters.size != CatalogSizeFilter::any) search.folders = false;
    // Limits are counted back in seconds from the moment of the search, not from midnight or by
    // the calendar: a month is 30 days and a year 365. With now at 1000000, the past day starts at
    // 913600.
    switch (filters.date) {
        case CatalogDateFilter::any:
            break;
        case CatalogDateFilter::pastDay:
            search.newer = now - kDay;
            break;
        case CatalogDateFilter::pastWeek:
            search.newer = now - 7 * kDay;
            break;
        case CatalogDateFilter::pastMonth:
            search.newer = now - 30 * kDay;
            break;
        case CatalogDateFilter::pastYear:
            search.newer = now - 365 * kDay;
            break;
        case CatalogDateFilter::olderThanYear:
            search.older = now - 365 * kDay;
            break;
    }
    // Called just for types that name a kind of file; any, folders and files are taken by the
    // switch below before it gets here. A type added to the filter needs its own case, or it would
    // search for programs.
    const auto kindOf = [](CatalogTypeFilter type) {
        switch (type) {
            case CatalogTypeFilter::pictures:
                return CatalogFileKind::picture;
            case CatalogTypeFilter::music:
                return CatalogFileKind::music;
            case CatalogTypeFilter::videos:
                return CatalogFileKind::video;
            case CatalogTypeFilter::documents:
                return CatalogFileKind::document;
            case CatalogTypeFilter::archives:
                return CatalogFileKind::archive;
            default:
                return CatalogFileKind::program;
        }
    };
    switch (filters.type) {
        case CatalogTypeFilter::any:
            break;
        case CatalogTypeFilter::folders:
            // The size filter is a file's: with folders it does not apply.
            search.folders = true;
            search.minSize.reset();
            search.maxSize.reset();
            break;
        case CatalogTypeFilter::files:
            search.folders = false;
            break;
        default:
            search.folders = false;
            search.extensions = ExtensionsOfKind(kindOf(filters.type));
            break;
    }
    if (filters.drive) search.drives = {*filters.drive};
    return search;
}

CatalogWindowModel::CatalogWindowModel(std::string db, Post post,
                                       std::function<void(unsigned)> changed)
    : CatalogWindowModel(std::move(db), std::move(post), std::move(changed), Options{}) {}

CatalogWindowModel::CatalogWindowModel(std::string db, Post post,
                                       std::function<void(unsigned)> changed, Options options)
    : m_db(std::move(db)),
      m_post(std::move(post)),
      m_changed(std::move(changed)),
      m_options(std::move(options)) {
    // The callback holds a weak reference to m_alive, so a batch that arrives once the destructor
    // has let go of it is dropped before any member is touched.
    std::weak_ptr<int> alive = m_alive;
    m_runner = std::make_unique<CatalogSearchRunner>(
        m_db, m_post,
        [this, alive](CatalogHitBatch&& batch) {
            if (!alive.expired()) Deliver(std::move(batch));
        },
        m_options.search);
    // Comes last because it starts a thread that uses m_db and m_post, which have to be in place
    // by then.
    RefreshDrives();
}

// The order matters. Letting go of m_alive first turns tasks still waiting in the window's queue
// into no-ops, and setting m_stop lets a running walk end early. The joins have to come before the
// members go, since the workers use them through this, and destroying a std::thread that is still
// joinable ends the program.
CatalogWindowModel::~CatalogWindowModel() {
    m_alive.reset();
    m_stop = true;
    m_runner.reset();
    if (m_jobThread.joinable()) m_jobThread.join();
    if (m_drivesThread.joinable()) m_drivesThread.join();
    if (m_mapThread.joinable()) m_mapThread.join();
}

std::string CatalogWindowModel::CatalogName() const {
    return m_db.empty() ? DefaultCatalogPath() : m_db;
}

// Hands a task to m_post wrapped in a check of m_alive, so that it does nothing if the model has
// gone by the time it runs. The workers send their results this way.
void CatalogWindowModel::PostHere(std::function<void()> task) {
    std::weak_ptr<int> alive = m_alive;
    m_post([alive, task = std::move(task)] {
        if (!alive.expired()) task();
    });
}

// The clock can be replaced through the options; a job's hooks get the same replacement, from the
// worker thread.
std::int64_t CatalogWindowModel::Now() const {
    if (m_options.now) return m_options.now();
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Starts over with the text and filters as they are now: old hits, cap and error are cleared
// before the runner is told. m_lastSearch is set even when the catalog does not exist yet, so that
// the end of a job that makes it can run the search again.
void CatalogWindowModel::Search() {
    m_lastSearch = SearchOf(m_text, m_filters, Now());
    m_hits.clear();
    m_appended = false;
    m_capped = false;
    m_stopped = false;
    m_searchError.clear();
    if (!m_lastSearch || !CatalogExists(m_db)) {
        // Cancelling also gives a generation to hold, so a late batch of the search before does
        // not match it in Deliver.
        m_generation = m_runner->Cancel();
        m_searching = false;
    } else {
        m_generation = m_runner->Start(*m_lastSearch);
        m_searching = true;
    }
    if (m_changed) m_changed(hits);
}

// Keeps the hits found so far. The new generation makes Deliver ignore batches already on their
// way, so the list and its count stand still after the stop.
void CatalogWindowModel::StopSearch() {
    if (!m_searching) return;
    m_generation = m_runner->Cancel();
    m_searching = false;
    m_stopped = true;
    m_appended = true;
    if (m_changed) m_changed(hits);
}

void CatalogWindowModel::Deliver(CatalogHitBatch&& batch) {
    // A batch of a search since replaced or stopped can still arrive; without this check its rows
    // would be mixed into the present hits.
    if (batch.generation != m_generation) return;
    // Kept as an index, not an iterator, because the insert may move the rows to new storage.
    const std::size_t before = m_hits.size();
    m_hits.insert(m_hits.end(), std::make_move_iterator(batch.rows.begin()),
                  std::make_move_iterator(batch.rows.end()));
    SortHits(m_hits.begin() + static_cast<std::ptrdiff_t>(before));
    // Unsorted rows go on the end and leave those above in place; with a sort column the new rows
    // may land anywhere among the old.
    m_appended = !m_sortColumn;
    if (batch.capped) m_capped = true;
    if (!batch.error.empty()) m_searchError = batch.error;
    if (batch.last) m_searching = false;
    if (m_changed) m_changed(hits);
}

// Sorts the rows from `from` on and merges them into those before it, which have to be in the same
// column and direction already. A batch thus costs a sort of its own rows and one merge, not a
// sort of the whole list. Without a sort column the rows keep the order they came in.
void CatalogWindowModel::SortHits(std::vector<CatalogHitRow>::iterator from) {
    if (!m_sortColumn) return;
    const CatalogColumn column = *m_sortColumn;
    const bool ascending = m_ascending;
    const auto less = [column, ascending](const CatalogHitRow& a, const CatalogHitRow& b) {
        int order = CompareBy(a, b, column);
        if (order == 0) order = CompareText(a.path, b.path);
        // Swapping the test rather than negating it keeps the order strict, as std::sort requires:
        // a hit is never less than itself. The path's tie-break turns round with the column.
        return ascending ? order < 0 : order > 0;
    };
    std::sort(from, m_hits.end(), less);
    std::inplace_merge(m_hits.begin(), from, m_hits.end(), less);
}

void CatalogWindowModel::SortBy(CatalogColumn column) {
    // The same column again turns the direction round; another column starts ascending.
    SortBy(column, m_sortColumn == column ? !m_ascending : true);
}

void CatalogWindowModel::SortBy(CatalogColumn column, bool ascending) {
    m_sortColumn = column;
    m_ascending = ascending;
    // From the first row on, because a new column or direction leaves no sorted part to merge
    // into.
    SortHits(m_hits.begin());
    m_appended = false;
    if (m_changed) m_changed(hits);
}

// The first condition that holds gives the text, so the order is a ranking: an error hides
// everything else, and a running search is reported before the cap. A missing catalog is named
// ahead of an empty search box, since typing would find nothing yet.
std::string CatalogWindowModel::CountText() const {
    const std::uint64_t count = m_hits.size();
    if (!m_searchError.empty()) return m_searchError;
    if (!CatalogExists(m_db)) return "No drives in the catalog yet: add one with \"Add drive...\"";
    if (!m_lastSearch) return "Type a part of a name to search every drive";
    if (m_searching) return "Searching... " + Plural(count, "hit", "hits") + " so far";
    if (m_capped) {
        return "More than " + Grouped(count) + " hits: the first " + Grouped(count) +
               " are shown; type more of the name";
    }
    if (count == 0) return m_stopped ? "Search stopped: no hits" : "No hits";
    return Plural(count, "hit", "hits") + (m_stopped ? " (search stopped)" : "");
}

std::string CatalogWindowModel::DateText(std::int64_t seconds) { return CatalogTimeText(seconds); }

std::string CatalogWindowModel::CellText(const CatalogHitRow& hit, CatalogColumn column) {
    switch (column) {
        case CatalogColumn::name:
            return hit.name;
        case CatalogColumn::drive:
            return hit.driveLabel;
        case CatalogColumn::folder:
            return hit.folderPath;
        // A folder's cell is blank, as its stored size is not the size of what it holds; a
        // question mark stands for a file whose size was not stored.
        case CatalogColumn::size:
            if (hit.isFolder) return {};
            return hit.size ? HumanSize(*hit.size) : std::string("?");
        case CatalogColumn::date:
            return hit.mtime ? DateText(*hit.mtime) : std::string("?");
    }
    return {};
}

std::string CatalogWindowModel::DriveSizeText(const DriveRecord& drive) {
    std::string text;
    if (drive.size) {
        const std::string size = HumanSize(*drive.size);
        // HumanSize's last character decides the ending: a unit letter is at or above 'A' in ASCII
        // and gets iB, a digit is below it and gets the word bytes. So 1.5G would read 1.5GiB, and
        // 512 would read 512 bytes.
        text = size + (size.back() >= 'A' ? "iB, " : " bytes, ");
    }
    return text + Plural(drive.folders, "folder", "folders") + ", " +
           Plural(drive.files, "file", "files");
}

// Reads the drives on a worker, one reading at a time. Requests made meanwhile are folded into a
// single further reading, started once the present one has been stored.
void CatalogWindowModel::RefreshDrives() {
    if (m_drivesBusy) {
        m_drivesAgain = true;
        return;
    }
    if (m_drivesThread.joinable()) m_drivesThread.join();
    m_drivesBusy = true;
    m_drivesAgain = false;
    m_drivesThread = std::thread([this] {
        std::vector<CatalogDriveRow> rows;
        std::string error;
        try {
            if (CatalogExists(m_db)) {
                const auto store = OpenCatalog(m_db, OpenMode::read);
                for (DriveRecord& drive : store->Drives()) {
                    CatalogDriveRow row;
                    row.record = std::move(drive);
                    if (const auto root = DriveRootNow(row.record)) {
                        // A drive counts as online only if its root, where it is now, can be
                        // opened as a folder at this moment; rootNow is filled in just for those.
                        row.online = FolderExists(*root);
                        if (row.online) row.rootNow = *root;
                    }
                    rows.push_back(std::move(row));
                }
            }
        } catch (const CatalogError& failure) {
            error = failure.what();
        }
        PostHere([this, rows = std::move(rows), error]() mutable {
            // Replaces the whole list, so pointers given out by DriveById do not outlive this
            // line. After a failure the list holds what was read before it.
            m_drives = std::move(rows);
            m_drivesError = error;
            if (!error.empty() && m_searchError.empty()) m_searchError = error;
            m_drivesBusy = false;
            // The worker has nothing left to do after posting, so this wait is short. The task has
            // to run on another thread than the worker, since a thread cannot join itself.
            if (m_drivesThread.joinable()) m_drivesThread.join();
            if (m_changed) m_changed(drives);
            // Comes after m_drivesBusy is cleared; otherwise the call would just note the request
            // again and nothing would be read.
            if (m_drivesAgain) RefreshDrives();
        });
    });
}

// The pointer is into m_drives and holds until the next refresh is stored. Code that goes on to a
// worker copies the record instead.
const CatalogDriveRow* CatalogWindowModel::DriveById(std::int64_t id) const {
    for (const CatalogDriveRow& row : m_drives) {
        if (row.record.id == id) return &row;
    }
    return nullptr;
}

// Runs `work` on the job thread with its own open catalog, and returns false without any change if
// a job is still running. `expected` is the number of entries the progress is measured against;
// without it no percentage is shown. A CatalogError thrown by the work becomes a failed result, so
// it ends through JobEnded like any other.
bool CatalogWindowModel::StartJob(
    std::string what, std::optional<std::uint64_t> expected,
    std::function<CatalogResult(CatalogStore&, const CatalogHooks&)> work, OpenMode mode) {
    if (m_job.running) return false;
    if (m_jobThread.joinable()) m_jobThread.join();
    m_stop = false;
    // The job's state is set up before the thread starts, so that the first progress finds it
    // running.
    m_jobWhat = std::move(what);
    m_jobExpected = expected;
    m_job = CatalogJobState{};
    m_job.running = true;
    m_job.stopShown = true;
    m_job.stopEnabled = true;
    m_job.text = m_jobWhat + "...";
    if (expected) m_job.percent = 0;
    if (m_changed) m_changed(Change::job);
    m_jobThread = std::thread([this, work = std::move(work), mode] {
        CatalogResult result;
        try {
            const auto store = OpenCatalog(m_db, mode);
            CatalogHooks hooks;
            hooks.now = m_options.now;
            hooks.stopRequested = [this] { return m_stop.load(); };
            using Clock = std::chrono::steady_clock;
            Clock::time_point last{};
            // Called from the walk on the worker thread. Reports closer together than
            // progressInterval are skipped so that the window's queue does not fill up; `last` may
            // be held by reference because the hooks live no longer than this block.
            hooks.pump = [this, &last](const WalkProgress& progress) {
                const Clock::time_point now = Clock::now();
                if (now - last < m_options.progressInterval) return;
                last = now;
                PostHere([this, progress] { JobProgress(progress); });
            };
            result = work(*store, hooks);
        } catch (const CatalogError& error) {
            result.ok = false;
            result.message = error.what();
        }
        PostHere([this, result] { JobEnded(result); });
    });
    return true;
}

void CatalogWindowModel::JobProgress(const WalkProgress& progress) {
    if (!m_job.running) return;
    const std::uint64_t done = progress.folders + progress.files;
    m_job.text = m_jobWhat + ": " + Plural(progress.folders, "folder", "folders") + ", " +
                 Plural(progress.files, "file", "files");
    // The text is built anew at each report, so the mark StopJob added has to be put back.
    if (m_job.stopShown && !m_job.stopEnabled) m_job.text += " (stopping)";
    if (m_jobExpected && *m_jobExpected > 0)
        m_job.percent = static_cast<int>(std::min<std::uint64_t>(99, done * 100 / *m_jobExpected));
    if (m_changed) m_changed(Change::job);
}

void CatalogWindowModel::JobEnded(const CatalogResult& result) {
    if (m_jobThread.joinable()) m_jobThread.join();
    m_job.running = false;
    m_job.stopShown = false;
    m_job.stopEnabled = false;
    m_job.percent.reset();
    m_job.failed = !result.ok;
    // Read before m_stop is cleared below. A stop asked for too late, when the work had already
    // succeeded, does not count as stopped.
    m_job.stopped = !result.ok && m_stop;
    if (result.ok) {
        m_job.text = m_jobWhat + ": done";
        const std::uint64_t walked = result.counts.folders + result.counts.files;
        // A scanned drive that turned out empty still shows its zero counts, while a job with
        // neither counts nor a drive says just that it is done.
        if (walked > 0 || result.drive.id != 0) {
            m_job.text += ", " + Plural(result.counts.folders, "folder", "folders") + ", " +
                          Plural(result.counts.files, "file", "files");
        }
        if (result.added || result.removed || result.changed) {
            m_job.text += " (" + Grouped(result.added) + " added, " + Grouped(result.removed) +
                          " removed, " + Grouped(result.changed) + " changed)";
        }
        if (result.unreadable > 0)
            m_job.text +=
                "; " + Plural(result.unreadable, "folder", "folders") + " could not be read";
    } else {
        std::string why = result.message;
        // Compares the exact wording of the walk's message; if that changes, the message is shown
        // as it is.
        if (m_stop && why == "the walk was stopped") why = "stopped; the catalog is as it was";
        m_job.text = m_jobWhat + ": " + (result.path.empty() ? "" : result.path + ": ") + why;
    }
    m_stop = false;
    m_runner->Reconnect();
    if (m_changed) m_changed(Change::job);
    RefreshDrives();
    // The map drawn may be of the drive just updated or removed.
    if (m_mapDrive != 0 && !m_mapBusy) {
        // Cleared because ShowMap returns at once when it already holds a map of the same drive.
        // The new map opens at the drive's root.
        m_map.reset();
        ShowMap(m_mapDrive);
    }
    // Builds the search again from the present text and filters, not from the stored one, so date
    // limits move on to the present time.
    if (m_lastSearch) Search();
}

bool CatalogWindowModel::AddDrive(const std::string& folder,
                                  const std::optional<std::string>& label) {
    return StartJob(
        "Adding " + folder, std::nullopt,
        [folder, label](CatalogStore& store, const CatalogHooks& hooks) {
            return AddFolder(store, folder, label, CatalogWalk{}, hooks);
        },
        OpenMode::change);
}

bool CatalogWindowModel::UpdateDrive(std::int64_t drive) {
    const CatalogDriveRow* row = DriveById(drive);
    if (row == nullptr || m_job.running) return false;
    // Copied because the work runs later on another thread, when m_drives may have been replaced.
    const DriveRecord record = row->record;
    return StartJob(
        "Updating " + record.label, record.folders + record.files,
        [record](CatalogStore& store, const CatalogHooks& hooks) {
            // The qualified name is needed: inside the class, UpdateDrive means the member, which
            // hides the free function.
            return folvex::UpdateDrive(store, record, hooks);
        },
        OpenMode::change);
}

bool CatalogWindowModel::RemoveDrive(std::int64_t drive) {
    const CatalogDriveRow* row = DriveById(drive);
    if (row == nullptr || m_job.running) return false;
    const DriveRecord record = row->record;
    return StartJob(
        "Removing " + record.label, std::nullopt,
        [record](CatalogStore& store, const CatalogHooks&) {
            return folvex::RemoveDrive(store, record);
        },
        OpenMode::read);
}

bool CatalogWindowModel::ExportHits(const std::string& path, CatalogExportKind kind) {
    if (!m_lastSearch) return false;
    // The export runs this copy of the search against the catalog; it is not given m_hits or their
    // sort order. The date limits are those worked out when the search was started.
    CatalogSearch search = *m_lastSearch;
    return StartJob(
        "Exporting to " + path, std::nullopt,
        [search, path, kind](CatalogStore& store, const CatalogHooks&) {
            ListRequest request;
            request.rule = AllEntriesRule{};
            request.kind = kind == CatalogExportKind::html ? ListKind::html : ListKind::list;
            request.output = ListDestination::File(path);
            // A list file as the window writes one (GB18030, CR LF); a page
            // with each entry's size and date.
            request.format.charset = ListCharset::gb18030;
            request.format.crlf = true;
            if (kind == CatalogExportKind::html) {
                request.details.size = true;
                request.details.time = true;
            }
            return ExportSearch(store, search, request);
        },
        OpenMode::read);
}

// Only raises a flag that the work sees when it asks the hooks; the job stays running until
// JobEnded. Turning stopEnabled off makes a second press do nothing.
void CatalogWindowModel::StopJob() {
    if (!m_job.running || !m_job.stopEnabled) return;
    m_stop = true;
    m_job.stopEnabled = false;
    m_job.text += " (stopping)";
    if (m_changed) m_changed(Change::job);
}

// Waits for the thread alone. The job still counts as running until the posted JobEnded has been
// run.
void CatalogWindowModel::WaitForJob() {
    if (m_jobThread.joinable()) m_jobThread.join();
}

// Shows a drive's map, reading it on a worker unless it is already held. During a reading just the
// latest request is remembered: with drive 1 being read, asking for 2 and then 3 leads to 3. An
// unknown drive clears the map and reports the change.
void CatalogWindowModel::ShowMap(std::int64_t drive) {
    if (m_mapBusy) {
        m_mapAgain = drive;
        return;
    }
    // A drive whose reading failed holds no tree, so asking for it again reads it again.
    if (drive == m_mapDrive && m_map) return;
    if (m_mapThread.joinable()) m_mapThread.join();
    const CatalogDriveRow* row = DriveById(drive);
    m_mapDrive = drive;
    m_map.reset();
    m_mapFolder = 0;
    m_mapError.clear();
    if (row == nullptr) {
        if (m_changed) m_changed(map);
        return;
    }
    m_mapBusy = true;
    m_mapAgain = 0;
    if (m_changed) m_changed(map);
    const DriveRecord record = row->record;
    m_mapThread = std::thread([this, record] {
        std::shared_ptr<const CatalogSizeTree> tree;
        std::string error;
        try {
            const auto store = OpenCatalog(m_db, OpenMode::read);
            std::vector<EntryRecord> entries;
            store->Subtree(record.rootEntry, entries);
            // The root is made up here, as the subtree holds what is below it; it takes the
            // drive's label as its name.
            EntryRecord root;
            root.id = record.rootEntry;
            root.name = record.label;
            root.folder = true;
            tree = std::make_shared<const CatalogSizeTree>(
                CatalogSizeTree::FromEntries(root, std::move(entries)));
        } catch (const CatalogError& failure) {
            error = failure.what();
        }
        PostHere([this, tree, error, id = record.id] {
            if (m_mapThread.joinable()) m_mapThread.join();
            m_mapBusy = false;
            if (id == m_mapDrive) {
                m_map = tree;
                m_mapError = error;
                m_mapFolder = 0;
            }
            if (m_changed) m_changed(map);
            // Runs after m_mapBusy is cleared, or the request would only be stored again. If the
            // last request is for the drive just read, nothing is read twice.
            if (m_mapAgain != 0 && m_mapAgain != id) ShowMap(m_mapAgain);
        });
    });
}

// Gives nothing for a tree without stored sizes, so callers treat it like a missing map. The tree
// belongs to m_map, and the pointer is good until that is replaced.
const CatalogSizeTree* CatalogWindowModel::Map() const {
    return m_map && m_map->HasSizes() ? m_map.get() : nullptr;
}

void CatalogWindowModel::EnterMapFolder(std::size_t node) {
    const CatalogSizeTree* tree = Map();
    if (tree == nullptr || node >= tree->Count() || !tree->At(node).folder) return;
    m_mapFolder = node;
    if (m_changed) m_changed(map);
}

void CatalogWindowModel::MapUp() {
    const CatalogSizeTree* tree = Map();
    // The root is its own parent, so going up from it would change nothing and still report a
    // change.
    if (tree == nullptr || m_mapFolder == tree->Root()) return;
    m_mapFolder = tree->At(m_mapFolder).parent;
    if (m_changed) m_changed(map);
}

std::string CatalogWindowModel::MapText() const {
    const CatalogDriveRow* drive = DriveById(m_mapDrive);
    if (drive == nullptr) return "Choose a drive to see its folders by size";
    if (m_mapBusy) return "Reading the sizes of \"" + drive->record.label + "\"...";
    if (!m_mapError.empty()) return m_mapError;
    const CatalogSizeTree* tree = Map();
    if (tree == nullptr)
        return "The sizes of \"" + drive->record.label + "\" were not stored: no map to draw";
    std::string text = drive->record.label;
    for (const std::string& name : tree->NamesTo(m_mapFolder)) text += " \xE2\x80\xBA " + name;
    const std::string size = HumanSize(tree->At(m_mapFolder).size);
    return text + " \xE2\x80\x93 " + size + (size.back() >= 'A' ? "iB" : " bytes");
}

bool CatalogWindowModel::ExportMap(const std::string& path) {
    const CatalogDriveRow* drive = DriveById(m_mapDrive);
    if (Map() == nullptr || drive == nullptr) return false;
    // Sharing the tree keeps it alive for the job even if the window moves on to another drive's
    // map meanwhile.
    std::shared_ptr<const CatalogSizeTree> tree = m_map;
    const std::string title = drive->record.label;
    return StartJob(
        "Exporting the map to " + path, std::nullopt,
        [tree, title, path](CatalogStore&, const CatalogHooks&) {
            CatalogResult result;
            std::ofstream out(hostfile::FsPath(path), std::ios::binary | std::ios::trunc);
            out << MapPage(*tree, title);
            // Closed before the check so that a failure to write out the last buffered bytes is
            // seen as well. A file that could not be opened ends up here too, as its stream has
            // already failed.
            out.close();
            result.ok = static_cast<bool>(out);
            if (!result.ok) {
                result.path = path;
                result.message = "cannot be written";
            }
            return result;
        },
        OpenMode::read);
}

// Works out which folder to open for a hit, or the message that says why none can be. A row past
// the end gives an empty answer.
CatalogOpenAnswer CatalogWindowModel::OpenHit(std::size_t row) const {
    CatalogOpenAnswer answer;
    if (row >= m_hits.size()) return answer;
    const CatalogHitRow& hit = m_hits[row];
    const CatalogDriveRow* drive = DriveById(hit.drive);
    if (drive == nullptr) {
        answer.message = "The drive of " + hit.name + " is no longer in the catalog.";
        return answer;
    }
    const std::string& root = drive->record.root;
    if (drive->online) {
        // Moves the stored path to where the drive is now. With root /media/usb, a folder
        // /media/usb/a/b leaves a/b, which under a present root of /mnt/disk becomes
        // /mnt/disk/a/b. Only the root's length is cut off, so the path has to begin with it; the
        // min keeps substr from throwing for a shorter one.
        std::string below = hit.folderPath.substr(std::min(root.size(), hit.folderPath.size()));
        while (!below.empty() && (below.front() == '/' || below.front() == '\\')) below.erase(0, 1);
        const std::string folder = JoinCatalogPath(drive->rootNow, below);
        // Asked again now, since the drive's online state is from the last refresh and the folder
        // may have gone since the scan.
        if (FolderExists(folder)) {
            answer.open = true;
            answer.folder = folder;
            return answer;
        }
        answer.message = "The folder " + folder + " is not on the drive \"" + drive->record.label +
                         "\" any more. Update the drive to see what it "
                         "holds now.";
        return answer;
    }
    answer.message =
        "Insert the drive \"" + drive->record.label + "\" to open " + hit.name +
        ".\nIt was last seen at " + drive->record.mountPoint +
        (drive->record.serial.empty() ? "" : " (serial " + drive->record.serial + ")") +
        ", scanned " + DateText(drive->record.scanned) + ".";
    return answer;
}

// The hit's own path, moved to the drive's present root as OpenHit does for its folder, but
// without checking that it exists. For a drive that is offline or no longer listed it is the path
// as stored.
std::string CatalogWindowModel::PathOf(std::size_t row) const {
    if (row >= m_hits.size()) return {};
    const CatalogHitRow& hit = m_hits[row];
    const CatalogDriveRow* drive = DriveById(hit.drive);
    if (drive == nullptr || !drive->online) return hit.path;
    const std::string& root = drive->record.root;
    std::string below = hit.path.substr(std::min(root.size(), hit.path.size()));
    while (!below.empty() && (below.front() == '/' || below.front() == '\\')) below.erase(0, 1);
    return JoinCatalogPath(drive->rootNow, below);
}

}  // namespace folvex
