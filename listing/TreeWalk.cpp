#include "listing/TreeWalk.h"

#include "platform/FileFind.h"
#include "rules/Rule.h"

namespace folvex {

namespace {

struct Walker {
    int mode;
    ListOutput& output;
    const std::string* extensions;
    int count;
    int levelMode;
    int levels;
    WalkContext& context;

    bool Listed(std::string_view name, bool isFolder) const {
        if (name == "." || name == "..") return false;
        if (context.ignore != nullptr && context.ignore->Matches(name)) return false;
        if (isFolder || mode == 0) return true;
        if (mode != 2) return false;
        if (context.admit != nullptr) return context.admit->Matches(name);
        return AdmittedByExtensions(name, extensions, count);
    }

    // Whether the walk goes below a folder whose line is at `depth`.
    bool MayEnter(int depth) const { return MayEnterBelow(levelMode, levels, depth); }
    static bool MayEnterBelow(int levelMode, int levels, int depth) {
        return depth + 1 < kMaxDepth && !(levelMode == 1 && depth + 1 >= levels);
    }

    std::unique_ptr<CFileFind> Open(const CFileFind* parent, const std::string* path) {
        if (context.pump) context.pump(context.progress);
        if (context.stopRequested && context.stopRequested()) context.stopped = true;
        if (context.stopped) return nullptr;
        return parent != nullptr ? context.source->FindFileBelow(*parent)
                                 : context.source->FindFile(*path);
    }

    void List(CFileFind& find, int depth) {
        // The last listed entry first: it is the one that gets the last
        // branch, whatever is skipped after it.
        std::size_t end = find.GetCount();
        while (end > 0 && !Listed(find.GetFileNameAt(end - 1), find.IsDirectoryAt(end - 1))) --end;
        for (std::size_t i = 0; i < end && !context.stopped; ++i) {
            find.FindNextFile();
            const std::string_view name = find.GetFileName();
            const bool isFolder = find.IsDirectory();
            if (!Listed(name, isFolder)) continue;
            const bool isLast = i + 1 == end;
            if (!isFolder) {
                ++context.progress.files;
                output.Entry({name, find, false, depth, isLast, false});
                continue;
            }
            ++context.progress.folders;
            std::unique_ptr<CFileFind> below = MayEnter(depth) ? Open(&find, nullptr) : nullptr;
            output.Entry({name, find, true, depth, isLast, below != nullptr});
            if (below) {
                List(*below, depth + 1);
                output.LeaveFolder(depth);
            }
        }
    }
};

}  // namespace

void ListFolder(int mode, ListOutput& output, const std::string* extensions, int count,
                const std::string& path, int levelMode, int levels, WalkContext& context) {
    Walker walker{mode, output, extensions, count, levelMode, levels, context};
    if (levelMode == 1 && levels < 1) return;
    // The same test as Listed and MayEnter for a folder, on copies: a source
    // that reads ahead calls it from its own threads.
    context.source->SetWalkFilter(
        [ignore = context.ignore, levelMode, levels](std::string_view name, int depth) {
            if (name == "." || name == "..") return false;
            if (ignore != nullptr && ignore->Matches(name)) return false;
            return Walker::MayEnterBelow(levelMode, levels, depth);
        });
    if (std::unique_ptr<CFileFind> find = walker.Open(nullptr, &path)) walker.List(*find, 0);
}

}  // namespace folvex
