/*
 * Runs two jobs on saved JSON snapshots: comparing two of them, and gathering several into one
 * HTML catalog. In a comparison, a newer side that is a folder is first walked into a temporary
 * snapshot, so both sides reach the merge as files. The catalog job pulls items from a reader and
 * replays them to an HTML writer as if a walk were under way. Both jobs hand back a
 * SnapshotJobResult: a failure carries a message, plus the path where one is to blame, and output
 * that was already opened is aborted rather than closed.
 */
#include "listing/SnapshotJobs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "listing/HtmlListWriter.h"
#include "listing/SnapshotDiff.h"
#include "listing/SnapshotReader.h"
#include "platform/Console.h"
#include "platform/Encoding.h"
#include "platform/FileException.h"
#include "platform/HostFile.h"
#include "platform/HostPath.h"
#include "platform/StdioFile.h"
#include "res/SnapshotViewer.h"
#include "res/StringTable.h"

namespace folvex {

namespace {

// unique_ptr skips its deleter for a null pointer, so a stream that failed to open never reaches
// fclose, which must not be given null.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, CloseFile>;

// Fills in path and message alone; outcome and counts keep the defaults of SnapshotJobResult. An
// empty path means that no single file is to blame.
SnapshotJobResult Trouble(std::string path, std::string message) {
    SnapshotJobResult result;
    result.path = std::move(path);
    result.message = std::move(message);
    return result;
}

// Returns null on failure and only then writes `failure`, so a caller can pass its own result and
// return it as it stands.
FilePointer OpenSnapshot(const std::string& path, SnapshotJobResult& failure) {
    // Cleared first so that an error left by an earlier call is not reported for this file; if the
    // open fails without setting errno, EIO stands in.
    errno = 0;
    FilePointer file(hostfile::OpenReadStream(path));
    if (!file) {
        const int error = errno != 0 ? errno : EIO;
        failure = Trouble(path, std::string("cannot be read: ") + std::strerror(error));
    }
    return file;
}

// Opens the request's output as the list job opens it: a text list in
// place, a JSON or HTML file (a catalog is one) to be replaced once whole.
bool OpenOutput(const ListRequest& request, ListKind kind, CStdioFile& file,
                SnapshotJobResult& failure) {
    // Standard output is opened without an error object, so this branch reports no failure through
    // `failure`.
    if (request.output.kind == ListDestination::Kind::standardOutput) {
        file.OpenStandardOutput("standard output");
        return true;
    }
    // A destination that is neither standard output nor a file skips both opens and falls through
    // to the failure below, with `error` as it was constructed.
    CFileException error;
    if (request.output.kind == ListDestination::Kind::file &&
        (kind == ListKind::list ? file.Open(request.output.path, &error)
                                : file.OpenReplacing(request.output.path, &error)))
        return true;
    failure = Trouble(request.output.path, OpenFailureMessage(error.m_cause));
    return false;
}

// The name for error messages, since standard output has no path to show.
std::string OutputName(const ListRequest& request) {
    return request.output.kind == ListDestination::Kind::standardOutput ? "standard output"
                                                                        : request.output.path;
}

// A loadTitle hook replaces the string table altogether: when the hook returns false, the fixed
// name is used and IDS_TITLE is not tried.
std::string Title(const ListJobHooks& hooks) {
    std::string title;
    const bool haveTitle = hooks.loadTitle ? hooks.loadTitle(title) : LoadString(IDS_TITLE, title);
    return haveTitle ? title : std::string("Folvex");
}

// A name for a temporary file that does not exist yet.
std::filesystem::path TemporaryPath(const std::string& folderName, const char* stem) {
    std::error_code error;
    const std::filesystem::path folder = hostfile::FsPath(folderName);
    std::random_device random;
    for (;;) {
        // Two random numbers stand side by side between the stem and ".json". Only a name is made
        // here; the file comes into being when something writes to it.
        const auto candidate = folder / (std::string(stem) + std::to_string(random()) +
                                         std::to_string(random()) + ".json");
        // With an error code, exists answers false when the check itself fails, so a folder that
        // cannot be examined ends the loop, and the trouble shows when the file is opened.
        if (!std::filesystem::exists(candidate, error)) return candidate;
    }
}

// Removes a temporary file when it goes.
struct RemoveOnExit {
    // Empty until a temporary file is planned, which makes the destructor do nothing when the
    // newer side is already a snapshot.
    std::filesystem::path path;
    ~RemoveOnExit() {
        // The error code form keeps remove from throwing out of a destructor; a file that was
        // never created is no trouble either.
        std::error_code error;
        if (!path.empty()) std::filesystem::remove(path, error);
    }
};

// Turns the snapshot's texts into the status a writer expects. Either fact is enough to set
// `known`: an entry with size "120" and no time gives size 120, mtime 0 and known true. With
// neither, the status stays unknown.
EntryStatus StatusOf(const SnapshotItem& item) {
    EntryStatus status;
    if (item.sizeListed && item.sizeIsNumber && !item.size.empty()) {
        status.size = std::stoull(item.size);
        status.known = true;
    }
    if (item.timeListed) {
        if (const auto seconds = ParseSnapshotTime(item.time)) {
            status.mtime = *seconds;
            status.known = true;
        }
    }
    return status;
}

// Answers the writer's status questions from the item just read instead of asking the host. The
// arguments are ignored, so `root` must be set before Begin and `current` before Entry, or the
// writer sees the values of an earlier item.
class ItemStatus final : public EntryStatusSource {
  public:
    EntryStatus RootStatus(const ListRoot&) override { return root; }
    EntryStatus Status(const ListEntry&) override { return current; }
    EntryStatus root;
    EntryStatus current;
};

}  // namespace

// Compares `older` with `newer`, which may be a snapshot or a folder. The older file is opened
// first, so an unreadable one is reported before time goes into a walk. The result says same or
// different, with the counts, once the output has been closed.
SnapshotJobResult WriteSnapshotDiffJob(const ListRequest& request, const std::string& older,
                                       const std::string& newer, bool all,
                                       const ListJobHooks& hooks) {
    SnapshotJobResult result;
    FilePointer oldFile = OpenSnapshot(older, result);
    if (!oldFile) return result;

    // The temporary files go where the user's TMPDIR says; a failure names
    // that folder.
    const std::string spoolFolder = hostfile::TemporaryFolder();
    // A folder is walked into a snapshot of its own first, with sizes and
    // times, in a temporary file: memory stays as small as the walk's.
    RemoveOnExit liveSnapshot;
    std::string newPath = newer;
    std::error_code error;
    if (std::filesystem::is_directory(hostfile::FsPath(newer), error)) {
        // Set before the walk, so that a walk that fails halfway still has its file removed.
        // newFile is declared later than liveSnapshot and therefore closes before the removal.
        liveSnapshot.path = TemporaryPath(spoolFolder, "folvex-diff-");
        // The copy keeps the request's rule and other walk settings, so the live side is filtered
        // as the user asked; what follows overrides just the parts that a snapshot for comparing
        // needs.
        ListRequest live = request;
        live.folders = {{newer, newer}};
        live.kind = ListKind::json;
        // Reset before size and time are switched on: options such as du would make a folder's
        // size a sum instead of its own.
        live.details = EntryDetailOptions{};
        live.details.size = true;
        live.details.time = true;
        // The comparison merges in the walk's own order; an order asked for
        // on the command line would only make the merge refuse.
        live.walk.order = EntryOrder::window;
        live.walk.reverse = false;
        live.walk.groups = EntryGroups::mixed;
        live.output = ListDestination::File(hostfile::PathText(liveSnapshot.path));
        ListJobHooks liveHooks = hooks;
        // The inner walk's output is read back as a JSON snapshot, so a writer supplied by the
        // caller is not passed on to it.
        liveHooks.makeWriter = nullptr;
        const ListJobResult walked = WriteTreeList(live, liveHooks);
        if (!walked.Succeeded()) {
            return Trouble(
                walked.filePath.empty() ? newer : walked.filePath,
                walked.message.empty() ? std::string("could not be walked") : walked.message);
        }
        newPath = hostfile::PathText(liveSnapshot.path);
    }
    FilePointer newFile = OpenSnapshot(newPath, result);
    if (!newFile) return result;
    // The output is opened once the comparison is known, to write it: a
    // snapshot found broken leaves no file behind.
    CStdioFile file(request.kind == ListKind::list && request.format.crlf);
    // Tells the trouble path below whether there is an output to abort, as the comparison can fail
    // before makeWriter is called.
    bool opened = false;
    // Carries a failed open out through WriteSnapshotDiff, which calls makeWriter; the message is
    // already in `result` when this is thrown.
    struct NotOpened {};

    SnapshotDiffOptions options;
    options.all = all;
    options.title = Title(hooks);
    options.ruleName = HeaderRuleName(request.rule);
    options.created = hooks.now ? hooks.now() : LocalTimeNow();
    options.spoolFolder = spoolFolder;
    // Snapshots in the walk's order merge as they are read; a snapshot in
    // another order makes the comparison start again with both sides put in
    // order, folder by folder, through temporary files.
    const auto compare = [&](bool sorted) {
        // A second run reads the same streams again from the start; rewind also clears the
        // end-of-file mark left by the first.
        std::rewind(oldFile.get());
        std::rewind(newFile.get());
        int madeError = 0;
        const auto temporary = [&spoolFolder, &madeError]() {
            errno = 0;
            FilePointer made(hostfile::OpenTemporaryStream(spoolFolder));
            // Keeps the first error, so later attempts cannot replace the cause that gets
            // reported.
            if (!made && madeError == 0) madeError = errno != 0 ? errno : EIO;
            return made;
        };
        const FilePointer spool = temporary();
        // A plain run needs the spool alone; a sorted one needs five files, the spool and two for
        // each side. They are declared before the readers and sorters, so they outlive them.
        const FilePointer files[4] = {sorted ? temporary() : nullptr, sorted ? temporary() : nullptr,
                                      sorted ? temporary() : nullptr, sorted ? temporary() : nullptr};
        SnapshotDiffResult diff;
        if (madeError != 0) {
            diff.error = "no temporary file for the comparison could be made in " +
                         TerminalText(spoolFolder) + ": " + std::strerror(madeError);
            return diff;
        }
        // The readers' threads end before their files close.
        SnapshotReader oldReader(oldFile.get());
        SnapshotReader newReader(newFile.get());
        // Called back once there is something to write. `opened` is set after OpenOutput has
        // succeeded, so it is never true for an output that failed to open.
        const auto makeWriter = [&](EntryStatusSource& status) {
            if (!OpenOutput(request, request.kind, file, result)) throw NotOpened{};
            opened = true;
            return MakeListWriter(request, file, status);
        };
        if (!sorted)
            return WriteSnapshotDiff(oldReader, newReader, spool.get(), options, makeWriter);
        SortedSnapshot oldSorted(oldReader, files[0].get(), files[1].get(), spoolFolder);
        SortedSnapshot newSorted(newReader, files[2].get(), files[3].get(), spoolFolder);
        return WriteSnapshotDiff(oldSorted, newSorted, spool.get(), options, makeWriter);
    };
    SnapshotDiffResult diff;
    try {
        diff = compare(false);
        // Tested before the outcome, so a first run that stopped over the order leads to the
        // sorted run and is not reported as trouble.
        if (diff.outOfOrder) diff = compare(true);
        if (diff.outcome == SnapshotDiffResult::trouble) {
            if (opened) file.Abort();
            return Trouble({}, diff.error);
        }
        // Stands inside the try, so a CFileException on closing is reported like one from an
        // earlier write.
        file.Close();
    } catch (const NotOpened&) {
        return result;
    } catch (const CFileException& failure) {
        file.Abort();
        return Trouble({}, FileErrorText(failure.m_cause, OutputName(request)));
    }
    result.outcome = diff.outcome == SnapshotDiffResult::same ? SnapshotJobResult::same
                                                              : SnapshotJobResult::different;
    result.counts = diff.counts;
    return result;
}

// Writes the roots of `snapshots` in the order given into one page. The output is opened before
// any snapshot is read, so every failure after that has to abort it.
SnapshotJobResult WriteCatalogJob(const ListRequest& request,
                                  const std::vector<std::string>& snapshots,
                                  const ListJobHooks& hooks) {
    SnapshotJobResult result;
    CStdioFile file(false);
    if (!OpenOutput(request, ListKind::html, file, result)) return result;
    const std::string title = Title(hooks);
    const std::tm created = hooks.now ? hooks.now() : LocalTimeNow();
    const auto sink = [&file](std::string_view bytes) { file.WriteString(bytes); };
    const EmptyFileFind find;  // an entry read back has no enumeration
    ItemStatus status;
    // Lives outside the loop over snapshots: each root puts a new writer here, and the last one
    // closes the page. Still null at the end means that no root was read.
    std::unique_ptr<HtmlListWriter> writer;
    bool first = true;
    try {
        for (const std::string& path : snapshots) {
            FilePointer input = OpenSnapshot(path, result);
            if (!input) {
                file.Abort();
                return result;
            }
            const std::string fileName = hostfile::FsName(hostfile::LexicalPath(path));
            SnapshotReader reader(input.get());
            SnapshotItem item;
            WalkProgress counts;
            std::string rootName;
            while (reader.Next(item)) {
                switch (item.kind) {
                    case SnapshotItem::Kind::root: {
                        // Each root shows what its snapshot states: sizes in
                        // bytes and times where its entries have them.
                        const SnapshotItem* next = reader.Peek();
                        const SnapshotItem& probe =
                            next != nullptr && next->kind != SnapshotItem::Kind::leave ? *next
                                                                                       : item;
                        EntryDetailOptions details;
                        details.size = probe.sizeListed && probe.sizeIsNumber;
                        details.time = probe.timeListed;
                        writer = std::make_unique<HtmlListWriter>(sink, details, &status,
                                                                  SnapshotViewerPage());
                        rootName = RootLineName(item.name, kPathSeparator);
                        ListRoot root;
                        root.path = item.name;
                        root.fullPath = item.name;
                        root.name = rootName;
                        root.title = title;
                        root.created = created;
                        root.createdText = item.created;
                        root.driveLabel = item.driveLabel;
                        root.driveSize = item.driveSize;
                        root.snapshotFile = fileName;
                        // True for the first root of the whole catalog, not of each snapshot. No
                        // root is marked last, as the loop does not yet know whether another
                        // follows; CloseRoots does the ending.
                        root.firstList = first;
                        root.lastList = false;
                        status.root = StatusOf(item);
                        writer->Begin(root);
                        first = false;
                        counts = {};
                        break;
                    }
                    case SnapshotItem::Kind::folder:
                    case SnapshotItem::Kind::file: {
                        const bool folder = item.kind == SnapshotItem::Kind::folder;
                        status.current = StatusOf(item);
                        // The last two flags say that the entry is not the last one and that a
                        // folder is entered. Folders are always passed as entered, even empty
                        // ones, and their leave item closes them.
                        writer->Entry(
                            ListEntry{item.name, find, folder, item.depth, false, folder});
                        ++(folder ? counts.folders : counts.files);
                        break;
                    }
                    case SnapshotItem::Kind::leave:
                        // Entries directly below the root have depth 0, so a leave item with a
                        // negative depth belongs to the root and ends its list; others close the
                        // folder at that depth.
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
            // Next returns false both at the end and on a broken snapshot; the error text tells
            // the two apart.
            if (!reader.Error().empty()) {
                file.Abort();
                return Trouble(path, reader.Error());
            }
        }
        if (!writer) {
            file.Abort();
            return Trouble({}, "the snapshots list no folder");
        }
        writer->CloseRoots();
        file.Close();
    } catch (const CFileException& failure) {
        file.Abort();
        return Trouble({}, FileErrorText(failure.m_cause, OutputName(request)));
    }
    // Nothing is compared here; `same` serves as the plain success value.
    result.outcome = SnapshotJobResult::same;
    return result;
}

}  // namespace folvex
