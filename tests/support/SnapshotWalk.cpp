#include "support/SnapshotWalk.h"

#include <string>

#include "platform/FileFind.h"

namespace folvex::test {

namespace {

// Stands for the enumeration of an entry's folder; the writers under test
// take what they need from the entry itself.
class NoFileFind final : public CFileFind {
  public:
    bool FindNextFile() override { return false; }
    bool IsDots() const override { return false; }
    bool IsDirectory() const override { return false; }
    std::string_view GetFileName() const override { return {}; }
    std::string GetFilePath() const override { return {}; }
};

struct Reporter {
    ListOutput& output;
    int levels;
    WalkProgress counts;
    NoFileFind find;

    void Folder(const Node& folder, int depth) {
        for (std::size_t i = 0; i < folder.children.size(); ++i) {
            const Node& child = folder.children[i];
            const bool entered =
                child.folder && !child.unreadable && (levels == 0 || depth + 1 < levels);
            (child.folder ? counts.folders : counts.files) += 1;
            output.Entry(ListEntry{child.name, find, child.folder, depth,
                                   i + 1 == folder.children.size(), entered});
            if (entered) {
                Folder(child, depth + 1);
                output.LeaveFolder(depth);
            }
        }
    }
};

}  // namespace

void ReportSnapshot(const Node& root, ListOutput& output, int levels) {
    const std::string path = "/demo/" + root.name;
    ListRoot header;
    header.path = path;
    header.fullPath = path;
    header.name = root.name;
    header.title = "Folvex1.0 beta3";
    header.ruleName = "All Dirs and Files";
    header.levelMode = levels > 0 ? 1 : 0;
    header.levels = levels;
    header.created.tm_year = 103;
    header.created.tm_mon = 2;
    header.created.tm_mday = 5;
    header.created.tm_hour = 9;
    header.created.tm_min = 7;
    Reporter reporter{output, levels, {}, {}};
    output.Begin(header);
    reporter.Folder(root, 0);
    output.End(reporter.counts);
}

}  // namespace folvex::test
