#include "listing/TreeWalk.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Encoding.h"
#include "platform/FileFind.h"
#include "platform/StdioFile.h"

namespace folvex {

int g_depth = 0;
int g_lastAtLevel[kMaxDepth] = {};

namespace {

constexpr std::string_view kBranch = "\xA9\xC0";      // ├
constexpr std::string_view kLastBranch = "\xA9\xB8";  // └
constexpr std::string_view kBarGroup = "\xA9\xA6\t";  // │ and TAB
constexpr std::string_view kSpaceGroup = "  \t";
constexpr std::string_view kSpacer = "  ";
constexpr int kGroupWidth = 3;
constexpr int kGlyphWidth = 2;

bool Admitted(std::string_view name, const std::string* extensions, int count) {
    const std::string_view ext = FileExtension(name);
    for (int i = 0; i < count; ++i) {
        if (extensions[i] == ext) return true;
    }
    return false;
}

struct Walker {
    int mode;
    CStdioFile& file;
    const std::string* extensions;
    int count;
    int levelMode;
    int levels;
    WalkContext& context;
    std::string line;     // reused for every line written
    std::string scratch;  // reused for every line read by the fix-up pass

    // Writes one entry's line: prefix, glyph, name, line end. Returns the
    // line's start offset.
    std::uint64_t WriteEntry(const CFileFind& find, bool moreFollows, bool isFolder) {
        if (!moreFollows) g_lastAtLevel[g_depth] = 1;
        line.clear();
        for (int i = 0; i < g_depth; ++i) line += g_lastAtLevel[i] == 1 ? kSpaceGroup : kBarGroup;
        line += moreFollows ? kBranch : kLastBranch;
        if (isFolder) line += '<';
        AppendListText(line, find.GetFileName());
        if (isFolder) line += '>';
        line += '\n';
        const std::uint64_t start = file.GetPosition();
        file.WriteString(line);
        (isFolder ? context.progress.folders : context.progress.files) += 1;
        return start;
    }

    // One folder: the one at `path`, or the current entry of `parent`.
    void List(const std::string* path, const CFileFind* parent) {
        if (levelMode == 1 && g_depth >= levels) return;
        if (context.pump) context.pump(context.progress);

        std::uint64_t lastLineStart = 0;
        std::int64_t lastPrefixLength = 0;
        bool lastWrittenAsLast = false;
        std::unique_ptr<CFileFind> find = parent != nullptr ? context.source->FindFileBelow(*parent)
                                                            : context.source->FindFile(*path);
        if (find) {
            bool moreFollows = true;
            while (moreFollows) {
                moreFollows = find->FindNextFile();
                if (find->IsDots()) continue;
                if (find->IsDirectory()) {
                    lastLineStart = WriteEntry(*find, moreFollows, true);
                    lastPrefixLength = kGroupWidth * g_depth;
                    lastWrittenAsLast = !moreFollows;
                    // A folder at the deepest level is listed but not entered,
                    // so no flag index passes the end of the table.
                    if (g_depth + 1 < kMaxDepth) {
                        ++g_depth;
                        List(nullptr, find.get());
                        --g_depth;
                    }
                } else if (mode == 0 ||
                           (mode == 2 && Admitted(find->GetFileName(), extensions, count))) {
                    lastLineStart = WriteEntry(*find, moreFollows, false);
                    lastPrefixLength = kGroupWidth * g_depth;
                    lastWrittenAsLast = !moreFollows;
                }
            }
            // A last line written with "└" had its column closed in every line
            // of its subtree as they were written, and deeper passes only touch
            // deeper columns: the pass would rewrite the bytes that are there.
            if (mode != 0 && lastLineStart != 0 && !lastWrittenAsLast) {
                FixUp(lastLineStart, lastPrefixLength);
            }
        }
        g_lastAtLevel[g_depth] = 0;
    }

    // Entries after the last written one may all have been skipped: give
    // that line the last-branch glyph and close its column in every line of
    // its subtree, which follows it to the end of the file.
    void FixUp(std::uint64_t lastLineStart, std::int64_t lastPrefixLength) {
        const std::int64_t column = kGroupWidth * g_depth;
        file.Seek(static_cast<std::int64_t>(lastLineStart) + lastPrefixLength, CStdioFile::begin);
        file.WriteString(kLastBranch);
        file.Seek(0, CStdioFile::end);
        const std::uint64_t end = file.GetPosition();
        file.Seek(static_cast<std::int64_t>(lastLineStart), CStdioFile::begin);
        file.ReadString(scratch);
        while (file.GetPosition() < end) {
            file.Seek(column, CStdioFile::current);
            file.WriteString(kSpacer);
            file.Seek(-(column + kGlyphWidth), CStdioFile::current);
            file.ReadString(scratch);
        }
        file.Seek(0, CStdioFile::end);
    }
};

}  // namespace

std::string_view FileExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

void ListFolder(int mode, CStdioFile& file, const std::string* extensions, int count,
                const std::string& path, int levelMode, int levels, WalkContext& context) {
    Walker walker{mode, file, extensions, count, levelMode, levels, context, {}, {}};
    walker.List(&path, nullptr);
}

void ResetWalkState() {
    g_depth = 0;
    std::fill(std::begin(g_lastAtLevel), std::end(g_lastAtLevel), 0);
}

}  // namespace folvex
