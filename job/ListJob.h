#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "job/JobFrame.h"
#include "listing/ListCharset.h"
#include "listing/ListRequest.h"
#include "walk/TreeWalk.h"

namespace folvex {

class CStdioFile;
class EntryStatusSource;
class FolderSource;

// How many of the folders that could not be read a job's result names.
inline constexpr std::size_t kNamedUnreadable = 3;

struct ListJobResult {
    // stopped: stopRequested answered true; the file holds the lines
    // written before, a prefix of the list.
    enum Outcome { success, openFailed, failedAfterOpen, stopped };
    Outcome outcome = success;
    // openFailed: one of the seven open-failure messages, ending in "\n".
    std::string message;
    // openFailed and failedAfterOpen: the file layer's cause.
    int cause = 0;
    // failedAfterOpen: the list file's full path; or, when a folder could
    // not be opened or read (see FolderReadError), that folder's.
    std::string filePath;
    WalkProgress progress;
    // The first kNamedUnreadable folders that could not be read for their
    // access rights, in walk order; progress.unreadable counts them all.
    std::vector<std::string> unreadableFolders;
    // Listed entries whose size and time could not be read for another
    // reason than their going (an I/O error): how many, and the first
    // kNamedUnreadable of them. They show "?" as a vanished entry does.
    std::uint64_t unreadableStatuses = 0;
    std::vector<std::string> unreadableStatusPaths;

    bool Succeeded() const { return outcome == success; }
};

// What the job takes from its surroundings besides the request; every
// member has a default.
struct ListJobHooks {
    // Local time; taken once, after the list file has been opened.
    std::function<std::tm()> now;
    // The program title of the header; false when it cannot be loaded.
    std::function<bool(std::string&)> loadTitle;
    // Called each time the walk enters a folder (see WalkContext).
    std::function<void(const WalkProgress&)> pump;
    // See WalkContext.
    std::function<bool()> stopRequested;
    // Each folder that could not be read for its access rights, as the walk
    // meets it (see WalkContext).
    std::function<void(const RefusedFolder&)> refused;
    // See WalkContext.
    std::function<void(const std::string& path, const std::string& why)> skippedIgnoreFile;
    // Each listed entry whose status could not be read (see
    // ListJobResult::unreadableStatuses), as it is written, with the errno
    // value.
    std::function<void(const std::string& path, int osError)> unreadableStatus;
    // Where folders come from; the host's file system with the request's
    // walk options when null.
    FolderSource* source = nullptr;
    // Builds another writer for the opened file instead of the one the
    // request's kind and details choose.
    std::function<std::unique_ptr<ListOutput>(CStdioFile& file)> makeWriter;
};

// Writes one list: opens the output, writes the header and the root line,
// walks the folder, closes the output. Every line goes out once, in order:
// the list path may be a pipe or a device. A request whose output is still
// `derived` fails to open as an invalid path.
ListJobResult WriteTreeList(const ListRequest& request, const ListJobHooks& hooks = {});

// The text list of one folder by the list mode of the text list (0 all
// folders and files, 1 folders only, 2 the extensions' files under the rule
// name) and the level mode (1: `levels` levels; 0 all; any other: all,
// with "unknown error." for the depth), in the window's format.
ListJobResult WriteTreeList(const std::string& folder, const std::string& listPath, int mode,
                            const std::string& ruleName, const std::vector<std::string>& extensions,
                            int levelMode, int levels, const ListJobHooks& hooks = {});

// The writer of the request's kind, sizes and times into `file`, with the
// sizes and times from `status`.
std::unique_ptr<ListOutput> MakeListWriter(const ListRequest& request, CStdioFile& file,
                                           EntryStatusSource& status);

// The header's root line text: the folder's last path component, "/" for
// the root of a POSIX tree, "C:" for a drive root.
std::string RootLineName(const std::string& folder, char separator);

}  // namespace folvex
