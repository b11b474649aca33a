#include "snapshot/SnapshotJobs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "job/JobFrame.h"
#include "job/TemporaryFile.h"
#include "platform/Encoding.h"
#include "platform/FileException.h"
#include "platform/HostFile.h"
#include "platform/HostPath.h"
#include "platform/StdioFile.h"
#include "res/SnapshotViewer.h"
#include "res/StringTable.h"
#include "snapshot/SnapshotDiff.h"
#include "snapshot/SnapshotReader.h"
#include "writers/HtmlListWriter.h"
#include "writers/JsonListWriter.h"

namespace folvex {

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, CloseFile>;

SnapshotJobResult Trouble(std::string path, std::string message) {
    SnapshotJobResult result;
    result.path = std::move(path);
    result.message = std::move(message);
    return result;
}

FilePointer OpenSnapshot(const std::string& path, SnapshotJobResult& failure) {
    errno = 0;
    FilePointer file(hostfile::OpenReadStream(path));
    if (!file) {
        const int error = errno != 0 ? errno : EIO;
        failure = Trouble(path, std::string("cannot be read: ") + std::strerror(error));
    }
    return file;
}

// What a snapshot job tells when its frame, not its body, ended it: the
// output could not be opened or written.
SnapshotJobResult OutputTrouble(const JobOutcome& outcome, const JobFrame& frame) {
    if (outcome.kind == JobOutcome::openFailed) return Trouble(frame.OutputName(), outcome.message);
    return Trouble({}, FileErrorText(outcome.cause, frame.OutputName()));
}

// What a snapshot job tells when it did not run to its end: the body's own
// result when it gave up, the output's trouble when the frame ended it;
// nothing when the body ran through.
std::optional<SnapshotJobResult> EndedEarly(const JobOutcome& outcome, const JobFrame& frame,
                                            const SnapshotJobResult& result) {
    switch (outcome.kind) {
        case JobOutcome::written:
        case JobOutcome::stopped:
            return std::nullopt;
        case JobOutcome::refused:
            return result;
        case JobOutcome::openFailed:
        case JobOutcome::failedAfterOpen:
            return OutputTrouble(outcome, frame);
    }
    return std::nullopt;
}

EntryStatus StatusOf(const SnapshotItem& item) {
    EntryStatus status;
    if (item.sizeListed && item.sizeIsNumber && item.bytes) {
        status.size = *item.bytes;
        status.known = true;
    }
    if (item.timeListed && item.seconds) {
        status.mtime = *item.seconds;
        status.known = true;
    }
    return status;
}

class ItemStatus final : public EntryStatusSource {
  public:
    EntryStatus RootStatus(const ListRoot&) override { return root; }
    EntryStatus Status(const ListEntry&) override { return current; }
    EntryStatus root;
    EntryStatus current;
};

// Bytes from one thread to another through a ring of fixed room: both
// copy, neither allocates, and the writer waits while it is full.
class ByteRing {
  public:
    explicit ByteRing(std::size_t size) : m_bytes(size) {}

    // Drops the bytes once the reader has gone.
    void Write(std::string_view bytes) {
        std::unique_lock lock(m_mutex);
        while (!bytes.empty()) {
            m_changed.wait(lock, [&] { return m_abandoned || m_used < m_bytes.size(); });
            if (m_abandoned) return;
            const std::size_t end = (m_first + m_used) % m_bytes.size();
            const std::size_t room = std::min(m_bytes.size() - m_used, m_bytes.size() - end);
            const std::size_t now = std::min(room, bytes.size());
            std::memcpy(m_bytes.data() + end, bytes.data(), now);
            m_used += now;
            bytes.remove_prefix(now);
            m_changed.notify_all();
        }
    }

    // Fills `into` with `size` bytes, fewer only at the end.
    std::size_t Read(char* into, std::size_t size) {
        std::unique_lock lock(m_mutex);
        std::size_t got = 0;
        while (got < size) {
            m_changed.wait(lock, [&] { return m_used != 0 || m_closed || m_abandoned; });
            if (m_used == 0 || m_abandoned) break;
            const std::size_t now = std::min({m_used, m_bytes.size() - m_first, size - got});
            std::memcpy(into + got, m_bytes.data() + m_first, now);
            m_first = (m_first + now) % m_bytes.size();
            m_used -= now;
            got += now;
            m_changed.notify_all();
        }
        return got;
    }

    // The writer's end: no more bytes.
    void Close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

    // The reader's end: nothing more is read.
    void Abandon() {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_changed.notify_all();
    }

    bool Abandoned() const { return m_abandoned; }

  private:
    std::vector<char> m_bytes;
    std::size_t m_first = 0;
    std::size_t m_used = 0;
    bool m_closed = false;
    std::atomic<bool> m_abandoned{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// A folder walked into a JSON snapshot on a thread of its own while the
// comparison reads that snapshot in blocks of lines: the walk and the parse
// run side by side, and the snapshot is never stored.
class LiveSnapshot {
  public:
    // `request` walks the folder as a JSON snapshot (its output file is
    // opened by the walk, and stays empty).
    LiveSnapshot(const ListRequest& request, const ListJobHooks& hooks)
        : m_request(request), m_hooks(hooks), m_status(request.changeTimes) {
        m_hooks.makeWriter = [this](CStdioFile&) -> std::unique_ptr<ListOutput> {
            return std::make_unique<JsonListWriter>(
                [this](std::string_view bytes) { m_ring.Write(bytes); }, m_request.details,
                &m_status, JsonListStyle{m_request.nameStyle.fullPath, m_request.format.report});
        };
        m_hooks.stopRequested = [this, stop = hooks.stopRequested] {
            return m_ring.Abandoned() || (stop && stop());
        };
        m_thread = std::thread([this] {
            m_result = WriteTreeList(m_request, m_hooks);
            m_ended = true;
            m_ring.Close();
        });
    }

    ~LiveSnapshot() { Stop(); }
    LiveSnapshot(const LiveSnapshot&) = delete;
    LiveSnapshot& operator=(const LiveSnapshot&) = delete;

    SnapshotBytes Bytes() {
        return [this](char* into, std::size_t size) { return m_ring.Read(into, size); };
    }

    // The walk's outcome once it has ended; false when it was given up
    // here before its end.
    bool Finish(ListJobResult& result) {
        if (m_thread.joinable()) m_thread.join();
        result = m_result;
        return !m_givenUp;
    }

    // Gives the walk up, unless it has ended.
    void Stop() {
        if (!m_thread.joinable()) return;
        m_givenUp = !m_ended;
        m_ring.Abandon();
        m_thread.join();
    }

  private:
    ByteRing m_ring{1 << 20};
    ListRequest m_request;
    ListJobHooks m_hooks;
    HostEntryStatus m_status;
    ListJobResult m_result;
    std::atomic<bool> m_ended{false};
    bool m_givenUp = false;
    std::thread m_thread;
};

SnapshotJobResult WalkTrouble(const ListJobResult& walked, const std::string& folder) {
    return Trouble(walked.filePath.empty() ? folder : walked.filePath,
                   walked.message.empty() ? std::string("could not be walked") : walked.message);
}

}  // namespace

SnapshotJobResult WriteSnapshotDiffJob(const ListRequest& request, const std::string& older,
                                       const std::string& newer, bool all,
                                       const ListJobHooks& hooks) {
    SnapshotJobResult result;
    FilePointer oldFile = OpenSnapshot(older, result);
    if (!oldFile) return result;

    // The temporary files go where the user's TMPDIR says; a failure names
    // that folder.
    const std::string spoolFolder = hostfile::TemporaryFolder();
    // A folder is walked into a snapshot of its own, with sizes and times,
    // read as it is written; memory stays as small as the walk's.
    RemoveOnExit liveSnapshot;
    std::error_code error;
    const bool folder = std::filesystem::is_directory(hostfile::FsPath(newer), error);
    ListRequest live = request;
    if (folder) {
        liveSnapshot.path = TemporaryPath(spoolFolder, "folvex-diff-");
        live.folders = {{newer, newer}};
        live.kind = ListKind::json;
        live.details = EntryDetailOptions{};
        live.details.size = true;
        live.details.time = true;
        // The comparison merges in the walk's own order; an order asked for
        // on the command line would only make the merge refuse.
        live.walk.order = EntryOrder::window;
        live.walk.reverse = false;
        live.walk.groups = EntryGroups::mixed;
        live.output = ListDestination::File(hostfile::PathText(liveSnapshot.path));
    }
    FilePointer newFile;
    if (!folder) {
        newFile = OpenSnapshot(newer, result);
        if (!newFile) return result;
    }
    // Walks the folder into the temporary file, for a comparison that reads
    // it twice.
    const auto walkToFile = [&]() {
        ListJobHooks liveHooks = hooks;
        liveHooks.makeWriter = nullptr;
        const ListJobResult walked = WriteTreeList(live, liveHooks);
        if (!walked.Succeeded()) {
            result = WalkTrouble(walked, newer);
            return false;
        }
        newFile = OpenSnapshot(hostfile::PathText(liveSnapshot.path), result);
        return newFile != nullptr;
    };
    // The output is opened once the comparison is known, to write it: a
    // snapshot found broken leaves no file behind.
    JobFrame frame(request, request.kind, hooks.now, hooks.loadTitle);
    struct NotOpened {};

    SnapshotDiffOptions options;
    options.all = all;
    const ListRoot& header = frame.Header();
    options.title = header.title;
    options.ruleName = header.ruleName;
    options.created = header.created;
    options.spoolFolder = spoolFolder;
    options.olderFile = hostfile::FsName(hostfile::LexicalPath(older));
    if (!folder) options.newerFile = hostfile::FsName(hostfile::LexicalPath(newer));
    // Snapshots in the walk's order merge as they are read; a snapshot in
    // another order makes the comparison start again with both sides put in
    // order, folder by folder, through temporary files.
    const auto compare = [&](bool sorted) {
        std::rewind(oldFile.get());
        if (newFile) std::rewind(newFile.get());
        int madeError = 0;
        const auto temporary = [&spoolFolder, &madeError]() {
            errno = 0;
            FilePointer made(hostfile::OpenTemporaryStream(spoolFolder));
            if (!made && madeError == 0) madeError = errno != 0 ? errno : EIO;
            return made;
        };
        const FilePointer spool = temporary();
        const FilePointer files[4] = {sorted ? temporary() : nullptr, sorted ? temporary() : nullptr,
                                      sorted ? temporary() : nullptr, sorted ? temporary() : nullptr};
        SnapshotDiffResult diff;
        if (madeError != 0) {
            diff.error = "no temporary file for the comparison could be made in " +
                         TerminalText(spoolFolder) + ": " + std::strerror(madeError);
            return diff;
        }
        // A folder compared once is read as it is walked; the walk ends
        // before the output is opened, and is given up when the comparison
        // fails or starts again.
        std::optional<LiveSnapshot> walk;
        if (!newFile) walk.emplace(live, hooks);
        // The readers' threads end before their files close and the walk
        // is given up.
        SnapshotReader oldReader(oldFile.get());
        std::optional<SnapshotReader> newSnapshot;
        if (walk) {
            newSnapshot.emplace(walk->Bytes(), SnapshotReadOptions{});
        } else {
            newSnapshot.emplace(newFile.get());
        }
        SnapshotReader& newReader = *newSnapshot;
        const auto makeWriter = [&](EntryStatusSource& status) {
            ListJobResult walked;
            if (walk && walk->Finish(walked) && !walked.Succeeded()) {
                result = WalkTrouble(walked, newer);
                throw NotOpened{};
            }
            if (!frame.Open()) throw NotOpened{};
            return MakeListWriter(request, frame.File(), status);
        };
        if (!sorted) {
            SnapshotDiffResult merged =
                WriteSnapshotDiff(oldReader, newReader, spool.get(), options, makeWriter);
            // A walk that failed, rather than was given up, says why the
            // comparison did.
            ListJobResult walked;
            if (walk && merged.outcome == SnapshotDiffResult::trouble && !merged.outOfOrder) {
                walk->Stop();
                if (walk->Finish(walked) && !walked.Succeeded()) {
                    result = WalkTrouble(walked, newer);
                    throw NotOpened{};
                }
            }
            return merged;
        }
        SortedSnapshot oldSorted(oldReader, files[0].get(), files[1].get(), spoolFolder);
        SortedSnapshot newSorted(newReader, files[2].get(), files[3].get(), spoolFolder);
        return WriteSnapshotDiff(oldSorted, newSorted, spool.get(), options, makeWriter);
    };
    SnapshotDiffResult diff;
    const JobOutcome outcome = frame.Run(
        [&] {
            try {
                diff = compare(false);
                if (diff.outOfOrder) {
                    if (!newFile && !walkToFile()) return JobBodyEnd::refused;
                    diff = compare(true);
                }
            } catch (const NotOpened&) {
                return JobBodyEnd::refused;
            }
            if (diff.outcome == SnapshotDiffResult::trouble) {
                result = Trouble({}, diff.error);
                return JobBodyEnd::refused;
            }
            return JobBodyEnd::whole;
        },
        false);
    if (const auto ended = EndedEarly(outcome, frame, result)) return *ended;
    result.outcome = diff.outcome == SnapshotDiffResult::same ? SnapshotJobResult::same
                                                              : SnapshotJobResult::different;
    result.counts = diff.counts;
    return result;
}

namespace {

// What every root of a catalog page shares.
struct CatalogPage {
    std::string title;
    std::tm created{};
};

// How one snapshot's part of the page came out.
struct CatalogPart {
    bool hasRoot = false;  // it wrote at least one root
    bool failed = false;   // `failure` says why
    SnapshotJobResult failure;
};

// Writes the roots of the snapshot at `path` to `sink`: each listed folder
// as a data block of the page, the first one opening the page when
// `firstRoot`. Ends early, failed with no message, once `stop` is set.
CatalogPart WriteCatalogPart(const std::string& path, const CatalogPage& page, bool firstRoot,
                             const SnapshotSink& sink, const std::atomic<bool>& stop) {
    CatalogPart part;
    FilePointer input = OpenSnapshot(path, part.failure);
    if (!input) {
        part.failed = true;
        return part;
    }
    const std::string fileName = hostfile::FsName(hostfile::LexicalPath(path));
    const EmptyFileFind find;  // an entry read back has no enumeration
    ItemStatus status;
    std::unique_ptr<HtmlListWriter> writer;
    SnapshotReader reader(input.get());
    WalkProgress counts;
    std::string rootName;  // the root's view of it lives as long as the root
    SnapshotItem root;     // the listed folder's item, held while its next one is looked at
    // Each item where the reader holds it, until the next one is taken.
    while (const SnapshotItem* taken = reader.Take()) {
        if (stop.load(std::memory_order_relaxed)) {
            part.failed = true;
            return part;
        }
        const SnapshotItem& item = *taken;
        switch (item.kind) {
            case SnapshotItem::Kind::root: {
                root = item;
                // Each root shows what its snapshot states: sizes in bytes
                // and times where its entries have them.
                const SnapshotItem* next = reader.Peek();
                const SnapshotItem& probe =
                    next != nullptr && next->kind != SnapshotItem::Kind::leave ? *next : root;
                EntryDetailOptions details;
                details.size = probe.sizeListed && probe.sizeIsNumber;
                details.time = probe.timeListed;
                writer =
                    std::make_unique<HtmlListWriter>(sink, details, &status, SnapshotViewerPage());
                ListRoot header;
                header.path = root.name;
                header.fullPath = root.name;
                rootName = RootLineName(root.name, kPathSeparator);
                header.name = rootName;
                header.title = page.title;
                header.created = page.created;
                header.createdText = root.created;
                header.driveLabel = root.driveLabel;
                header.driveSize = root.driveSize;
                header.snapshotFile = fileName;
                header.firstList = firstRoot && !part.hasRoot;
                header.lastList = false;
                status.root = StatusOf(root);
                writer->Begin(header);
                part.hasRoot = true;
                counts = {};
                break;
            }
            case SnapshotItem::Kind::folder:
            case SnapshotItem::Kind::file: {
                const bool folder = item.kind == SnapshotItem::Kind::folder;
                status.current = StatusOf(item);
                writer->Entry(ListEntry{item.name, find, folder, item.depth, false, folder});
                ++(folder ? counts.folders : counts.files);
                break;
            }
            case SnapshotItem::Kind::leave:
                if (item.depth < 0) {
                    writer->End(counts);
                } else {
                    writer->LeaveFolder(item.depth);
                }
                break;
            case SnapshotItem::Kind::report:
            case SnapshotItem::Kind::end:
                break;
        }
    }
    if (!reader.Error().empty()) {
        part.failed = true;
        part.failure = Trouble(path, reader.Error());
    }
    return part;
}

// The parts of a catalog written ahead, each into a temporary file of its
// own, on a few threads (each with the reader thread of its snapshot),
// while the page is written in order. A part is a finished piece: the
// thread that wrote it hands over the file and what came of it, and the
// page's writer only copies it in its place. A part that could not be
// written ahead (no temporary file) is left to the page's writer.
class CatalogParts {
  public:
    struct Ahead {
        FilePointer file;  // nullptr: not written ahead
        CatalogPart part;
    };

    // The parts of every snapshot but the first, on `threads` threads; the
    // first snapshot's part is the page writer's own.
    CatalogParts(const std::vector<std::string>& snapshots, const CatalogPage& page,
                 std::string spoolFolder, unsigned threads)
        : m_snapshots(snapshots),
          m_page(page),
          m_spoolFolder(std::move(spoolFolder)),
          m_parts(snapshots.size()),
          m_done(snapshots.size()) {
        for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
    }

    ~CatalogParts() {
        m_stop = true;
        for (std::thread& thread : m_threads) thread.join();
    }

    CatalogParts(const CatalogParts&) = delete;
    CatalogParts& operator=(const CatalogParts&) = delete;

    // Part `index`, once it is finished.
    Ahead& Wait(std::size_t index) {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return m_done[index] != 0; });
        return m_parts[index];
    }

    const std::atomic<bool>& Stopping() const { return m_stop; }

  private:
    void Work() {
        for (;;) {
            const std::size_t index = m_next.fetch_add(1);
            if (index >= m_snapshots.size()) return;
            Ahead ahead;
            if (!m_stop) ahead = WriteAhead(m_snapshots[index]);
            std::lock_guard lock(m_mutex);
            m_parts[index] = std::move(ahead);
            m_done[index] = 1;
            m_finished.notify_all();
        }
    }

    // A part after the first never opens the page: the page's writer
    // writes again the one part that must, when the parts before it list
    // no folder.
    Ahead WriteAhead(const std::string& path) {
        Ahead ahead;
        FilePointer file(hostfile::OpenTemporaryStream(m_spoolFolder));
        if (!file) return ahead;
        bool written = true;
        const SnapshotSink sink = [&](std::string_view bytes) {
            if (written && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
                written = false;
        };
        ahead.part = WriteCatalogPart(path, m_page, false, sink, m_stop);
        if (!ahead.part.failed && (!written || std::fflush(file.get()) != 0)) return Ahead{};
        ahead.file = std::move(file);
        return ahead;
    }

    const std::vector<std::string>& m_snapshots;
    const CatalogPage& m_page;
    const std::string m_spoolFolder;
    std::vector<Ahead> m_parts;
    std::vector<char> m_done;  // per part: finished
    std::atomic<std::size_t> m_next{1};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::vector<std::thread> m_threads;
};

// Snapshots read at the same time: each takes a reader thread and a writing
// thread.
unsigned CatalogThreads(unsigned asked, std::size_t snapshots) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = asked != 0 ? asked : std::max(1u, cores / 2);
    // The page's writer writes the first part itself.
    return static_cast<unsigned>(
        std::min<std::size_t>(wanted - 1, snapshots > 0 ? snapshots - 1 : 0));
}

// False when the part cannot be read back.
bool CopyPart(std::FILE* part, CStdioFile& file) {
    std::rewind(part);
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), part);
        if (got == 0) break;
        file.WriteString(std::string_view(buffer.data(), got));
    }
    return std::ferror(part) == 0;
}

}  // namespace

SnapshotJobResult WriteCatalogJob(const ListRequest& request,
                                  const std::vector<std::string>& snapshots,
                                  const ListJobHooks& hooks) {
    SnapshotJobResult result;
    JobFrame frame(request, ListKind::html, hooks.now, hooks.loadTitle);
    const JobOutcome outcome = frame.Run([&] {
        CatalogPage page;
        const ListRoot& header = frame.Header();
        page.title = header.title;
        page.created = header.created;
        CStdioFile& file = frame.File();
        const SnapshotSink sink = [&file](std::string_view bytes) { file.WriteString(bytes); };
        std::optional<CatalogParts> ahead;
        const std::string spoolFolder = hostfile::TemporaryFolder();
        const unsigned threads = CatalogThreads(request.walk.threads, snapshots.size());
        if (threads > 0) ahead.emplace(snapshots, page, spoolFolder, threads);
        const std::atomic<bool> never{false};
        bool rootWritten = false;
        for (std::size_t i = 0; i < snapshots.size(); ++i) {
            CatalogParts::Ahead* written = i > 0 && ahead ? &ahead->Wait(i) : nullptr;
            CatalogPart part;
            if (written != nullptr && written->file && (rootWritten || !written->part.hasRoot)) {
                part = std::move(written->part);
                if (!part.failed && !CopyPart(written->file.get(), file)) {
                    ahead.reset();
                    result = Trouble({}, "a temporary file in " + TerminalText(spoolFolder) +
                                             " could not be read back");
                    return JobBodyEnd::refused;
                }
            } else {
                part = WriteCatalogPart(snapshots[i], page, !rootWritten, sink,
                                        ahead ? ahead->Stopping() : never);
            }
            if (written != nullptr) written->file.reset();
            if (part.failed) {
                ahead.reset();
                result = std::move(part.failure);
                return JobBodyEnd::refused;
            }
            rootWritten = rootWritten || part.hasRoot;
        }
        ahead.reset();
        if (!rootWritten) {
            result = Trouble({}, "the snapshots list no folder");
            return JobBodyEnd::refused;
        }
        ItemStatus status;
        HtmlListWriter(sink, {}, &status, SnapshotViewerPage()).CloseRoots();
        return JobBodyEnd::whole;
    });
    if (const auto ended = EndedEarly(outcome, frame, result)) return *ended;
    result.outcome = SnapshotJobResult::same;
    return result;
}

}  // namespace folvex
