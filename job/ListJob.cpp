#include "job/ListJob.h"

#include <filesystem>
#include <new>
#include <optional>

#include "platform/Console.h"
#include "platform/DriveSource.h"
#include "platform/FileFind.h"
#include "platform/HostFile.h"
#include "platform/HostPath.h"
#include "platform/StdioFile.h"
#include "res/SnapshotViewer.h"
#include "res/StringTable.h"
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

std::string FullPath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(hostfile::LexicalPath(path), error);
    return error ? path : hostfile::PathText(absolute);
}

// The writer of the request's kind with the sizes and times it asks for.
std::unique_ptr<ListOutput> MakeFormatWriter(const ListRequest& request, CStdioFile& file,
                                             EntryStatusSource& status) {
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

std::string OpenFailureMessage(int cause) {
    switch (cause) {
        case causeFileNotFound:
            return "Invalid file name.\n";
        case causeBadPath:
            return "Invalid file path.\n";
        case causeAccessDenied:
            return "Access denied.\n";
        case causeInvalidFile:
            return "Invalid file.\n";
        case causeDirectoryFull:
            return "No such directory.\n";
        case causeDiskFull:
            return "No more disk space.\n";
        default:
            return "File error.\n";
    }
}

std::string RootLineName(const std::string& folder, char separator) {
    std::string_view rest = folder;
    if (!rest.empty() && rest.back() == separator) rest.remove_suffix(1);
    if (rest.empty() && !folder.empty()) return std::string(1, separator);
    const auto cut = rest.rfind(separator);
    const std::string_view name = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    // "." and ".." are no folder's name: the root line names the folder
    // they lead to.
    if (name == "." || name == "..") {
        std::error_code error;
        const std::string resolved =
            hostfile::PathText(std::filesystem::canonical(hostfile::LexicalPath(folder), error));
        if (!error && resolved != folder) return RootLineName(resolved, separator);
    }
    return std::string(name);
}

ListJobResult WriteTreeList(const ListRequest& request, const ListJobHooks& hooks) {
    ListJobResult result;
    const bool toStandardOutput = request.output.kind == ListDestination::Kind::standardOutput;
    // Failures name the output by this.
    const std::string listPath = toStandardOutput ? "standard output" : request.output.path;
    // Snapshots are LF wherever they go.
    CStdioFile file(request.kind == ListKind::list && request.format.crlf);
    if (toStandardOutput) {
        file.OpenStandardOutput(listPath);
    } else {
        CFileException error;
        bool opened = false;
        if (request.output.kind == ListDestination::Kind::derived) {
            // The front derives the path before it runs the job.
            error.m_cause = causeBadPath;
        } else if (request.kind == ListKind::list) {
            // A list is written in place (its file is locked, and what a
            // stopped job wrote stays); nothing reads a snapshot as a
            // stream, so one replaces the old file only once it is whole.
            opened = file.Open(listPath, &error);
        } else {
            opened = file.OpenReplacing(listPath, &error);
        }
        if (!opened) {
            result.outcome = ListJobResult::openFailed;
            result.cause = error.m_cause;
            result.message = OpenFailureMessage(error.m_cause);
            return result;
        }
    }

    std::string title;
    const bool haveTitle = hooks.loadTitle ? hooks.loadTitle(title) : LoadString(IDS_TITLE, title);
    if (!haveTitle) title = "Folvex";
    const std::string headerRule = HeaderRuleName(request.rule);
    const std::tm created = hooks.now ? hooks.now() : LocalTimeNow();

    HostEntryStatus hostStatus(request.changeTimes, request.details.user, request.details.group);
    hostStatus.unreadable = [&result, &hooks](const std::string& path, int osError) {
        if (result.unreadableStatusPaths.size() < kNamedUnreadable)
            result.unreadableStatusPaths.push_back(path);
        ++result.unreadableStatuses;
        if (hooks.unreadableStatus) hooks.unreadableStatus(path, osError);
    };
    std::unique_ptr<ListOutput> writer =
        hooks.makeWriter ? hooks.makeWriter(file) : MakeWriter(request, file, hostStatus);
    DiskFolderSource::Options walk;
    walk.followLinks = request.walk.followLinks.value_or(DiskFolderSource::kFollowLinksByDefault);
    walk.oneFileSystem = request.walk.oneFileSystem;
    if (request.walk.threads > 0) walk.threads = request.walk.threads;
    // Folders ordered by their --du sums are read below before their turn,
    // on the walk's thread: a read-ahead in another order would only be
    // passed by.
    if (request.details.du && request.walk.order == EntryOrder::size) walk.threads = 1;
    // Orders by size or time ask every entry's status: read with the
    // folders, on the read-ahead's threads.
    const EntryOrder order = request.walk.order;
    walk.statuses = request.details.Any() || order == EntryOrder::size ||
                    order == EntryOrder::mtime || order == EntryOrder::ctime;
    std::optional<DiskFolderSource> disk;
    if (hooks.source == nullptr) disk.emplace(walk);
    std::optional<GlobList> ignores;
    if (!request.walk.ignoreGlobs.empty())
        ignores.emplace(request.walk.ignoreGlobs, request.walk.ignoreCase);
    WalkContext context;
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
    if (!file.WritingPath().empty())
        context.hiddenName = hostfile::PathText(hostfile::LexicalPath(file.WritingPath()).filename());
    context.walk = request.walk;
    context.walk.sizeIsSum = request.details.du;
    // The folder being listed, for a failure that names no folder of its own.
    std::string listing;
    try {
        for (std::size_t i = 0; i < request.folders.size() && !context.stopped; ++i) {
            const ListedFolder& listed = request.folders[i];
            // A file of paths is named as given, standard input as "-".
            const bool standardInput = request.fromFile && (listed.path == "-" || listed.path == ".");
            const std::string fullPath = standardInput ? std::string("-") : FullPath(listed.path);
            listing = fullPath;
            const std::string rootName = request.fromFile
                                             ? (listed.shown.empty() ? listed.path : listed.shown)
                                             : RootLineName(listed.path, kPathSeparator);
            ListRoot root;
            root.path = listed.shown.empty() ? listed.path : listed.shown;
            root.fullPath = fullPath;
            root.name = rootName;
            root.title = title;
            root.ruleName = headerRule;
            root.levels = request.levels;
            root.unknownLevelMode = request.unknownLevelMode;
            root.created = created;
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
        // A stopped snapshot is no snapshot: the old file stays.
        if (context.stopped && request.kind != ListKind::list) {
            file.Abort();
        } else {
            file.Close();
        }
        if (context.stopped) result.outcome = ListJobResult::stopped;
    } catch (const CFileException& failure) {
        file.Abort();
        result.outcome = ListJobResult::failedAfterOpen;
        result.cause = failure.m_cause;
        result.filePath = toStandardOutput ? listPath : FullPath(listPath);
    } catch (const FolderReadError& failure) {
        // The list stops where the folder could not be read: what was
        // written stays, and the failure names the folder instead of the
        // list file.
        file.Abort();
        result.outcome = ListJobResult::failedAfterOpen;
        result.cause = failure.m_cause;
        result.filePath = FullPath(failure.m_strFolder);
    } catch (const std::bad_alloc&) {
        // Out of memory on the walk's thread (the read-ahead's threads hand
        // theirs over as reads that failed, which the walk then makes
        // itself): the list stops as for a folder that could not be read.
        file.Abort();
        result.outcome = ListJobResult::failedAfterOpen;
        result.cause = causeOutOfMemory;
        result.filePath = listing;
    }
    result.progress = context.progress;
    return result;
}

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

std::unique_ptr<ListOutput> MakeListWriter(const ListRequest& request, CStdioFile& file,
                                           EntryStatusSource& status) {
    return MakeWriter(request, file, status);
}

}  // namespace folvex
