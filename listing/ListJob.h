#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "listing/TreeWalk.h"

namespace folvex {

class FolderSource;

struct ListJobResult {
    enum Outcome { success, openFailed, failedAfterOpen };
    Outcome outcome = success;
    // openFailed: one of the seven open-failure messages, ending in "\n".
    std::string message;
    // openFailed and failedAfterOpen: the file layer's cause.
    int cause = 0;
    // failedAfterOpen: the list file's full path.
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
    FolderSource* source = nullptr;
    std::size_t windowBytes = 0;  // list-file buffer; 0 for the default
};

// Writes one tree list file: opens it, writes the header and the root line,
// walks the folder, closes the file.
ListJobResult WriteTreeList(const std::string& folder, const std::string& listPath, int mode,
                            const std::string& ruleName, const std::vector<std::string>& extensions,
                            int levelMode, int levels, const ListJobEnvironment& environment = {});

// The message for a failed open with this cause.
std::string OpenFailureMessage(int cause);

// The header's root line text: the folder's last path component, "/" for
// the root of a POSIX tree, "C:" for a drive root.
std::string RootLineName(const std::string& folder, char separator);

}  // namespace folvex
