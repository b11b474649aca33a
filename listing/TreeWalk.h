#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace folvex {

class CStdioFile;
class FolderSource;

constexpr int kMaxDepth = 4096;

// Walk state, process-wide: only one walk runs at a time. Between walks
// g_depth is 0 and every flag is 0.
extern int g_depth;
extern int g_lastAtLevel[kMaxDepth];

// Counts of the lines written so far, for progress and summaries.
struct WalkProgress {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
};

// What the walk needs besides its arguments: where folders come from, and
// the callback that it calls once each time it enters a folder (the GUI
// handles pending events there, the command line updates its progress).
struct WalkContext {
    FolderSource* source = nullptr;
    std::function<void(const WalkProgress&)> pump;
    WalkProgress progress;
};

// Writes the tree lines of `path` into `file`, which is open and positioned
// at its end. mode: 0 all folders and files, 1 folders only, 2 all folders
// and the files whose extension is one of extensions[0 .. count-1].
// levelMode 1 limits the walk to `levels` levels. File-layer failures throw
// CFileException and leave the walk state to the caller to reset.
void ListFolder(int mode, CStdioFile& file, const std::string* extensions, int count,
                const std::string& path, int levelMode, int levels, WalkContext& context);

// Puts the walk state back to rest after a walk that ended early.
void ResetWalkState();

// The extension of a file name as the rule matching sees it: the bytes after
// the last '.', the whole name when there is none, empty after a final '.'.
std::string_view FileExtension(std::string_view name);

}  // namespace folvex
