/*
 * Turns a list request into finished output: a chain of writers is built over the opened file,
 * each requested folder is walked into it, and the way the run ended becomes a ListJobResult. The
 * work sits in a body passed to JobFrame::Run, which opens the output first and closes it or gives
 * it up afterwards. One writer and one WalkContext serve every folder of the request, so a stop in
 * one folder ends the loop over the rest. The hooks can replace the folder source, the writer and
 * the clock without changing this flow.
 */
#include "job/ListJob.h"

#include <filesystem>
#include <optional>

#include "platform/DriveSource.h"
#include "platform/FileFind.h"
#include "platform/HostFile.h"
#include "platform/HostPath.h"
#include "platform/StdioFile.h"
#include "res/SnapshotViewer.h"
#include "walk/InfoFiles.h"
#include "walk/NameGlob.h"
#include "writers/EntryDetails.h"
#include "writers/HtmlListWriter.h"
#include "writers/JsonListWriter.h"
#include "writers/LinkedHtmlWriter.h"
#include "writers/TextDetailsWriter.h"
#include "writers/TextListWriter.h"
#include "writers/XmlListWriter.h"

namespace folvex {

namespace {

// The writer of the request's kind with the sizes and times it asks for.
std::unique_ptr<ListOutput> MakeFormatWriter(const ListRequest& request, CStdioFile& file,
                                             EntryStatusSource& status) {
    // Holds the file by reference, so the writer that takes this sink must not outlive the file.
    const auto sink = [&file](std::string_view bytes) { file.WriteString(bytes); };
    const JsonListStyle style{request.nameStyle.fullPath, request.format.report};
    switch (request.kind) {
        case ListKind::json:
            return std::make_unique<JsonListWriter>(sink, request.details, &status, style);
        case ListKind::html:
            return std::make_unique<HtmlListWriter>(sink, request.details, &status,
                                                    SnapshotViewerPage());
        case ListKind::xml:
            return std::make_unique<XmlListWriter>(sink, request.details, &status, style,
                                                   request.format.nonPrintable);
        case ListKind::linkedHtml:
            return std::make_unique<LinkedHtmlWriter>(sink, request.linkedHtml, request.details,
                                                      &status, style, request.format.nonPrintable);
        // Leaves the switch for the null return, which tells MakeWriter to build the text writers
        // instead.
        case ListKind::list:
            break;
    }
    return nullptr;
}

// The .info comments reach the writer from a writer in front of it.
std::unique_ptr<ListOutput> WithInfo(const ListRequest& request,
                                     std::unique_ptr<ListOutput> writer) {
    if (!request.info.Any()) return writer;
    return std::make_unique<InfoWriter>(std::move(writer), request.info.folderFiles,
                                        request.info.fileText);
}

// Builds the chain from the inside out. For a text list with both details and .info comments, an
// entry passes TextDetailsWriter, then InfoWriter, then TextListWriter; the other kinds take the
// details in the format writer itself and get at most the InfoWriter in front.
std::unique_ptr<ListOutput> MakeWriter(const ListRequest& request, CStdioFile& file,
                                       EntryStatusSource& status) {
    if (auto writer = MakeFormatWriter(request, file, status)) return WithInfo(request, std::move(writer));
    // With --du the details writer holds entries back: the comments join
    // behind it, as the entries reach the text.
    auto text = WithInfo(request, std::make_unique<TextListWriter>(file, request.format,
                                                                   request.nameStyle));
    if (!request.details.Any()) return text;
    return std::make_unique<TextDetailsWriter>(std::move(text), request.details, &status);
}

}  // namespace

// Drops one trailing separator and keeps what follows the last one left: "src/lib/" becomes
// "src/lib", the cut falls at index 3 and the name is "lib". Without a separator the whole text is
// the name, so "C:\" with "\" gives "C:". An empty folder gives an empty name.
std::string RootLineName(const std::string& folder, char separator) {
    std::string_view rest = folder;
    if (!rest.empty() && rest.back() == separator) rest.remove_suffix(1);
    // Only a folder that was nothing but the separator gets here, such as "/"; it keeps that
    // separator as its name.
    if (rest.empty() && !folder.empty()) return std::string(1, separator);
    const auto cut = rest.rfind(separator);
    const std::string_view name = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    // "." and ".." are no folder's name: the root line names the folder
    // they lead to.
    if (name == "." || name == "..") {
        std::error_code error;
        const std::string resolved =
            hostfile::PathText(std::filesystem::canonical(hostfile::LexicalPath(folder), error));
        // The comparison keeps the recursion from going round on a path that resolves to itself.
        // When resolving fails, the "." or ".." is returned as it stands.
        if (!error && resolved != folder) return RootLineName(resolved, separator);
    }
    return std::string(name);
}

ListJobResult WriteTreeList(const ListRequest& request, const ListJobHooks& hooks) {
    ListJobResult result;
    JobFrame frame(request, request.kind, hooks.now, hooks.loadTitle);
    // Lives outside the body so that its progress can still be read after the body has returned or
    // thrown. Its source and ignore pointers may refer to locals of the body, so they must not be
    // used after Run.
    WalkContext context;
    const JobOutcome outcome = frame.Run([&] {
        const ListRoot& header = frame.Header();
        CStdioFile& file = frame.File();
        // Declared before the writer, which keeps a pointer to it: locals go in reverse order, so
        // the writer is destroyed first.
        HostEntryStatus hostStatus(request.changeTimes, request.details.user,
                                   request.details.group);
        // Names only the first kNamedUnreadable paths but counts each call: five failures leave
        // three paths and a count of 5. The hook hears of all five.
        hostStatus.unreadable = [&result, &hooks](const std::string& path, int osError) {
            if (result.unreadableStatusPaths.size() < kNamedUnreadable)
                result.unreadableStatusPaths.push_back(path);
            ++result.unreadableStatuses;
            if (hooks.unreadableStatus) hooks.unreadableStatus(path, osError);
        };
        std::unique_ptr<ListOutput> writer =
            hooks.makeWriter ? hooks.makeWriter(file) : MakeWriter(request, file, hostStatus);
        DiskFolderSource::Options walk;
        walk.followLinks =
            request.walk.followLinks.value_or(DiskFolderSource::kFollowLinksByDefault);
        walk.oneFileSystem = request.walk.oneFileSystem;
        // A thread count of 0 keeps the default of the options.
        if (request.walk.threads > 0) walk.threads = request.walk.threads;
        // Folders ordered by their --du sums are read below before their
        // turn, on the walk's thread: a read-ahead in another order would
        // only be passed by.
        if (request.details.du && request.walk.order == EntryOrder::size) walk.threads = 1;
        // Orders by size or time ask every entry's status: read with the
        // folders, on the read-ahead's threads.
        const EntryOrder order = request.walk.order;
        walk.statuses = request.details.Any() || order == EntryOrder::size ||
                        order == EntryOrder::mtime || order == EntryOrder::ctime;
        // Made only when the hooks bring no source. Like the glob list below, it has to stay in
        // this scope, since the context holds a plain pointer to it during the walks.
        std::optional<DiskFolderSource> disk;
        if (hooks.source == nullptr) disk.emplace(walk);
        std::optional<GlobList> ignores;
        if (!request.walk.ignoreGlobs.empty())
            ignores.emplace(request.walk.ignoreGlobs, request.walk.ignoreCase);
        context.source = hooks.source != nullptr ? hooks.source : &*disk;
        context.pump = hooks.pump;
        context.stopRequested = hooks.stopRequested;
        context.refused = [&result, &hooks](const RefusedFolder& folder) {
            if (result.unreadableFolders.size() < kNamedUnreadable)
                result.unreadableFolders.push_back(folder.path);
            if (hooks.refused) hooks.refused(folder);
        };
        context.skippedIgnoreFile = hooks.skippedIgnoreFile;
        context.ignore = ignores ? &*ignores : nullptr;
        // Depends on the file being open already, which Run sees to before it calls the body. Only
        // the last path component is passed on, without its folder.
        if (!file.WritingPath().empty())
            context.hiddenName =
                hostfile::PathText(hostfile::LexicalPath(file.WritingPath()).filename());
        context.walk = request.walk;
        context.walk.sizeIsSum = request.details.du;
        for (std::size_t i = 0; i < request.folders.size() && !context.stopped; ++i) {
            const ListedFolder& listed = request.folders[i];
            // A file of paths is named as given, standard input as "-".
            const bool standardInput =
                request.fromFile && (listed.path == "-" || listed.path == ".");
            const std::string fullPath =
                standardInput ? std::string("-") : FullPathText(listed.path);
            // Set before the walk starts, so that memory running out from here on is reported as a
            // failure at this folder instead of leaving Run as an exception.
            frame.SetReading(fullPath);
            const std::string rootName = request.fromFile
                                             ? (listed.shown.empty() ? listed.path : listed.shown)
                                             : RootLineName(listed.path, kPathSeparator);
            // A fresh copy of the header for each folder: title, rule name, depth and time stay
            // the same throughout the job, while the fields below differ by folder.
            ListRoot root = header;
            root.path = listed.shown.empty() ? listed.path : listed.shown;
            root.fullPath = fullPath;
            root.name = rootName;
            // A single folder is both first and last; of three, index 0 is the first and index 2
            // the last. A job stopped earlier never begins the root marked last.
            root.firstList = i == 0;
            root.lastList = i + 1 == request.folders.size();
            if (request.kind != ListKind::list && !request.fromFile) {
                // Snapshots name the drive, for a catalog of them.
                DriveFacts drive = FolderDriveFacts(fullPath);
                root.driveLabel = std::move(drive.label);
                root.driveSize = drive.size;
            }
            writer->Begin(root);
            ListFolder(request.rule, request.levels, *writer, listed.path, context);
            // A stopped list gets no ending that would make it look whole.
            if (!context.stopped) writer->End(context.progress);
        }
        return context.stopped ? JobBodyEnd::stopped : JobBodyEnd::whole;
    });
    // The result starts as success, so a written job needs no change here. The body above ends
    // only as whole or stopped, never as refused.
    switch (outcome.kind) {
        case JobOutcome::written:
        case JobOutcome::refused:
            break;
        case JobOutcome::stopped:
            result.outcome = ListJobResult::stopped;
            break;
        case JobOutcome::openFailed:
            result.outcome = ListJobResult::openFailed;
            result.cause = outcome.cause;
            result.message = outcome.message;
            // Returns before the progress is copied, since the body never ran and there was no
            // walk.
            return result;
        case JobOutcome::failedAfterOpen:
            result.outcome = ListJobResult::failedAfterOpen;
            result.cause = outcome.cause;
            result.filePath = outcome.path;
            break;
    }
    // Copied for stopped and failed jobs too, so the caller learns how far the walk came.
    result.progress = context.progress;
    return result;
}

// Builds a request from the plain arguments and hands it to the overload above. The shown name is
// left empty, so the root's path is the folder as given.
ListJobResult WriteTreeList(const std::string& folder, const std::string& listPath, int mode,
                            const std::string& ruleName, const std::vector<std::string>& extensions,
                            int levelMode, int levels, const ListJobHooks& hooks) {
    ListRequest request;
    request.folders = {{folder, {}}};
    request.output = ListDestination::File(listPath);
    request.rule = RuleOfListMode(mode, ruleName, extensions);
    SetLevelsFromMode(request, levelMode, levels);
    return WriteTreeList(request, hooks);
}

// Gives callers outside the job the same chain the job uses. The file and the status source stay
// the caller's and must outlive the returned writer.
std::unique_ptr<ListOutput> MakeListWriter(const ListRequest& request, CStdioFile& file,
                                           EntryStatusSource& status) {
    return MakeWriter(request, file, status);
}

}  // namespace folvex
