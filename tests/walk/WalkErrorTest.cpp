// Folders that cannot be opened or read: access refused leaves the folder's
// contents out and the walk goes on; every other failure ends the job as a
// failure that names the folder. (Such failures used to be listed as empty
// folders and the job reported success.)

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <cerrno>
#include <vector>

#include "job/ListJob.h"
#include "platform/FileException.h"
#include "platform/FileFind.h"
#include "platform/HostPath.h"
#include "res/StringTable.h"
#include "sheet/StatusLineModel.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"

namespace folvex {
namespace {

using test::FakeFolderSource;
using test::Hex;
using test::Node;
using test::ReadFile;
using test::TempDir;

// A folder of the tree in walk order, with the number of lines before its
// own line in a list of all folders and files, and its path below the root.
struct FolderAt {
    Node* node = nullptr;
    std::size_t linesBefore = 0;
    std::string path;
};

void CollectFolders(Node& folder, const std::string& path, std::size_t& line,
                    std::vector<FolderAt>& out) {
    for (Node& child : folder.children) {
        const std::string childPath = path + kPathSeparator + child.name;
        if (child.folder) out.push_back({&child, line, childPath});
        ++line;
        if (child.folder) CollectFolders(child, childPath, line, out);
    }
}

// The first seeded tree of this shape with at least `count` folders, and
// its folders below `root`.
Node FirstTreeWithFolders(std::size_t count, const test::TreeShape& shape,
                          const std::string& root, std::vector<FolderAt>& folders) {
    Node tree;
    folders.clear();
    for (std::uint32_t seed = 1; folders.size() < count; ++seed) {
        tree = test::GenerateTree(seed, shape);
        folders.clear();
        std::size_t line = 0;
        CollectFolders(tree, root, line, folders);
    }
    return tree;
}

std::string CutAfterLines(const std::string& text, std::size_t lines) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

TEST(WalkErrorTest, EachFailureOfAFolderHasItsOutcome) {
    struct Case {
        const char* name;
        int error;
        bool ends;  // the job fails; otherwise the folder is listed empty
        int cause;
        bool told = false;  // counted and named as a folder that could not be read
    };
    const Case cases[] = {
        {"too many open files", EMFILE, true, causeTooManyOpenFiles},
        {"too many open files in the system", ENFILE, true, causeTooManyOpenFiles},
        {"no memory", ENOMEM, true, causeOutOfMemory},
        {"I/O error", EIO, true, causeHardIO},
#ifdef ESTALE  // not in the Windows C runtime
        {"stale network handle", ESTALE, true, causeGeneric},
#endif
        {"access refused", EACCES, false, 0, true},
        {"not permitted", EPERM, false, 0, true},
        {"gone meanwhile", ENOENT, false, 0},
        // A folder of /proc whose process ended while the walk went by
        // once ended the whole list with "An unknown error".
        {"its process ended", ESRCH, false, 0},
    };
    // The first seeded tree with a few folders at several depths.
    std::vector<FolderAt> folders;
    const Node clean =
        FirstTreeWithFolders(8, {5, 9, 0.45, {"txt"}}, test::HostPath("/tree"), folders);
    // The first folder, one in the middle and the last one.
    const std::size_t picks[] = {0, folders.size() / 2, folders.size() - 1};
    for (const Case& c : cases) {
        for (const std::size_t pick : picks) {
            Node tree = clean;
            std::vector<FolderAt> at;
            std::size_t line = 0;
            CollectFolders(tree, test::HostPath("/tree"), line, at);
            at[pick].node->error = c.error;
            FakeFolderSource source(test::HostPath("/tree"), tree);
            ListJobHooks environment;
            environment.source = &source;
            std::vector<std::string> told;
            environment.refused = [&told, &c](const RefusedFolder& folder) {
                told.push_back(folder.path);
                EXPECT_EQ(folder.osError, c.error);
            };
            TempDir dir;
            const auto result = WriteTreeList(test::HostPath("/tree"), dir / "list.txt", 0, "", {},
                                              0, 0, environment);
            const std::string got = ReadFile(dir / "list.txt");
            const std::string header = CutAfterLines(got, 5);
            const std::string label = std::string(c.name) + ", folder " + at[pick].path;
            if (!c.ends) {
                EXPECT_TRUE(result.Succeeded()) << label;
                const std::vector<std::string> named =
                    c.told ? std::vector<std::string>{at[pick].path} : std::vector<std::string>{};
                EXPECT_EQ(result.progress.unreadable, named.size()) << label;
                EXPECT_EQ(result.unreadableFolders, named) << label;
                EXPECT_EQ(told, named) << label;
                at[pick].node->error = 0;
                at[pick].node->unreadable = true;
                EXPECT_EQ(got, header + test::ExpectedTreeLines(tree, 0, {}, 0, 0)) << label;
                continue;
            }
            EXPECT_EQ(result.outcome, ListJobResult::failedAfterOpen) << label;
            EXPECT_EQ(result.cause, c.cause) << label;
            EXPECT_EQ(result.filePath, at[pick].path) << label;
            // Every line before the folder's, as a whole walk writes them.
            const std::string whole = test::ExpectedTreeLines(clean, 0, {}, 0, 0);
            const std::string expected = header + CutAfterLines(whole, at[pick].linesBefore);
            EXPECT_EQ(got, expected) << label << "\n got: " << Hex(got);
        }
    }
}

TEST(WalkErrorTest, TheMessageNamesTheCauseAndTheFolder) {
    const std::string a = test::HostPath("/t/a");
    const std::pair<int, std::string> table[] = {
        {EMFILE, a + " could not be opened because there are too many open files."},
        {ENOMEM, "There was not enough memory to read " + a + "."},
        {EIO, "A hardware I/O error was reported while accessing " + a + "."},
        {EBADF, "An unknown error occurred while accessing " + a + "."},
    };
    for (const auto& [error, message] : table) {
        Node tree = Node::Folder("t", {Node::Folder("a", {Node::File("x")}), Node::File("b")});
        tree.children[0].error = error;
        FakeFolderSource source(test::HostPath("/t"), tree);
        ListJobHooks environment;
        environment.source = &source;
        TempDir dir;
        const auto result =
            WriteTreeList(test::HostPath("/t"), dir / "l", 0, "", {}, 0, 0, environment);
        EXPECT_EQ(FileErrorText(result.cause, result.filePath), message) << error;
    }
}

// Guards against folders that could not be read passing unnoticed: every
// one is counted and told in walk order, the result names the first few,
// and a job after it starts its count at 0.
TEST(WalkErrorTest, FoldersThatCannotBeReadAreCountedAndTheFirstFewNamed) {
    struct Row {
        const char* name;
        std::vector<std::size_t> refused;  // positions in walk order
    };
    const Row rows[] = {
        {"none", {}},
        {"one", {2}},
        {"as many as are named", {0, 3, 5}},
        {"more than are named", {0, 1, 3, 4, 6}},
    };
    std::vector<FolderAt> folders;
    const Node clean = FirstTreeWithFolders(8, {4, 8, 0.5, {"txt"}}, test::HostPath("/r"), folders);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Node tree = clean;
        std::vector<FolderAt> at;
        std::size_t line = 0;
        CollectFolders(tree, test::HostPath("/r"), line, at);
        // A refused folder hides what is below it: only folders outside
        // each other's subtrees are refused, so each is met.
        std::vector<std::string> expected;
        for (const std::size_t i : row.refused) {
            at[i].node->error = EACCES;
            expected.push_back(at[i].path);
        }
        std::vector<std::string> reachable;
        for (const std::string& path : expected) {
            bool below = false;
            for (const std::string& other : reachable)
                below |= path.starts_with(other + kPathSeparator);
            if (!below) reachable.push_back(path);
        }
        FakeFolderSource source(test::HostPath("/r"), tree);
        ListJobHooks environment;
        environment.source = &source;
        std::vector<std::string> told;
        environment.refused = [&told](const RefusedFolder& folder) { told.push_back(folder.path); };
        TempDir dir;
        const auto result =
            WriteTreeList(test::HostPath("/r"), dir / "l", 0, "", {}, 0, 0, environment);
        ASSERT_TRUE(result.Succeeded());
        EXPECT_EQ(told, reachable);
        EXPECT_EQ(result.progress.unreadable, reachable.size());
        const std::size_t named = std::min(reachable.size(), kNamedUnreadable);
        EXPECT_EQ(result.unreadableFolders,
                  std::vector<std::string>(reachable.begin(),
                                           reachable.begin() + static_cast<std::ptrdiff_t>(named)));
    }
    FakeFolderSource source(test::HostPath("/r"), clean);
    ListJobHooks environment;
    environment.source = &source;
    TempDir dir;
    const auto next = WriteTreeList(test::HostPath("/r"), dir / "l", 0, "", {}, 0, 0, environment);
    EXPECT_EQ(next.progress.unreadable, 0u);
    EXPECT_TRUE(next.unreadableFolders.empty());
}

// A failing listed folder itself, and a job after a failed one.
TEST(WalkErrorTest, TheListedFolderFailingLeavesTheHeaderAndTheNextJobStartsClean) {
    Node tree = test::WorkedExampleTree();
    tree.error = EIO;
    FakeFolderSource failing(test::HostPath("/data/Demo"), tree);
    ListJobHooks environment;
    environment.source = &failing;
    TempDir dir;
    const auto failed =
        WriteTreeList(test::HostPath("/data/Demo"), dir / "l", 0, "", {}, 0, 0, environment);
    EXPECT_EQ(failed.outcome, ListJobResult::failedAfterOpen);
    EXPECT_EQ(failed.cause, causeHardIO);
    EXPECT_EQ(failed.filePath, test::HostPath("/data/Demo"));
    const std::string headerOnly = ReadFile(dir / "l");
    EXPECT_TRUE(headerOnly.ends_with("\r\n\r\nDemo\r\n")) << Hex(headerOnly);

    const Node sound = test::WorkedExampleTree();
    FakeFolderSource source(test::HostPath("/data/Demo"), sound);
    environment.source = &source;
    ASSERT_TRUE(WriteTreeList(test::HostPath("/data/Demo"), dir / "l", 0, "", {}, 0, 0, environment)
                    .Succeeded());
    EXPECT_EQ(ReadFile(dir / "l"), headerOnly + test::ExpectedTreeLines(sound, 0, {}, 0, 0));
}

// A source that runs out of memory at its `failAt`-th folder below the root.
class ExhaustedSource : public FolderSource {
  public:
    ExhaustedSource(std::string root, const Node& tree, int failAt)
        : m_inner(std::move(root), tree), m_failAt(failAt) {}
    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override {
        return m_inner.FindFile(folder);
    }
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override {
        if (++m_opened == m_failAt) throw std::bad_alloc();
        return m_inner.FindFileBelow(parent);
    }

  private:
    FakeFolderSource m_inner;
    int m_failAt;
    int m_opened = 0;
};

// Running out of memory on the walk's thread once ended the process with an
// abort and no word; now the job fails with its cause, as the window's status
// line tells it, and the list keeps what was written.
TEST(WalkErrorTest, RunningOutOfMemoryEndsTheJobWithItsCause) {
    std::vector<FolderAt> folders;
    const Node tree =
        FirstTreeWithFolders(4, {5, 9, 0.45, {"txt"}}, test::HostPath("/tree"), folders);
    ExhaustedSource source(test::HostPath("/tree"), tree, 3);
    ListJobHooks environment;
    environment.source = &source;
    TempDir dir;
    const auto result =
        WriteTreeList(test::HostPath("/tree"), dir / "list.txt", 0, "", {}, 0, 0, environment);
    EXPECT_EQ(result.outcome, ListJobResult::failedAfterOpen);
    EXPECT_EQ(result.cause, causeOutOfMemory);
    EXPECT_EQ(result.filePath, test::HostPath("/tree"));
    const std::string got = ReadFile(dir / "list.txt");
    const std::string written = got.substr(CutAfterLines(got, 5).size());
    const std::string whole = test::ExpectedTreeLines(tree, 0, {}, 0, 0);
    EXPECT_TRUE(whole.starts_with(written) && written.size() < whole.size()) << Hex(got);
    StatusLineModel line;
    line.JobStarted(dir / "list.txt", {});
    line.JobEnded(result);
    EXPECT_EQ(line.State().text, "The list is incomplete: There was not enough memory to read " +
                                     test::HostPath("/tree") + ".");
}

}  // namespace
}  // namespace folvex
