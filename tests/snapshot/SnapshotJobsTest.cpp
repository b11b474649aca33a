#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "job/ListJob.h"
#include "snapshot/SnapshotJobs.h"
#include "snapshot/SnapshotReader.h"
#include "support/SnapshotWalk.h"
#include "support/TempDir.h"
#include "support/TreeGen.h"
#include "writers/JsonListWriter.h"

namespace folvex {
namespace {

using test::Node;

// Sizes and times that differ from entry to entry.
class NameStatus final : public EntryStatusSource {
  public:
    EntryStatus RootStatus(const ListRoot&) override { return {4096, 1700000000, true}; }
    EntryStatus Status(const ListEntry& entry) override {
        return {entry.name.size() * 1000 + 7,
                1700000000 + static_cast<std::int64_t>(entry.name.size()) * 3601, true};
    }
};

std::string Json(const Node& root, bool details) {
    std::string out;
    NameStatus status;
    EntryDetailOptions options;
    options.size = details;
    options.time = details;
    JsonListWriter writer([&out](std::string_view bytes) { out += bytes; }, options, &status);
    test::ReportSnapshot(root, writer, 0);
    return out;
}

// Folders of files with names too long to live inside a string object.
Node WideTree(const std::string& name, int folders, int files) {
    Node root = Node::Folder(name);
    for (int f = 0; f < folders; ++f) {
        Node folder = Node::Folder("folder-with-a-long-name-" + std::to_string(1000 + f));
        for (int i = 0; i < files; ++i)
            folder.children.push_back(Node::File("file-with-a-long-name-" + std::to_string(f) +
                                                 "-" + std::to_string(100000 + i) + ".txt"));
        root.children.push_back(std::move(folder));
    }
    return root;
}

class SnapshotJobsTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = m_dir / name;
        std::ofstream(test::FsPath(path), std::ios::binary) << text;
        return path;
    }

    // The catalog of `snapshots` read `threads` at a time (0: the default).
    SnapshotJobResult Catalog(const std::vector<std::string>& snapshots, unsigned threads,
                              const std::string& page) {
        ListRequest request;
        request.kind = ListKind::html;
        request.output = ListDestination::File(page);
        request.walk.threads = threads;
        ListJobHooks hooks;
        hooks.now = [] {
            std::tm created{};
            created.tm_year = 103;
            created.tm_mon = 2;
            created.tm_mday = 5;
            created.tm_hour = 9;
            created.tm_min = 7;
            return created;
        };
        hooks.loadTitle = [](std::string& title) {
            title = "Folvex1.0 beta3";
            return true;
        };
        return WriteCatalogJob(request, snapshots, hooks);
    }

    test::TempDir m_dir;
};

// Parts read at the same time finish out of order (the large one last);
// each thread count must write the page of one snapshot after another.
TEST_F(SnapshotJobsTest, CatalogPagesAreTheSameAtEveryThreadCountInTheSnapshotsOrder) {
    const std::string large = Write("large.json", Json(WideTree("large", 40, 400), true));
    const std::string none = Write("none.json", "[\n]\n");
    const std::string small = Write("small.json", Json(test::GenerateTree(5), true));
    const std::string plain = Write("plain.json", Json(WideTree("plain", 3, 20), false));
    const std::vector<std::vector<std::string>> orders = {
        {large, small, plain, small},
        {none, plain, large, small},  // the page is opened by the second part
        {small, none, large, none, plain},
    };
    for (const auto& order : orders) {
        const std::string page = m_dir / "page.html";
        ASSERT_EQ(Catalog(order, 1, page).outcome, SnapshotJobResult::same);
        const std::string serial = test::ReadFile(page);
        // The roots come in the order of the snapshots.
        std::size_t at = 0;
        for (const std::string& snapshot : order) {
            if (snapshot == none) continue;
            const std::string name = snapshot.substr(snapshot.find_last_of("/\\") + 1);
            const std::size_t found = serial.find("\"snapshot\":\"" + name + "\"", at);
            ASSERT_NE(found, std::string::npos) << name;
            at = found + 1;
        }
        EXPECT_EQ(serial.find("id=\"snapshot-data\""), serial.rfind("id=\"snapshot-data\""));
        for (const unsigned threads : {2u, 3u, 8u, 0u}) {
            ASSERT_EQ(Catalog(order, threads, page).outcome, SnapshotJobResult::same) << threads;
            EXPECT_TRUE(test::ReadFile(page) == serial) << "threads " << threads;
        }
    }
}

// The first snapshot on the command line that fails is the one named, as
// when they were read one after another, however soon a later one fails;
// and the page that was there stays.
TEST_F(SnapshotJobsTest, TheFirstFailingSnapshotIsNamedAndThePageStays) {
    const std::string largeText = Json(WideTree("large", 40, 400), true);
    const std::string cut = Write("cut.json", largeText.substr(0, largeText.size() - 200));
    const std::string good = Write("good.json", Json(test::GenerateTree(7), true));
    const std::string broken = Write("broken.json", "[{\"type\":\"directory\",\"name\":3}]");
    const std::string missing = m_dir / "missing.json";
    struct Case {
        const char* what;
        std::vector<std::string> snapshots;
        std::string named;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a large cut one before a small broken one", {cut, good, broken}, cut, "not a snapshot"},
        {"a missing one before a cut one", {good, missing, cut}, missing, "cannot be read"},
        {"a good one before a broken one", {good, good, broken}, broken, "not a snapshot"},
    };
    const std::string page = Write("page.html", "old page");
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 4u}) {
            const SnapshotJobResult result = Catalog(c.snapshots, threads, page);
            EXPECT_EQ(result.outcome, SnapshotJobResult::trouble) << c.what;
            EXPECT_EQ(result.path, c.named) << c.what << ", threads " << threads;
            EXPECT_TRUE(result.message.starts_with(c.message)) << c.what << ": " << result.message;
            EXPECT_EQ(test::ReadFile(page), "old page") << c.what;
        }
    }
}

// Two readers at once, as a comparison reads its sides: every item of many
// batches comes whole and in order, also once its batch went back to the
// reader's thread to be filled again.
TEST_F(SnapshotJobsTest, ItemsOfRecycledBatchesStayWhole) {
    const Node tree = WideTree("root", 30, 300);
    const std::string path = Write("tree.json", Json(tree, true));
    std::FILE* first = std::fopen(path.c_str(), "rb");
    std::FILE* second = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    {
        SnapshotReader a(first);
        SnapshotReader b(second);
        SnapshotItem item, other;
        ASSERT_TRUE(a.Next(item) && b.Next(other));
        EXPECT_EQ(item.kind, SnapshotItem::Kind::root);
        for (const Node& folder : tree.children) {
            ASSERT_TRUE(a.Next(item) && b.Next(other));
            EXPECT_EQ(item.name, folder.name);
            for (const Node& file : folder.children) {
                // The one side peeks before it takes, as the merge does.
                const SnapshotItem* next = b.Peek();
                ASSERT_NE(next, nullptr);
                ASSERT_EQ(next->name, file.name);
                ASSERT_TRUE(a.Next(item) && b.Next(other));
                ASSERT_EQ(item.name, file.name);
                ASSERT_EQ(other.name, file.name);
                ASSERT_EQ(item.size, std::to_string(file.name.size() * 1000 + 7));
                ASSERT_EQ(item.time, other.time);
            }
            ASSERT_TRUE(a.Next(item) && b.Next(other));
            EXPECT_EQ(item.kind, SnapshotItem::Kind::leave);
        }
        ASSERT_TRUE(a.Next(item));
        EXPECT_EQ(item.kind, SnapshotItem::Kind::leave);
        EXPECT_EQ(item.depth, -1);
    }
    std::fclose(first);
    std::fclose(second);
}

}  // namespace
}  // namespace folvex
