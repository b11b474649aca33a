/*
 * Walks a folder tree depth first and reports it to a ListOutput: an Entry for each listed name,
 * and a LeaveFolder after the contents of each folder that was entered. A rule decides which files
 * are listed, while ignore patterns apply to files and folders alike. The WalkContext supplies the
 * folders, receives the running counts and can stop the walk, which happens between entries, so
 * folders already entered are still closed.
 */
#include "listing/TreeWalk.h"

#include "listing/NameGlob.h"
#include "platform/FileFind.h"
#include "rules/Rule.h"

namespace folvex {

namespace {

// Whether the walk goes below a folder whose line is at `depth`.
bool MayEnterBelow(std::optional<int> levels, int depth) {
    // With levels 2, a folder at depth 0 is entered (1 >= 2 is false) and one at depth 1 is listed
    // but not entered. Without a limit, kMaxDepth keeps line depths at 4095 or less.
    return depth + 1 < kMaxDepth && !(levels && depth + 1 >= *levels);
}

// Which files a rule admits, in the form the walk asks it for every file.
class FileAdmission {
  public:
    // Folders-only rules match no branch and leave all three members unset, so Admits refuses
    // every file. The extensions are borrowed, not copied: the rule must outlive this object.
    explicit FileAdmission(const ListRule& rule) {
        if (std::holds_alternative<AllEntriesRule>(rule)) {
            m_all = true;
        } else if (const auto* byExtension = std::get_if<ExtensionRule>(&rule)) {
            m_extensions = &byExtension->extensions;
        } else if (const auto* byGlob = std::get_if<GlobRule>(&rule)) {
            m_globs.emplace(byGlob->globs, byGlob->ignoreCase);
        }
    }

    bool Admits(std::string_view fileName) const {
        if (m_all) return true;
        if (m_extensions != nullptr) {
            return AdmittedByExtensions(fileName, m_extensions->data(),
                                        static_cast<int>(m_extensions->size()));
        }
        return m_globs && m_globs->Matches(fileName);
    }

  private:
    bool m_all = false;
    const std::vector<std::string>* m_extensions = nullptr;
    std::optional<GlobList> m_globs;
};

// The state one walk shares across its recursion. It holds references, so the admission, output
// and context must last until List returns.
struct Walker {
    const FileAdmission& files;
    std::optional<int> levels;
    ListOutput& output;
    WalkContext& context;

    // List asks this twice, when looking for the last entry and when visiting, so it must give the
    // same answer both times or the last branch goes to the wrong line.
    bool Listed(std::string_view name, bool isFolder) const {
        if (name == "." || name == "..") return false;
        if (context.ignore != nullptr && context.ignore->Matches(name)) return false;
        return isFolder || files.Admits(name);
    }

    // Opens the folder below `parent`, or `path` when there is no parent. The pump runs first, so
    // a stop requested during it takes effect before this folder is opened. Null covers both a
    // stop and a source that returns no folder.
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
        // If a.txt, b.tmp, c.txt and d.tmp are found and only txt is admitted, `end` drops from 4
        // to 3, and c.txt at index 2 becomes the last.
        for (std::size_t i = 0; i < end && !context.stopped; ++i) {
            // Must come before any skip, as it moves `find` on to entry i; GetFileName and
            // IsDirectory read from there.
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
            // Opened before the folder's own line is reported, because Entry has to say whether
            // contents follow. A folder that is too deep, or that could not be opened, is still
            // listed, as not entered.
            std::unique_ptr<CFileFind> below =
                MayEnterBelow(levels, depth) ? Open(&find, nullptr) : nullptr;
            output.Entry({name, find, true, depth, isLast, below != nullptr});
            if (below) {
                List(*below, depth + 1);
                // Also reached when the walk stopped inside the folder, so every entered folder
                // gets its LeaveFolder.
                output.LeaveFolder(depth);
            }
        }
    }
};

}  // namespace

void ListFolder(const ListRule& rule, std::optional<int> levels, ListOutput& output,
                const std::string& path, WalkContext& context) {
    // A limit of zero or less lists nothing, and the source is not touched.
    if (levels && *levels < 1) return;
    const FileAdmission files(rule);
    Walker walker{files, levels, output, context};
    // The same test as Listed and MayEnterBelow for a folder, on copies: a
    // source that reads ahead calls it from its own threads.
    context.source->SetWalkFilter(
        [ignore = context.ignore, levels](std::string_view name, int depth) {
            if (name == "." || name == "..") return false;
            if (ignore != nullptr && ignore->Matches(name)) return false;
            return MayEnterBelow(levels, depth);
        });
    // The filter is set before this first open, so the source has it from the start. If the top
    // folder cannot be opened, the output receives nothing.
    if (std::unique_ptr<CFileFind> find = walker.Open(nullptr, &path)) walker.List(*find, 0);
}

// Translates the numeric arguments into a rule: 0 lists everything, 2 the files with the given
// extensions, any other mode folders only. `extensions` is read in mode 2 alone and must then hold
// `count` strings. `levels` counts only when levelMode is 1.
void ListFolder(int mode, ListOutput& output, const std::string* extensions, int count,
                const std::string& path, int levelMode, int levels, WalkContext& context) {
    ListRule rule = FoldersOnlyRule{};
    if (mode == 0) {
        rule = AllEntriesRule{};
    } else if (mode == 2) {
        rule = ExtensionRule{{}, std::vector<std::string>(extensions, extensions + count)};
    }
    ListFolder(rule, levelMode == 1 ? std::optional<int>(levels) : std::nullopt, output, path,
               context);
}

}  // namespace folvex
