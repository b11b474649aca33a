#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "job/ListJob.h"
#include "platform/HostFile.h"
#include "platform/HostPath.h"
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

// A text as the HTML block writes it.
std::string JsonString(const std::string& text) {
    std::string out;
    AppendJsonString(out, text, JsonFlavor::html);
    return out;
}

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

    // The HTML page of the comparison of `older` with `newer`.
    std::string DiffPage(const std::string& older, const std::string& newer) {
        ListRequest request;
        request.kind = ListKind::html;
        request.output = ListDestination::File(m_dir / "变化.html");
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
        const SnapshotJobResult result = WriteSnapshotDiffJob(request, older, newer, false, hooks);
        EXPECT_NE(result.outcome, SnapshotJobResult::trouble) << result.message;
        return test::ReadFile(request.output.path);
    }

    test::TempDir m_dir;
};

// The page's text of both sides of a comparison: from "older" up to the
// sizes' member after them.
std::string SidesOf(const std::string& page) {
    const std::size_t from = page.find("\"older\":");
    const std::size_t to = page.find(",\"sizes\":", from);
    if (from == std::string::npos || to == std::string::npos) return "(no sides) " + page;
    return page.substr(from, to - from);
}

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

// Guards against a comparison's page that names one side twice and tells
// neither side's size nor date: each side once, with the date its snapshot
// states and its total, the stated --du sum or the sum of what its entries
// state (partial when some entry states no size). Most fixtures list b.txt
// after 文档, out of the walk's order, so the sides are put in order first,
// which must keep the stated sum too.
TEST_F(SnapshotJobsTest, AComparisonsPageNamesBothSidesWithTheirSizesAndDates) {
    const std::string folder = test::HostPath("/data/演示");
    const auto snapshot = [&](const char* created, const char* root, const char* contents,
                              const char* after) {
        std::string json = "[{\"type\":\"directory\",\"name\":";
        json += JsonString(folder);
        if (created[0] != '\0') json += std::string(",\"created\":\"") + created + "\"";
        json += root;
        json += ",\"contents\":[";
        json += contents;
        json += "]";
        json += after;
        json += "},{\"type\":\"report\",\"directories\":2,\"files\":2}]";
        return json;
    };
    const char* sized =
        "{\"type\":\"directory\",\"name\":\"文档\",\"size\":4096,\"contents\":["
        "{\"type\":\"file\",\"name\":\"a.txt\",\"size\":10}]},"
        "{\"type\":\"file\",\"name\":\"b.txt\",\"size\":20}";
    struct Case {
        const char* name;
        std::string older;
        std::string newer;
        std::string sides;
    };
    const std::vector<Case> cases = {
        {"sizes of -s summed",
         snapshot("2024-03-05T09:07:00", ",\"size\":4096", sized, ""),
         snapshot("2024-04-02T18:10:41", ",\"size\":4096",
                  "{\"type\":\"directory\",\"name\":\"文档\",\"size\":4096,\"contents\":["
                  "{\"type\":\"file\",\"name\":\"a.txt\",\"size\":15}]},"
                  "{\"type\":\"file\",\"name\":\"b.txt\",\"size\":20}",
                  ""),
         "\"older\":{\"folder\":" + JsonString(folder) +
             ",\"snapshot\":\"旧.json\",\"created\":\"2024-03-05 09:07\",\"size\":8222},"
             "\"newer\":{\"folder\":" + JsonString(folder) +
             ",\"snapshot\":\"新.json\",\"created\":\"2024-04-02 18:10\",\"size\":8227}"},
        {"a --du total as stated, also when partial",
         snapshot("2024-03-05T09:07:00", "",
                  "{\"type\":\"directory\",\"name\":\"文档\",\"contents\":["
                  "{\"type\":\"file\",\"name\":\"a.txt\",\"size\":10}],\"size\":4106},"
                  "{\"type\":\"file\",\"name\":\"b.txt\",\"size\":20}",
                  ",\"size\":9000"),
         snapshot("2024-04-02T18:10:41", "",
                  "{\"type\":\"directory\",\"name\":\"文档\",\"contents\":["
                  "{\"type\":\"file\",\"name\":\"a.txt\",\"size\":null}],"
                  "\"size\":4096,\"partial\":true},"
                  "{\"type\":\"file\",\"name\":\"b.txt\",\"size\":20}",
                  ",\"size\":8212,\"partial\":true"),
         "\"older\":{\"folder\":" + JsonString(folder) +
             ",\"snapshot\":\"旧.json\",\"created\":\"2024-03-05 09:07\",\"size\":9000},"
             "\"newer\":{\"folder\":" + JsonString(folder) +
             ",\"snapshot\":\"新.json\",\"created\":\"2024-04-02 18:10\",\"size\":8212,"
             "\"partial\":true}"},
        {"a --du total in the walk's order",
         snapshot("2024-03-05T09:07:00", "",
                  "{\"type\":\"file\",\"name\":\"b.txt\",\"size\":20},"
                  "{\"type\":\"directory\",\"name\":\"文档\",\"contents\":["
                  "{\"type\":\"file\",\"name\":\"a.txt\",\"size\":10}],\"size\":4106}",
                  ",\"size\":9000"),
         snapshot("2024-04-02T18:10:41", "",
                  "{\"type\":\"file\",\"name\":\"b.txt\",\"size\":20}",
                  ",\"size\":4116"),
         "\"older\":{\"folder\":" + JsonString(folder) +
             ",\"snapshot\":\"旧.json\",\"created\":\"2024-03-05 09:07\",\"size\":9000},"
             "\"newer\":{\"folder\":" + JsonString(folder) +
             ",\"snapshot\":\"新.json\",\"created\":\"2024-04-02 18:10\",\"size\":4116}"},
        {"an entry without its size makes the sum partial; no sizes, no size",
         snapshot("2024-03-05T09:07:00", ",\"size\":4096",
                  "{\"type\":\"directory\",\"name\":\"文档\",\"size\":4096,\"contents\":["
                  "{\"type\":\"file\",\"name\":\"a.txt\",\"size\":null}]},"
                  "{\"type\":\"file\",\"name\":\"b.txt\",\"size\":20}",
                  ""),
         snapshot("",  "",
                  "{\"type\":\"directory\",\"name\":\"文档\",\"contents\":["
                  "{\"type\":\"file\",\"name\":\"a.txt\"}]},"
                  "{\"type\":\"file\",\"name\":\"b.txt\"}",
                  ""),
         "\"older\":{\"folder\":" + JsonString(folder) +
             ",\"snapshot\":\"旧.json\",\"created\":\"2024-03-05 09:07\",\"size\":8212,"
             "\"partial\":true},"
             "\"newer\":{\"folder\":" + JsonString(folder) + ",\"snapshot\":\"新.json\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string older = Write("旧.json", c.older);
        const std::string newer = Write("新.json", c.newer);
        EXPECT_EQ(SidesOf(DiffPage(older, newer)), c.sides);
    }
}

// Guards against a folder side without its size or its date: the folder
// walked for the comparison is named as such, dated by its walk, and its
// total is what a snapshot of it states.
TEST_F(SnapshotJobsTest, AFolderSideOfAComparisonHasItsWalksDateAndSize) {
    const std::string folder = m_dir / "照片";
    test::MakeFolder(folder);
    test::MakeFolder(folder + kPathSeparator + "二月");
    test::WriteFile(folder + kPathSeparator + "二月" + kPathSeparator + "一.jpg", "12345");
    test::WriteFile(folder + kPathSeparator + "二.jpg", std::string(3000, 'x'));
    const std::string older = m_dir / "照片.json";
    ListRequest walk;
    walk.folders = {{folder, {}}};
    walk.kind = ListKind::json;
    walk.details.size = true;
    walk.output = ListDestination::File(older);
    ASSERT_TRUE(WriteTreeList(walk).Succeeded());
    // What the snapshot states, summed here.
    std::uint64_t stated = 0;
    {
        std::FILE* file = hostfile::OpenReadStream(older);
        ASSERT_NE(file, nullptr);
        SnapshotReader reader(file);
        SnapshotItem item;
        while (reader.Next(item)) {
            if (item.kind != SnapshotItem::Kind::leave && item.sizeIsNumber)
                stated += std::stoull(item.size);
        }
        EXPECT_TRUE(reader.Error().empty()) << reader.Error();
        std::fclose(file);
    }
    EXPECT_GE(stated, 3005u);

    const std::string sides = SidesOf(DiffPage(older, folder));
    const std::string newer = sides.substr(sides.find("\"newer\":"));
    EXPECT_EQ(newer, "\"newer\":{\"folder\":" + JsonString(FullPathText(folder)) +
                         ",\"created\":\"2003-03-05 09:07\",\"size\":" +
                         std::to_string(stated) + "}");
    EXPECT_NE(sides.find("\"snapshot\":\"照片.json\""), std::string::npos) << sides;
    EXPECT_NE(sides.find(",\"size\":" + std::to_string(stated) + "},"), std::string::npos) << sides;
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
