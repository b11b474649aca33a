/*
 * Writes a whole tree list: opens the target, fills a ListRoot, lets ListFolder walk the folder
 * into a writer, and turns the way it ended into a ListJobResult. A failed open returns at once;
 * after it the title, writer and walk context are set up, and Begin, the walk, End and Close run
 * in one try block. A CFileException or FolderReadError thrown there becomes failedAfterOpen. The
 * environment can replace the title, clock, writer and folder source; defaults stand in where it
 * gives none.
 */
#include "listing/ListJob.h"

#include <filesystem>

#include "listing/TextListWriter.h"
#include "platform/Console.h"
#include "platform/FileFind.h"
#include "platform/HostPath.h"
#include "platform/StdioFile.h"
#include "res/StringTable.h"

namespace folvex {

namespace {

std::string FullPath(const std::string& path) {
    std::error_code error;
    // absolute does not need the path to exist; if it fails, the path is used as given.
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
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
    // Removing the final separator empties the path "/", so the root folder is named by the
    // separator itself.
    if (rest.empty() && !folder.empty()) return std::string(1, separator);
    const auto cut = rest.rfind(separator);
    const std::string_view name = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    // "." and ".." are no folder's name: the root line names the folder
    // they lead to.
    if (name == "." || name == "..") {
        std::error_code error;
        const std::string resolved = std::filesystem::canonical(folder, error).string();
        // "/home/u/.." resolves to "/home" and is named "home". A canonical path does not end in
        // "." or "..", so the recursion goes one level deep. When resolving fails, the dots stay
        // as the name.
        if (!error && resolved != folder) return RootLineName(resolved, separator);
    }
    return std::string(name);
}

std::string HeaderRuleName(int mode, const std::string& ruleName) {
    return mode == 0 ? "All Dirs and Files" : mode == 1 ? "Dirs only" : ruleName;
}

ListJobResult WriteTreeList(const std::string& folder, const std::string& listPath, int mode,
                            const std::string& ruleName, const std::vector<std::string>& extensions,
                            int levelMode, int levels, const ListJobEnvironment& environment) {
    ListJobResult result;
    CStdioFile file(environment.format.crlf);
    if (environment.standardOutput) {
        file.OpenStandardOutput(listPath);
    } else {
        CFileException error;
        if (!file.Open(listPath, &error)) {
            result.outcome = ListJobResult::openFailed;
            result.cause = error.m_cause;
            result.message = OpenFailureMessage(error.m_cause);
            return result;
        }
    }

    // The rule's data is copied before the walk: the window stays usable
    // while the walk runs, and edits to the rule apply to the next job.
    const std::vector<std::string> extensionCopy =
        mode == 2 ? extensions : std::vector<std::string>{};
    const std::string headerRule = HeaderRuleName(mode, ruleName);

    std::string title;
    const bool haveTitle =
        environment.loadTitle ? environment.loadTitle(title) : LoadString(IDS_TITLE, title);
    if (!haveTitle) title = "Folvex";
    const std::string fullPath = FullPath(folder);
    const std::string rootName = RootLineName(folder, kPathSeparator);
    ListRoot root;
    root.path = folder;
    root.fullPath = fullPath;
    root.name = rootName;
    root.title = title;
    root.ruleName = headerRule;
    root.levelMode = levelMode;
    root.levels = levels;
    root.created = environment.now ? environment.now() : LocalTimeNow();

    std::unique_ptr<ListOutput> writer =
        environment.makeWriter ? environment.makeWriter(file)
                               : std::make_unique<TextListWriter>(file, environment.format);
    // context.source points at this object when the environment gives no source, so it has to
    // outlive the walk.
    DiskFolderSource disk;
    WalkContext context;
    context.source = environment.source != nullptr ? environment.source : &disk;
    context.pump = environment.pump;
    context.stopRequested = environment.stopRequested;
    context.ignore = environment.ignore;
    context.admit = environment.admit;
    try {
        writer->Begin(root);
        // The extension count is 0 unless mode is 2, whatever the caller passed, because
        // extensionCopy is filled only then.
        ListFolder(mode, *writer, extensionCopy.data(), static_cast<int>(extensionCopy.size()),
                   folder, levelMode, levels, context);
        // A stopped list gets no ending that would make it look whole.
        if (!context.stopped) writer->End(context.progress);
        // Inside the try, so a CFileException from closing also ends as failedAfterOpen. A stopped
        // list is closed the same way as a finished one.
        file.Close();
        if (context.stopped) result.outcome = ListJobResult::stopped;
    } catch (const CFileException& failure) {
        file.Abort();
        result.outcome = ListJobResult::failedAfterOpen;
        result.cause = failure.m_cause;
        // For standard output listPath is reported as given; FullPath would place a relative one
        // under the current folder, as if it were a file there.
        result.filePath = environment.standardOutput ? listPath : FullPath(listPath);
    } catch (const FolderReadError& failure) {
        // The list stops where the folder could not be read: what was
        // written stays, and the failure names the folder instead of the
        // list file.
        file.Abort();
        result.outcome = ListJobResult::failedAfterOpen;
        result.cause = failure.m_cause;
        result.filePath = FullPath(failure.m_strFolder);
    }
    // Reached by finished, stopped and failed walks alike, so the counts in the context are
    // reported for a failure too.
    result.progress = context.progress;
    return result;
}

}  // namespace folvex
