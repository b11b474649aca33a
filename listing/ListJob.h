#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "listing/ListCharset.h"
#include "listing/TreeWalk.h"

namespace folvex {

class CStdioFile;
class FolderSource;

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

    bool Succeeded() const { return outcome == success; }
};

// What the job takes from its surroundings; every member has a default.
struct ListJobEnvironment {
    // Local time; taken once, after the list file has been opened.
    std::function<std::tm()> now;
    // The program title of the header; false when it cannot be loaded.
    std::function<bool(std::string&)> loadTitle;
    std::function<void(const WalkProgress&)> pump;
    // See WalkContext.
    std::function<bool()> stopRequested;
    // Where folders come from; the host's file system (links as the host
    // treats them by default) when null.
    FolderSource* source = nullptr;
    // Charset, line ends and header of the text list.
    ListFormat format;
    // The list goes to standard output instead of the list path, which then
    // only names the output in failures.
    bool standardOutput = false;
    // Name filters of the walk (see WalkContext).
    const NameMatcher* ignore = nullptr;
    const NameMatcher* admit = nullptr;
    // Another output format on the same walk: builds the writer for the
    // opened file. The text list writer with `format` when empty.
    std::function<std::unique_ptr<ListOutput>(CStdioFile& file)> makeWriter;
};

// Writes one tree list file: opens it, writes the header and the root line,
// walks the folder, closes the file. Every line goes out once, in order:
// the list path may be a pipe or a device.
ListJobResult WriteTreeList(const std::string& folder, const std::string& listPath, int mode,
                            const std::string& ruleName, const std::vector<std::string>& extensions,
                            int levelMode, int levels, const ListJobEnvironment& environment = {});

// The message for a failed open with this cause.
std::string OpenFailureMessage(int cause);

// The header's rule name for a list mode: "All Dirs and Files", "Dirs only",
// or the rule's own name in mode 2.
std::string HeaderRuleName(int mode, const std::string& ruleName);

// The header's root line text: the folder's last path component, "/" for
// the root of a POSIX tree, "C:" for a drive root.
std::string RootLineName(const std::string& folder, char separator);

}  // namespace folvex
