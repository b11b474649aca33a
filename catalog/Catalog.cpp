#include "catalog/Catalog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "catalog/NameKey.h"
#include "job/ListJob.h"
#include "platform/Console.h"
#include "platform/DriveIdentity.h"
#include "platform/DriveSource.h"
#include "platform/FileException.h"
#include "platform/FileFind.h"
#include "platform/HostFile.h"
#include "platform/HostPath.h"
#include "platform/NameOrder.h"
#include "platform/StdioFile.h"
#include "res/StringTable.h"
#include "snapshot/SnapshotReader.h"
#include "walk/NameGlob.h"
#include "writers/EntryDetails.h"

namespace folvex {

namespace {

// A path of the program's (UTF-8 on every host) for the standard library,
// which reads a plain string in the ANSI code page on Windows.
std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, CloseFile>;

CatalogResult Failure(std::string path, std::string message) {
    CatalogResult result;
    result.path = std::move(path);
    result.message = std::move(message);
    return result;
}

std::int64_t Now(const CatalogHooks& hooks) {
    return hooks.now ? hooks.now() : static_cast<std::int64_t>(std::time(nullptr));
}

std::tm LocalTm(std::int64_t seconds) {
    std::tm local{};
    long offset = 0;
    if (!LocalTimeOf(seconds, local, offset)) local = std::tm{};
    return local;
}

std::string Title() {
    std::string title;
    return LoadString(IDS_TITLE, title) ? title : std::string("Folvex");
}

// A store's transaction that is undone unless committed.
class WriteTransaction {
  public:
    explicit WriteTransaction(CatalogStore& store) : m_store(store) { m_store.BeginWrite(); }
    ~WriteTransaction() {
        if (m_open) {
            try {
                m_store.Rollback();
            } catch (const CatalogError&) {
                // The store closes without a commit: the change is undone all the same.
            }
        }
    }
    void Commit() {
        m_store.Commit();
        m_open = false;
    }

  private:
    CatalogStore& m_store;
    bool m_open = true;
};

std::optional<std::uint64_t> SizeOf(const EntryStatus& status) {
    return status.known ? std::optional<std::uint64_t>(status.size) : std::nullopt;
}
std::optional<std::int64_t> TimeOf(const EntryStatus& status) {
    return status.known ? std::optional<std::int64_t>(status.mtime) : std::nullopt;
}

// The folders open on the way down while entries stream in: per depth, the
// folder's entry and its path below the drive's folder.
struct OpenFolder {
    std::int64_t id = 0;  // 0: a folder whose entries are not stored (removed)
    std::string path;
};

std::string ChildPath(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + kPathSeparator + std::string(name);
}

std::int64_t StoreEntry(CatalogStore& store, std::int64_t drive, const OpenFolder& parent,
                        std::string_view name, bool folder, bool entered, const EntryStatus& status,
                        std::string& path) {
    // One record for every entry stored on this thread: its strings keep
    // their room from one entry to the next.
    thread_local EntryRecord record;
    record.drive = drive;
    record.parent = parent.id;
    record.name.assign(name);
    record.folder = folder;
    record.entered = entered;
    record.size = SizeOf(status);
    record.mtime = TimeOf(status);
    record.path.clear();
    if (folder) record.path = path = ChildPath(parent.path, name);
    return store.InsertEntry(record);
}

// Stores what a walk or a snapshot reports, as it comes: the listed folder
// first, then each entry below the folder open at its depth.
class CatalogWriter final : public ListOutput {
  public:
    CatalogWriter(CatalogStore& store, std::int64_t drive, EntryStatusSource& status)
        : m_store(store), m_drive(drive), m_status(status) {}

    void Begin(const ListRoot& root) override {
        const EntryStatus status = m_status.RootStatus(root);
        std::string path;
        m_rootId = StoreEntry(m_store, m_drive, OpenFolder{}, {}, true, true, status, path);
        m_open.assign(1, OpenFolder{m_rootId, {}});
    }
    void Entry(const ListEntry& entry) override {
        const EntryStatus status = m_status.Status(entry);
        const auto depth = static_cast<std::size_t>(entry.depth);
        std::string path;
        const std::int64_t id = StoreEntry(m_store, m_drive, m_open.at(depth), entry.name,
                                           entry.isFolder, entry.entered, status, path);
        if (entry.isFolder && entry.entered) {
            m_open.resize(depth + 1);
            m_open.push_back(OpenFolder{id, std::move(path)});
        }
    }
    void LeaveFolder(int depth) override { m_open.resize(static_cast<std::size_t>(depth) + 1); }
    void End(const WalkProgress&) override {}

    std::int64_t RootId() const { return m_rootId; }

  private:
    CatalogStore& m_store;
    std::int64_t m_drive;
    EntryStatusSource& m_status;
    std::int64_t m_rootId = 0;
    std::vector<OpenFolder> m_open;
};

// Hands the walk's writer over to the job without giving it away.
class ForwardingOutput final : public ListOutput {
  public:
    explicit ForwardingOutput(ListOutput& target) : m_target(target) {}
    void Begin(const ListRoot& root) override { m_target.Begin(root); }
    void Entry(const ListEntry& entry) override { m_target.Entry(entry); }
    void LeaveFolder(int depth) override { m_target.LeaveFolder(depth); }
    void End(const WalkProgress& counts) override { m_target.End(counts); }

  private:
    ListOutput& m_target;
};

class SetStatus final : public EntryStatusSource {
  public:
    EntryStatus RootStatus(const ListRoot&) override { return root; }
    EntryStatus Status(const ListEntry&) override { return current; }
    EntryStatus root;
    EntryStatus current;
};

EntryStatus StatusOfRecord(const EntryRecord& record) {
    EntryStatus status;
    status.known = record.size.has_value() || record.mtime.has_value();
    status.size = record.size.value_or(0);
    status.mtime = record.mtime.value_or(0);
    return status;
}

EntryStatus StatusOfItem(const SnapshotItem& item) {
    EntryStatus status;
    if (item.sizeListed && item.sizeIsNumber && !item.size.empty()) {
        const char* end = item.size.data() + item.size.size();
        status.known = std::from_chars(item.size.data(), end, status.size).ptr == end;
    }
    if (item.timeListed) {
        if (const auto seconds = ParseSnapshotTime(item.time)) {
            status.mtime = *seconds;
            status.known = true;
        }
    }
    return status;
}

ListRequest WalkRequest(const std::string& folder, const CatalogWalk& walk) {
    ListRequest request;
    request.folders = {{folder, folder}};
    request.rule = AllEntriesRule{};
    request.levels = walk.levels;
    request.walk = walk.walk;
    // The catalog keeps each folder's entries in the walk's own order, the
    // order an update merges in.
    request.walk.order = EntryOrder::window;
    request.walk.reverse = false;
    request.walk.groups = EntryGroups::mixed;
    // Sizes and times are read with the folders, on the read-ahead's threads.
    request.details.size = true;
    request.details.time = true;
    return request;
}

// What a walk reports, as it crosses from the walk's thread to the one that
// stores it.
struct WalkEvent {
    enum class Kind : std::uint8_t { begin, entry, leave, end, pump, refused };
    Kind kind = Kind::entry;
    bool isFolder = false;
    bool entered = false;
    bool known = false;  // the size and time below were read
    int depth = 0;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
    std::size_t textStart = 0;  // the name, or the refused folder's path, in
    std::size_t textSize = 0;   // the batch's text
    WalkProgress progress;      // end, pump
    int osError = 0;            // refused
};

struct WalkBatch {
    std::vector<WalkEvent> events;
    std::string text;
};

// Batches from the walk's thread to the storing one; `waiting` at most, so
// the walk runs ahead of the store by that much and no further.
class WalkQueue {
  public:
    explicit WalkQueue(std::size_t waiting) : m_waiting(waiting) {}

    // False when the storing side has given up: the walk should stop.
    bool Push(WalkBatch&& batch) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_batches.size() < m_waiting || m_closed; });
        if (m_closed) return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }
    // False when the walk has ended and every batch has been taken.
    bool Pop(WalkBatch& batch) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_finished; });
        if (m_batches.empty()) return false;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }
    void Finish() {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    void Close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

  private:
    const std::size_t m_waiting;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<WalkBatch> m_batches;
    bool m_finished = false;
    bool m_closed = false;
};

// Batches an update's walk may put by while the stored tree is read: the
// walk of a drive of a million entries.
constexpr std::size_t kUpdateWaiting = 256;

// The walk's writer on the walk's thread: each entry with its size and time
// (read there, from the walk's own enumeration) into the batch, each full
// batch into the queue.
class QueueingOutput final : public ListOutput {
  public:
    explicit QueueingOutput(WalkQueue& queue) : m_queue(queue) {}

    void Begin(const ListRoot& root) override {
        WalkEvent& event = Add(WalkEvent::Kind::begin, {});
        SetStatus(event, m_host.RootStatus(root));
    }
    void Entry(const ListEntry& entry) override {
        WalkEvent& event = Add(WalkEvent::Kind::entry, entry.name);
        event.isFolder = entry.isFolder;
        event.entered = entry.entered;
        event.depth = entry.depth;
        SetStatus(event, m_host.Status(entry));
    }
    void LeaveFolder(int depth) override { Add(WalkEvent::Kind::leave, {}).depth = depth; }
    void End(const WalkProgress& counts) override {
        Add(WalkEvent::Kind::end, {}).progress = counts;
        Send();
    }
    void Pump(const WalkProgress& progress) { Add(WalkEvent::Kind::pump, {}).progress = progress; }
    void Refused(const RefusedFolder& folder) {
        Add(WalkEvent::Kind::refused, folder.path).osError = folder.osError;
    }

    // Hands over what is left; false when the storing side gave up.
    bool Send() {
        if (!m_batch.events.empty() && !m_stopped) m_stopped = !m_queue.Push(std::move(m_batch));
        m_batch = WalkBatch{};
        m_batch.events.reserve(kBatchEvents);
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

  private:
    static constexpr std::size_t kBatchEvents = 4096;

    WalkEvent& Add(WalkEvent::Kind kind, std::string_view text) {
        if (m_batch.events.size() >= kBatchEvents) Send();
        WalkEvent& event = m_batch.events.emplace_back();
        event.kind = kind;
        event.textStart = m_batch.text.size();
        event.textSize = text.size();
        m_batch.text.append(text);
        return event;
    }
    static void SetStatus(WalkEvent& event, const EntryStatus& status) {
        event.known = status.known;
        event.size = status.size;
        event.mtime = status.mtime;
    }

    WalkQueue& m_queue;
    HostEntryStatus m_host;
    WalkBatch m_batch;
    std::atomic<bool> m_stopped = false;
};

EntryStatus StatusOfEvent(const WalkEvent& event) {
    EntryStatus status;
    status.known = event.known;
    status.size = event.size;
    status.mtime = event.mtime;
    return status;
}

// Runs the walk of `request` on a thread of its own and hands what it
// reports to `target` on the calling thread, a batch at a time: the walk
// finds the next entries while the store takes the last ones. Sizes and
// times are read on the walk's side; `target` is given them by `replayed`.
// The hooks are called on the calling thread, in the walk's order. What
// `target` throws stops the walk, and is thrown again once it has ended.
// `meanwhile` runs on the calling thread once the walk has started, before
// `target` is given anything, while up to `waiting` batches of the walk
// wait for it.
ListJobResult WalkInto(const ListRequest& request, const CatalogHooks& hooks,
                       std::uint64_t& unreadable, ListOutput& target, SetStatus& replayed,
                       std::size_t waiting = 8, const std::function<void()>& meanwhile = {}) {
    WalkQueue queue(waiting);
    QueueingOutput producer(queue);
    std::atomic<bool> stop = false;
    const auto stopAsked = [&hooks] { return hooks.stopRequested && hooks.stopRequested(); };
    ListJobHooks job;
    job.pump = [&producer](const WalkProgress& progress) { producer.Pump(progress); };
    job.refused = [&producer](const RefusedFolder& folder) { producer.Refused(folder); };
    job.stopRequested = [&stop, &producer] { return stop.load() || producer.Stopped(); };
    job.makeWriter = [&producer](CStdioFile&) {
        return std::make_unique<ForwardingOutput>(producer);
    };
    ListJobResult walked;
    std::exception_ptr walkFailure;
    std::thread walker([&] {
        try {
            walked = WriteTreeList(request, job);
        } catch (...) {
            walkFailure = std::current_exception();
        }
        producer.Send();
        queue.Finish();
    });
    try {
        if (meanwhile) meanwhile();
        const EmptyFileFind find;
        WalkBatch batch;
        while (queue.Pop(batch)) {
            // A stop asked for on this side (the window's Stop) ends the walk
            // at its next folder, as one asked for inside the walk would.
            if (stopAsked()) stop = true;
            for (const WalkEvent& event : batch.events) {
                const std::string_view text =
                    std::string_view(batch.text).substr(event.textStart, event.textSize);
                switch (event.kind) {
                    case WalkEvent::Kind::begin:
                        replayed.root = StatusOfEvent(event);
                        target.Begin(ListRoot{});
                        break;
                    case WalkEvent::Kind::entry:
                        replayed.current = StatusOfEvent(event);
                        target.Entry(ListEntry{text, find, event.isFolder, event.depth, false,
                                               event.entered});
                        break;
                    case WalkEvent::Kind::leave:
                        target.LeaveFolder(event.depth);
                        break;
                    case WalkEvent::Kind::end:
                        target.End(event.progress);
                        break;
                    case WalkEvent::Kind::pump:
                        if (hooks.pump) hooks.pump(event.progress);
                        if (stopAsked()) stop = true;
                        break;
                    case WalkEvent::Kind::refused:
                        ++unreadable;
                        if (hooks.refused) hooks.refused(RefusedFolder{std::string(text), event.osError});
                        break;
                }
            }
        }
    } catch (...) {
        stop = true;
        queue.Close();
        walker.join();
        throw;
    }
    walker.join();
    if (walkFailure) std::rethrow_exception(walkFailure);
    // Asked for after the walk's last folder: the walk is given up all the
    // same, so that what is stored is what the user last asked for.
    if (walked.outcome == ListJobResult::success && stopAsked()) {
        walked.outcome = ListJobResult::stopped;
    }
    return walked;
}

std::string WalkFailure(const ListJobResult& walked) {
    if (walked.outcome == ListJobResult::failedAfterOpen)
        return "could not be read to its end (" + FileErrorText(walked.cause, walked.filePath) +
               ")";
    if (walked.outcome == ListJobResult::stopped) return "the walk was stopped";
    std::string message = walked.message;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return message.empty() ? std::string("could not be walked") : message;
}

void FillIdentity(DriveRecord& drive, const std::string& folder) {
    const DriveIdentity identity = FolderDriveIdentity(folder);
    drive.mountPoint = identity.mountPoint;
    drive.serial = identity.serial;
    drive.fileSystem = identity.fileSystem;
    drive.size = identity.size;
    drive.free = identity.free;
}

// A drive's stored tree in memory, read with one request (a request per
// folder would be a round trip each to a server): each folder's entries in
// the host's name order, the walk's own.
class StoredTree {
  public:
    using Entries = std::span<const EntryRecord* const>;

    void Read(CatalogStore& store, std::int64_t rootEntry) {
        store.Subtree(rootEntry, m_entries);
        // The entries grouped by folder, a counting sort by parent, then each
        // folder's in name order: pointers move, the records stay.
        for (const EntryRecord& entry : m_entries) ++m_ranges[entry.parent].second;
        std::size_t start = 0;
        for (auto& [parent, range] : m_ranges) {
            range.first = start;
            start += range.second;
            range.second = range.first;
        }
        m_order.resize(m_entries.size());
        for (const EntryRecord& entry : m_entries) m_order[m_ranges[entry.parent].second++] = &entry;
        for (const auto& [parent, range] : m_ranges) {
            std::sort(m_order.begin() + static_cast<std::ptrdiff_t>(range.first),
                      m_order.begin() + static_cast<std::ptrdiff_t>(range.second),
                      [](const EntryRecord* a, const EntryRecord* b) {
                          return NameOrderLess(a->name, b->name);
                      });
        }
    }

    Entries Children(std::int64_t folder) const {
        const auto found = m_ranges.find(folder);
        if (found == m_ranges.end()) return {};
        return Entries(m_order.data() + found->second.first,
                       found->second.second - found->second.first);
    }

  private:
    std::vector<EntryRecord> m_entries;
    std::vector<const EntryRecord*> m_order;
    // Per folder, where its entries are in m_order: first and end.
    std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> m_ranges;
};

// Whether a new walk's status of an entry differs from the stored one, where
// both tell: a file's size, any entry's time.
bool StatusDiffers(const EntryRecord& stored, const EntryStatus& now) {
    if (!now.known) return false;
    if (!stored.folder && stored.size && *stored.size != now.size) return true;
    return stored.mtime && *stored.mtime != now.mtime;
}

// Stores what a new walk of a drive finds changed, as the walk reports it:
// each folder's stored entries and the walk's come in the same name order,
// so they merge as two ordered lists, one cursor per open folder. Stored
// entries passed over are deleted with what is below them, new ones are
// stored, changed ones get their new size and time; the rest is not
// touched. An entry that turned from file to folder, or whose folder was
// entered then and is not now (or the other way), is replaced whole.
class TreeMerger final : public ListOutput {
  public:
    TreeMerger(CatalogStore& store, const DriveRecord& drive, const StoredTree& tree,
               EntryStatusSource& status, CatalogResult& result)
        : m_store(store), m_drive(drive), m_tree(tree), m_status(status), m_result(result) {}

    void Begin(const ListRoot&) override {
        m_open.assign(1, Level{{m_drive.rootEntry, {}}, m_tree.Children(m_drive.rootEntry)});
    }
    void Entry(const ListEntry& entry) override {
        const auto depth = static_cast<std::size_t>(entry.depth);
        Level& level = m_open.at(depth);
        const StoredTree::Entries stored = level.stored;
        while (level.next < stored.size() && NameOrderLess(stored[level.next]->name, entry.name))
            Remove(*stored[level.next++]);
        const EntryRecord* match = nullptr;
        if (level.next < stored.size() && stored[level.next]->name == entry.name)
            match = stored[level.next++];
        const EntryStatus status = m_status.Status(entry);
        Level opened;
        if (match != nullptr && match->folder == entry.isFolder &&
            match->entered == entry.entered) {
            if (StatusDiffers(*match, status)) {
                m_store.UpdateStatus(match->id, SizeOf(status), TimeOf(status));
                ++m_result.changed;
            }
            if (entry.isFolder && entry.entered)
                opened = Level{{match->id, match->path}, m_tree.Children(match->id)};
        } else {
            if (match != nullptr) Remove(*match);
            std::string path;
            opened.folder.id = StoreEntry(m_store, m_drive.id, level.folder, entry.name,
                                          entry.isFolder, entry.entered, status, path);
            opened.folder.path = std::move(path);
            ++m_result.added;
        }
        if (entry.isFolder && entry.entered) {
            m_open.resize(depth + 1);
            m_open.push_back(std::move(opened));
        }
    }
    void LeaveFolder(int depth) override {
        const auto level = static_cast<std::size_t>(depth) + 1;
        if (level < m_open.size()) RemoveRest(m_open[level]);
        m_open.resize(level);
    }
    void End(const WalkProgress&) override {
        while (!m_open.empty()) {
            RemoveRest(m_open.back());
            m_open.pop_back();
        }
    }

  private:
    struct Level {
        OpenFolder folder;
        StoredTree::Entries stored;  // its entries as stored, in name order
        std::size_t next = 0;        // the first not yet met
    };

    void Remove(const EntryRecord& gone) {
        m_store.DeleteSubtree(gone.id);
        ++m_result.removed;
    }
    void RemoveRest(Level& level) {
        for (; level.next < level.stored.size(); ++level.next) Remove(*level.stored[level.next]);
    }

    CatalogStore& m_store;
    const DriveRecord& m_drive;
    const StoredTree& m_tree;
    EntryStatusSource& m_status;
    CatalogResult& m_result;
    std::vector<Level> m_open;
};

std::string EscapeLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string UnescapeLine(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string CatalogWalk::Text() const {
    std::string text;
    if (levels) text += "levels " + std::to_string(*levels) + "\n";
    if (walk.followLinks) text += std::string("follow ") + (*walk.followLinks ? "1" : "0") + "\n";
    if (walk.oneFileSystem) text += "one-file-system 1\n";
    if (!walk.ignoreGlobs.empty()) text += "ignore " + EscapeLine(walk.ignoreGlobs) + "\n";
    if (walk.ignoreCase) text += "ignore-case 1\n";
    if (walk.prune) text += "prune 1\n";
    if (walk.fileLimit) text += "filelimit " + std::to_string(*walk.fileLimit) + "\n";
    if (walk.gitignore) text += "gitignore 1\n";
    if (walk.threads > 0) text += "threads " + std::to_string(walk.threads) + "\n";
    return text;
}

std::optional<CatalogWalk> CatalogWalk::FromText(const std::string& text) {
    CatalogWalk result;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const auto blank = line.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        const std::string_view name = line.substr(0, blank);
        const std::string_view value = line.substr(blank + 1);
        std::uint64_t number = 0;
        const bool numeric =
            std::from_chars(value.data(), value.data() + value.size(), number).ptr ==
            value.data() + value.size();
        if (name == "ignore") {
            result.walk.ignoreGlobs = UnescapeLine(value);
        } else if (!numeric) {
            return std::nullopt;
        } else if (name == "levels") {
            result.levels = static_cast<int>(std::min<std::uint64_t>(number, 1u << 20));
        } else if (name == "follow") {
            result.walk.followLinks = number != 0;
        } else if (name == "one-file-system") {
            result.walk.oneFileSystem = number != 0;
        } else if (name == "ignore-case") {
            result.walk.ignoreCase = number != 0;
        } else if (name == "prune") {
            result.walk.prune = number != 0;
        } else if (name == "filelimit") {
            result.walk.fileLimit = static_cast<std::size_t>(number);
        } else if (name == "gitignore") {
            result.walk.gitignore = number != 0;
        } else if (name == "threads") {
            result.walk.threads = static_cast<unsigned>(std::min<std::uint64_t>(number, 256));
        } else {
            return std::nullopt;
        }
    }
    return result;
}

std::string JoinCatalogPath(const std::string& root, const std::string& below) {
    if (below.empty()) return root;
    if (!root.empty() && root.back() == kPathSeparator) return root + below;
    return root + kPathSeparator + below;
}

CatalogResult AddFolder(CatalogStore& store, const std::string& folder,
                        const std::optional<std::string>& label, const CatalogWalk& walk,
                        const CatalogHooks& hooks) {
    CatalogResult result;
    if (!CanListFolder(folder)) return Failure(folder, "not a folder that can be listed");
    try {
        DriveRecord drive;
        drive.root = folder;
        FillIdentity(drive, folder);
        const DriveFacts facts = FolderDriveFacts(folder);
        drive.label = label         ? *label
                      : facts.label ? *facts.label
                                    : RootLineName(folder, kPathSeparator);
        drive.walk = walk.Text();
        drive.scanned = Now(hooks);
        WriteTransaction transaction(store);
        drive.id = store.InsertDrive(drive);
        SetStatus status;
        CatalogWriter writer(store, drive.id, status);
        ListRequest request = WalkRequest(folder, walk);
        request.output = ListDestination::StandardOutput();
        const ListJobResult walked = WalkInto(request, hooks, result.unreadable, writer, status);
        if (!walked.Succeeded()) return Failure(folder, WalkFailure(walked));
        drive.rootEntry = writer.RootId();
        drive.folders = walked.progress.folders;
        drive.files = walked.progress.files;
        store.UpdateDrive(drive);
        transaction.Commit();
        result.counts = walked.progress;
        result.drive = drive;
        result.ok = true;
    } catch (const CatalogError& error) {
        return Failure({}, error.what());
    }
    return result;
}

std::optional<std::string> DriveRootNow(const DriveRecord& drive) {
    if (drive.serial.empty()) return drive.root;
    const std::optional<std::string> mount = MountPointOfSerial(drive.serial);
    if (!mount) return std::nullopt;
    std::string below = drive.root.substr(std::min(drive.mountPoint.size(), drive.root.size()));
    while (!below.empty() && below.front() == kPathSeparator) below.erase(0, 1);
    return JoinCatalogPath(*mount, below);
}

CatalogResult UpdateDrive(CatalogStore& store, const DriveRecord& stored,
                          const CatalogHooks& hooks) {
    CatalogResult result;
    const std::optional<CatalogWalk> walk = CatalogWalk::FromText(stored.walk);
    if (!walk)
        return Failure({}, "drive " + std::to_string(stored.id) +
                               " has walk options this program does not know");
    const std::optional<std::string> root = DriveRootNow(stored);
    if (!root) {
        return Failure({}, "drive " + std::to_string(stored.id) + " (" + stored.label +
                               ") is not mounted: no file system with the serial " + stored.serial);
    }
    std::error_code error;
    if (!std::filesystem::is_directory(FsPath(*root), error))
        return Failure(*root, "not a folder now: is the drive mounted?");
    try {
        DriveRecord drive = stored;
        drive.root = *root;
        FillIdentity(drive, *root);
        drive.scanned = Now(hooks);
        WriteTransaction transaction(store);
        // The walk streams into the merge with the stored tree, which is
        // read with one request while the walk begins: its entries wait
        // (every one of a large drive, if need be) until the tree is there.
        StoredTree tree;
        SetStatus status;
        TreeMerger merger(store, stored, tree, status, result);
        ListRequest request = WalkRequest(*root, *walk);
        request.output = ListDestination::StandardOutput();
        const ListJobResult walked =
            WalkInto(request, hooks, result.unreadable, merger, status, kUpdateWaiting,
                     [&] { tree.Read(store, stored.rootEntry); });
        if (!walked.Succeeded()) return Failure(*root, WalkFailure(walked));
        drive.folders = walked.progress.folders;
        drive.files = walked.progress.files;
        // The merge starts below the drive's folder: its own time here.
        ListRoot listed;
        listed.path = *root;
        listed.fullPath = *root;
        const EntryStatus rootStatus = HostEntryStatus().RootStatus(listed);
        store.UpdateStatus(stored.rootEntry, SizeOf(rootStatus), TimeOf(rootStatus));
        store.UpdateDrive(drive);
        transaction.Commit();
        result.counts = walked.progress;
        result.drive = drive;
        result.ok = true;
    } catch (const CatalogError& failure) {
        return Failure({}, failure.what());
    }
    return result;
}

CatalogResult ImportSnapshot(CatalogStore& store, const std::string& snapshot) {
    CatalogResult result;
    FilePointer file(hostfile::OpenReadStream(snapshot));
    if (!file) return Failure(snapshot, "cannot be read");
    try {
        WriteTransaction transaction(store);
        SnapshotReader reader(file.get());
        SetStatus status;
        const EmptyFileFind find;
        std::optional<CatalogWriter> writer;
        DriveRecord drive;
        SnapshotItem item;
        while (reader.Next(item)) {
            switch (item.kind) {
                case SnapshotItem::Kind::root: {
                    drive = DriveRecord{};
                    drive.root = item.name;
                    drive.label = RootLineName(item.name, kPathSeparator);
                    // The drive the snapshot names stands on its folder.
                    if (item.driveLabel && !item.driveLabel->empty()) drive.label = *item.driveLabel;
                    drive.size = item.driveSize;
                    drive.id = store.InsertDrive(drive);
                    writer.emplace(store, drive.id, status);
                    status.root = StatusOfItem(item);
                    ListRoot root;
                    root.path = item.name;
                    writer->Begin(root);
                    break;
                }
                case SnapshotItem::Kind::folder:
                case SnapshotItem::Kind::file: {
                    const bool folder = item.kind == SnapshotItem::Kind::folder;
                    status.current = StatusOfItem(item);
                    writer->Entry(ListEntry{item.name, find, folder, item.depth, false, folder});
                    ++(folder ? result.counts.folders : result.counts.files);
                    break;
                }
                case SnapshotItem::Kind::leave:
                    if (item.depth >= 0) writer->LeaveFolder(item.depth);
                    break;
                case SnapshotItem::Kind::report:
                    if (item.driveLabel && !item.driveLabel->empty())
                        drive.label = *item.driveLabel;
                    if (item.driveSize) drive.size = item.driveSize;
                    drive.folders = item.directories;
                    drive.files = item.files;
                    if (const auto created = ParseSnapshotTime(item.created + "+00:00")) {
                        // The listing's date is local time without an offset:
                        // taken as UTC, less the local offset of that time.
                        std::tm local{};
                        long offset = 0;
                        drive.scanned =
                            LocalTimeOf(*created, local, offset) ? *created - offset : *created;
                    }
                    drive.rootEntry = writer->RootId();
                    store.UpdateDrive(drive);
                    ++result.added;
                    break;
                case SnapshotItem::Kind::end:
                    break;
            }
        }
        if (!reader.Error().empty()) return Failure(snapshot, reader.Error());
        if (result.added == 0) return Failure(snapshot, "lists no folder");
        transaction.Commit();
        result.ok = true;
    } catch (const CatalogError& error) {
        return Failure({}, error.what());
    }
    return result;
}

CatalogResult RemoveDrive(CatalogStore& store, const DriveRecord& drive) {
    try {
        WriteTransaction transaction(store);
        store.DeleteDrive(drive.id);
        transaction.Commit();
    } catch (const CatalogError& error) {
        return Failure({}, error.what());
    }
    CatalogResult result;
    result.ok = true;
    result.drive = drive;
    return result;
}

std::optional<DriveRecord> FindDrive(const std::vector<DriveRecord>& drives,
                                     const std::string& name, std::string& error) {
    std::int64_t number = 0;
    const char* end = name.data() + name.size();
    if (!name.empty() && std::from_chars(name.data(), end, number).ptr == end) {
        for (const DriveRecord& drive : drives) {
            if (drive.id == number) return drive;
        }
    }
    std::vector<const DriveRecord*> labelled;
    for (const DriveRecord& drive : drives) {
        if (drive.label == name) labelled.push_back(&drive);
    }
    if (labelled.size() == 1) return *labelled.front();
    if (labelled.empty()) {
        error = name + ": no such drive in the catalog ('folvex-catalog drives' lists them)";
    } else {
        error = name + ": several drives have this label; name one by its number:";
        for (const DriveRecord* drive : labelled) error += " " + std::to_string(drive->id);
    }
    return std::nullopt;
}

namespace {

// The longest run of a glob that is plain text, as a key the store can
// narrow by.
std::string GlobLiteralKey(const std::string& glob) {
    std::string best, run;
    for (std::size_t i = 0; i < glob.size(); ++i) {
        const char c = glob[i];
        if (c == '*' || c == '?' || c == '[') {
            if (run.size() > best.size()) best = run;
            run.clear();
            if (c == '[') {
                const auto close = glob.find(']', i + 2);
                if (close != std::string::npos) i = close;
            }
        } else if (c == '\\' && i + 1 < glob.size()) {
            run += glob[++i];
        } else {
            run += c;
        }
    }
    if (run.size() > best.size()) best = run;
    return NameKey(best);
}

StoreQuery QueryOf(const CatalogSearch& search) {
    StoreQuery query;
    query.key = search.glob ? GlobLiteralKey(search.text) : NameKey(search.text);
    query.minSize = search.minSize;
    query.maxSize = search.maxSize;
    query.newer = search.newer;
    query.older = search.older;
    for (const std::string& ext : search.extensions) {
        std::string_view bare = ext;
        while (!bare.empty() && (bare.front() == '.' || bare.front() == '*')) bare.remove_prefix(1);
        query.extensions.push_back(NameKey(bare));
    }
    query.folders = search.folders;
    query.drives = search.drives;
    return query;
}

const DriveRecord* DriveOf(const std::vector<DriveRecord>& drives, std::int64_t id) {
    for (const DriveRecord& drive : drives) {
        if (drive.id == id) return &drive;
    }
    return nullptr;
}

// Runs a search, each hit once with its drive and path, up to the limit.
void RunSearch(CatalogStore& store, const std::vector<DriveRecord>& drives,
               const CatalogSearch& search, const std::function<void(const CatalogHit&)>& show) {
    const StoreQuery query = QueryOf(search);
    std::size_t shown = 0;
    if (search.limit && *search.limit == 0) return;
    store.Search(query, [&](const SearchHit& hit) {
        if (search.stopRequested && search.stopRequested()) return false;
        if (search.glob && !GlobMatches(search.text, hit.entry.name, true)) return true;
        const DriveRecord* drive = DriveOf(drives, hit.entry.drive);
        if (drive == nullptr) return true;
        CatalogHit shownHit;
        shownHit.drive = drive;
        shownHit.path = JoinCatalogPath(drive->root, ChildPath(hit.folderPath, hit.entry.name));
        shownHit.hit = hit;
        show(shownHit);
        return !search.limit || ++shown < *search.limit;
    });
}

}  // namespace

CatalogResult SearchCatalog(CatalogStore& store, const CatalogSearch& search,
                            const std::function<void(const CatalogHit&)>& show) {
    CatalogResult result;
    try {
        const std::vector<DriveRecord> drives = store.Drives();
        RunSearch(store, drives, search, [&](const CatalogHit& hit) {
            ++(hit.hit.entry.folder ? result.counts.folders : result.counts.files);
            show(hit);
        });
    } catch (const CatalogError& error) {
        return Failure({}, error.what());
    }
    result.ok = true;
    return result;
}

namespace {

// Whether a stored path below a drive's folder stays below it: no "." or
// ".." component, no empty one. A walk stores no other, but a snapshot
// imported may hold anything, and --hash opens what the catalog names.
bool StaysBelow(const std::string& below) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < below.size() && below[end] != '/' && below[end] != kPathSeparator) ++end;
        const std::string_view part(below.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == below.size()) return true;
        start = end + 1;
    }
}

bool SameContents(const std::string& a, const std::string& b, bool& readable) {
    FilePointer first(hostfile::OpenReadStream(a));
    FilePointer second(hostfile::OpenReadStream(b));
    readable = first && second;
    if (!readable) return false;
    std::array<char, 65536> x{}, y{};
    for (;;) {
        const std::size_t n = std::fread(x.data(), 1, x.size(), first.get());
        const std::size_t m = std::fread(y.data(), 1, y.size(), second.get());
        if (n != m || !std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), y.begin()))
            return false;
        if (n == 0) return true;
    }
}

// The files of a group that equal a file of another drive, each group of
// equal contents together; files that cannot be read now after them, marked.
std::vector<DupeFile> CompareGroup(const std::vector<DupeFile>& files,
                                   const std::vector<DriveRecord>& drives) {
    std::vector<DupeFile> online, offline;
    std::vector<std::string> paths;
    for (const DupeFile& file : files) {
        const DriveRecord* drive = file.file.drive;
        const std::string below = ChildPath(file.file.hit.folderPath, file.file.hit.entry.name);
        const std::optional<std::string> root =
            drive && StaysBelow(below) ? DriveRootNow(*drive) : std::nullopt;
        std::string path;
        if (root) path = JoinCatalogPath(*root, below);
        FilePointer probe(root ? hostfile::OpenReadStream(path) : nullptr);
        if (probe) {
            online.push_back(file);
            paths.push_back(path);
        } else {
            offline.push_back(file);
            offline.back().online = false;
        }
    }
    (void)drives;
    // Fewer than two files to read: nothing to compare, the group as it is.
    if (online.size() < 2) {
        std::vector<DupeFile> all = online;
        all.insert(all.end(), offline.begin(), offline.end());
        return all;
    }
    std::vector<DupeFile> kept;
    std::vector<bool> used(online.size(), false);
    for (std::size_t i = 0; i < online.size(); ++i) {
        if (used[i]) continue;
        std::vector<std::size_t> same{i};
        for (std::size_t j = i + 1; j < online.size(); ++j) {
            bool readable = false;
            if (!used[j] && SameContents(paths[i], paths[j], readable)) same.push_back(j);
        }
        std::set<std::int64_t> driveIds;
        for (const std::size_t k : same) driveIds.insert(online[k].file.hit.entry.drive);
        if (driveIds.size() < 2) continue;
        for (const std::size_t k : same) {
            used[k] = true;
            kept.push_back(online[k]);
        }
    }
    if (!kept.empty()) kept.insert(kept.end(), offline.begin(), offline.end());
    return kept;
}

}  // namespace

CatalogResult FindDupes(
    CatalogStore& store, bool compare,
    const std::function<void(std::uint64_t size, const std::vector<DupeFile>& files)>& show) {
    CatalogResult result;
    try {
        const std::vector<DriveRecord> drives = store.Drives();
        std::vector<DupeFile> group;
        std::uint64_t size = 0;
        std::string key;
        const auto flush = [&] {
            if (group.empty()) return;
            std::vector<DupeFile> files = compare ? CompareGroup(group, drives) : group;
            std::set<std::int64_t> onDrives;
            for (const DupeFile& file : files) onDrives.insert(file.file.hit.entry.drive);
            if (onDrives.size() >= 2) {
                ++result.counts.files;
                show(size, files);
            }
            group.clear();
        };
        store.Dupes([&](const DupeRow& row) {
            if (!group.empty() && (row.size != size || row.key != key)) flush();
            size = row.size;
            key = row.key;
            DupeFile file;
            file.file.drive = DriveOf(drives, row.file.entry.drive);
            if (file.file.drive != nullptr) {
                file.file.path = JoinCatalogPath(
                    file.file.drive->root, ChildPath(row.file.folderPath, row.file.entry.name));
            }
            file.file.hit = row.file;
            group.push_back(std::move(file));
            return true;
        });
        flush();
    } catch (const CatalogError& error) {
        return Failure({}, error.what());
    }
    result.ok = true;
    return result;
}

namespace {

// Writes stored trees through a list writer: each folder's entries read when
// the writer reaches it, in the host's name order, so that each entry is
// known to be the last of its folder or not.
class TreeExport {
  public:
    TreeExport(CatalogStore& store, ListOutput& writer, SetStatus& status)
        : m_store(store), m_writer(writer), m_status(status) {}

    // Only entries in `keep` (and all when it is null) are written.
    WalkProgress Write(const DriveRecord& drive, const std::unordered_set<std::int64_t>* keep) {
        m_keep = keep;
        m_counts = {};
        Folder(drive.rootEntry, 0);
        return m_counts;
    }

  private:
    void Folder(std::int64_t id, int depth) {
        std::vector<EntryRecord> children;
        m_store.Children(id, children);
        if (m_keep != nullptr) {
            std::erase_if(children,
                          [this](const EntryRecord& e) { return !m_keep->contains(e.id); });
        }
        std::sort(children.begin(), children.end(), [](const EntryRecord& a, const EntryRecord& b) {
            return NameOrderLess(a.name, b.name);
        });
        for (std::size_t i = 0; i < children.size(); ++i) {
            const EntryRecord& child = children[i];
            m_status.current = StatusOfRecord(child);
            const bool entered = child.folder && child.entered;
            m_writer.Entry(ListEntry{child.name, m_find, child.folder, depth,
                                     i + 1 == children.size(), entered});
            ++(child.folder ? m_counts.folders : m_counts.files);
            if (entered) {
                Folder(child.id, depth + 1);
                m_writer.LeaveFolder(depth);
            }
        }
    }

    CatalogStore& m_store;
    ListOutput& m_writer;
    SetStatus& m_status;
    const EmptyFileFind m_find;
    const std::unordered_set<std::int64_t>* m_keep = nullptr;
    WalkProgress m_counts;
};

CatalogResult WriteExport(CatalogStore& store, const std::vector<const DriveRecord*>& drives,
                          const std::vector<std::unordered_set<std::int64_t>>* keep,
                          const ListRequest& request) {
    const bool toStandardOutput = request.output.kind == ListDestination::Kind::standardOutput;
    CStdioFile file(request.kind == ListKind::list && request.format.crlf);
    if (toStandardOutput) {
        file.OpenStandardOutput("standard output");
    } else {
        CFileException error;
        if (!file.Open(request.output.path, &error)) {
            std::string message = OpenFailureMessage(error.m_cause);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            return Failure(request.output.path, message);
        }
    }
    const std::string title = Title();
    const std::string ruleName = HeaderRuleName(request.rule);
    CatalogResult result;
    try {
        SetStatus status;
        const std::unique_ptr<ListOutput> writer = MakeListWriter(request, file, status);
        TreeExport tree(store, *writer, status);
        for (std::size_t i = 0; i < drives.size(); ++i) {
            const DriveRecord& drive = *drives[i];
            const std::optional<CatalogWalk> walk = CatalogWalk::FromText(drive.walk);
            const std::string rootName = RootLineName(drive.root, kPathSeparator);
            const std::string created = SnapshotCreatedText(LocalTm(drive.scanned));
            ListRoot root;
            root.path = drive.root;
            root.fullPath = drive.root;
            root.name = rootName;
            root.title = title;
            root.ruleName = ruleName;
            if (walk) root.levels = walk->levels;
            root.created = LocalTm(drive.scanned);
            root.createdText = created;
            root.firstList = i == 0;
            root.lastList = i + 1 == drives.size();
            root.driveLabel = drive.label;
            root.driveSize = drive.size;
            if (auto rootEntry = store.Entry(drive.rootEntry))
                status.root = StatusOfRecord(*rootEntry);
            writer->Begin(root);
            const WalkProgress counts = tree.Write(drive, keep ? &(*keep)[i] : nullptr);
            writer->End(counts);
            result.counts.folders += counts.folders;
            result.counts.files += counts.files;
        }
        file.Close();
    } catch (const CatalogError& error) {
        file.Abort();
        return Failure({}, error.what());
    } catch (const CFileException& failure) {
        file.Abort();
        return Failure({}, FileErrorText(failure.m_cause, toStandardOutput ? "standard output"
                                                                           : request.output.path));
    }
    result.ok = true;
    return result;
}

}  // namespace

CatalogResult ExportDrive(CatalogStore& store, const DriveRecord& drive,
                          const ListRequest& request) {
    return WriteExport(store, {&drive}, nullptr, request);
}

CatalogResult ExportSearch(CatalogStore& store, const CatalogSearch& search,
                           const ListRequest& request) {
    std::vector<DriveRecord> drives;
    std::vector<std::unordered_set<std::int64_t>> keep;
    try {
        drives = store.Drives();
        keep.resize(drives.size());
        RunSearch(store, drives, search, [&](const CatalogHit& hit) {
            const auto index = static_cast<std::size_t>(hit.drive - drives.data());
            std::unordered_set<std::int64_t>& set = keep[index];
            // The hit and the folders on its way, up to one already kept.
            std::int64_t id = hit.hit.entry.id;
            std::int64_t parent = hit.hit.entry.parent;
            set.insert(id);
            while (parent != 0 && parent != hit.drive->rootEntry && set.insert(parent).second) {
                const std::optional<EntryRecord> up = store.Entry(parent);
                if (!up) break;
                parent = up->parent;
            }
        });
    } catch (const CatalogError& error) {
        return Failure({}, error.what());
    }
    std::vector<const DriveRecord*> shown;
    std::vector<std::unordered_set<std::int64_t>> shownKeep;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (keep[i].empty()) continue;
        shown.push_back(&drives[i]);
        shownKeep.push_back(std::move(keep[i]));
    }
    if (shown.empty()) return Failure({}, "the search finds nothing to export");
    return WriteExport(store, shown, &shownKeep, request);
}

std::string CatalogTimeText(std::int64_t seconds) {
    std::tm local{};
    long offset = 0;
    if (!LocalTimeOf(seconds, local, offset)) return "?";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace folvex
