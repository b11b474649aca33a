#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "listing/ListOutput.h"
#include "listing/ListRequest.h"
#include "walk/NameGlob.h"

namespace folvex {

class FolderSource;
struct RefusedFolder;

// Depth bound of the walk: a folder at depth kMaxDepth - 1 is listed but
// not entered.
constexpr int kMaxDepth = 4096;

// What the walk needs besides its arguments: where folders come from, the
// callback that it calls once each time it enters a folder (the GUI handles
// pending events there, the command line updates its progress), and the
// name filters of the command line.
struct WalkContext {
    FolderSource* source = nullptr;
    // The name of the file the job writes while it walks, when that is a
    // name of its own until it replaces its target (NAME.new-PID-N): such a
    // file in a listed folder is not listed, so the list shows that folder
    // as it was, whatever the process's number.
    std::string hiddenName;
    std::function<void(const WalkProgress&)> pump;
    // Asked after the pump: true ends the walk before that folder is read,
    // so what was reported is a prefix of the whole walk.
    std::function<bool()> stopRequested;
    bool stopped = false;
    WalkProgress progress;
    // Told each folder that could not be read for its access rights, as it
    // is met: its line is written, with nothing below it.
    std::function<void(const RefusedFolder&)> refused;
    // Told each ignore file of --gitignore that is there but is not read
    // (a link, not a regular file, too large): its path and why.
    std::function<void(const std::string& path, const std::string& why)> skippedIgnoreFile;
    // Entries whose name matches are not listed, and nothing below them.
    const NameMatcher* ignore = nullptr;
    // Order, pruning, the file limit and git's rules (the read options are
    // the source's).
    WalkOptions walk;
};

// Folders of at least this many entries whose lines are made ahead
// (ListOutput::LinesAhead) have them made in chunks while the walk writes
// them, on several threads, instead of all where the folder is read.
constexpr std::size_t kLinesInChunksFrom = std::size_t{1} << 15;
// What a test sets instead (0 sets it back).
void SetLinesInChunksFrom(std::size_t entries);

// Reports the entries below `path` to `output` (see ListOutput for the
// order of calls; Begin and End are the caller's): every folder, and the
// files the rule admits, down to `levels` levels (all when empty). Each
// folder's enumeration is read whole before its first entry is reported, so
// every entry is reported knowing whether a later listed sibling follows.
// What the output throws passes through.
void ListFolder(const ListRule& rule, std::optional<int> levels, ListOutput& output,
                const std::string& path, WalkContext& context);

// The same walk by the list mode of the text list: 0 all folders and files,
// 1 folders only, 2 all folders and the files whose extension is one of
// extensions[0 .. count-1]; levelMode 1 limits the walk to `levels` levels.
void ListFolder(int mode, ListOutput& output, const std::string* extensions, int count,
                const std::string& path, int levelMode, int levels, WalkContext& context);

}  // namespace folvex
