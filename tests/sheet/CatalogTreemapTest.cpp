// The map of a drive's sizes: the squarified layout, the sums and kinds of
// the size tree, the nested map, what a click goes into, and the page.

#include <gtest/gtest.h>

#include <cmath>

#include "sheet/CatalogTreemap.h"

namespace folvex {
namespace {

// A rectangle without its node, since ExpectRects checks that from the position in the list.
struct Expected {
    double x, y, w, h;
};

// Compares place by place, so the order of the rectangles counts as well. The node must equal the
// index in the list: the cases give their sizes from large to small with zeros last, so leaving
// out the zeros does not shift the numbers. The size check comes first as an ASSERT because the
// loop indexes both lists.
void ExpectRects(const std::vector<MapRect>& rects, const std::vector<Expected>& expected) {
    ASSERT_EQ(rects.size(), expected.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rects[i].x, expected[i].x, 1e-3);
        EXPECT_NEAR(rects[i].y, expected[i].y, 1e-3);
        EXPECT_NEAR(rects[i].w, expected[i].w, 1e-3);
        EXPECT_NEAR(rects[i].h, expected[i].h, 1e-3);
        EXPECT_EQ(rects[i].node, i);
    }
}

TEST(SquarifiedLayout, LaysRowsAlongTheShorterSide) {
    struct Case {
        const char* name;
        std::vector<double> sizes;
        double w, h;
        std::vector<Expected> expected;
    };
    const double third = 7.0 / 3;
    // In the first case the sizes add up to 24, the area of 6 x 4, so each size is its own area. 6
    // and 6 make a column 12 / 4 = 3 wide. 4 and 3 make a row across the remaining width of 3, 7 /
    // 3 high. That leaves 5 / 3 of height, where 2, 2 and 1 each get a column: 2 / (5 / 3) = 1.2
    // wide, and 0.6 for the last.
    const std::vector<Case> cases = {
        // Two columns and rows, each closed when the next item would make
        // its worst ratio worse.
        {"seven sizes in 6 x 4",
         {6, 6, 4, 3, 2, 2, 1},
         6,
         4,
         {{0, 0, 3, 2},
          {0, 2, 3, 2},
          {3, 0, 12.0 / 7, third},
          {3 + 12.0 / 7, 0, 9.0 / 7, third},
          {3, third, 1.2, 4 - third},
          {4.2, third, 1.2, 4 - third},
          {5.4, third, 0.6, 4 - third}}},
        {"four equal in a square: a grid",
         {1, 1, 1, 1},
         2,
         2,
         {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}}},
        {"one fills all", {5}, 3, 2, {{0, 0, 3, 2}}},
        {"a tall space: rows at the top", {1, 1}, 1, 4, {{0, 0, 1, 2}, {0, 2, 1, 2}}},
        {"sizes of 0 get nothing", {3, 1, 0, 0}, 4, 1, {{0, 0, 3, 1}, {3, 0, 1, 1}}},
        {"nothing to lay out", {0, 0}, 4, 4, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ExpectRects(SquarifiedLayout(row.sizes, 0, 0, row.w, row.h), row.expected);
    }
    // The offset of the bounds carries over.
    const auto moved = SquarifiedLayout({1}, 10, 20, 3, 2);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].x, 10);
    EXPECT_EQ(moved[0].y, 20);
}

TEST(SquarifiedLayout, AreasFollowTheSizesAndFillTheBounds) {
    std::vector<double> sizes;
    // Squares from 1600 down to 1 give a wide spread: they sum to 22140, so on 800 x 500 the
    // largest gets about 28907 of the area and the smallest about 18.
    for (int i = 40; i > 0; --i) sizes.push_back(i * i);
    const auto rects = SquarifiedLayout(sizes, 0, 0, 800, 500);
    ASSERT_EQ(rects.size(), sizes.size());
    double total = 0, sum = 0;
    for (const double size : sizes) total += size;
    for (const MapRect& rect : rects) {
        // The size is looked up through the node, so this holds whatever order the rectangles come
        // in.
        EXPECT_NEAR(rect.w * rect.h, sizes[rect.node] / total * 800 * 500, 1e-6);
        EXPECT_GE(rect.x, -1e-9);
        EXPECT_GE(rect.y, -1e-9);
        EXPECT_LE(rect.x + rect.w, 800 + 1e-6);
        EXPECT_LE(rect.y + rect.h, 500 + 1e-6);
        sum += rect.w * rect.h;
    }
    // Together with the bounds above and the overlap check below, a full sum means that the
    // rectangles cover the area without gaps.
    EXPECT_NEAR(sum, 800.0 * 500, 1e-3);
    // No two overlap.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const MapRect& a = rects[i];
            const MapRect& b = rects[j];
            // The shared stretch on one axis, negative when the two lie apart. Neighbours have
            // about 0 on one axis: spans 0 to 3 and 3 to 4 give min(3, 4) - max(0, 3) = 0. So only
            // a stretch above the rounding margin on both axes is an overlap.
            const double overlapW = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
            const double overlapH = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
            EXPECT_FALSE(overlapW > 1e-6 && overlapH > 1e-6) << i << " and " << j;
        }
    }
}

// 照片/ (2 pictures), 文档/ (a document in a folder of its own), 歌.mp3,
// a file without a stored size.
CatalogSizeTree SampleTree(bool sizes = true) {
    // The root is handed over apart from the entries, which refer to it by its id 1 as their
    // parent.
    EntryRecord root;
    root.id = 1;
    root.name = "备份盘";
    root.folder = true;
    std::vector<EntryRecord> entries;
    const auto add = [&](std::int64_t id, std::int64_t parent, const char* name, bool folder,
                         std::optional<std::uint64_t> size) {
        EntryRecord entry;
        entry.id = id;
        entry.parent = parent;
        entry.name = name;
        entry.folder = folder;
        // With sizes off, even the folders lose their 4096, which gives a tree where HasSizes must
        // be false.
        entry.size = sizes ? size : std::nullopt;
        entries.push_back(entry);
    };
    // Children before their parents, as a store may hand them.
    add(5, 2, "全家福.jpg", false, 600);
    add(6, 2, "IMG_0001.JPG", false, 300);
    add(2, 1, "照片", true, 4096);
    add(3, 1, "文档", true, 4096);
    add(7, 8, "报告.docx", false, 200);
    add(8, 3, "旧", true, 4096);
    add(4, 1, "歌.mp3", false, 1000);
    add(9, 1, "未知", false, std::nullopt);
    return CatalogSizeTree::FromEntries(root, entries);
}

// Finds a direct child by name, so the tests need not know the tree's numbering. A missing name
// fails the test through ADD_FAILURE, as a fatal ASSERT cannot be used in a function that returns
// a value, and the 0 merely lets the caller go on.
std::size_t Child(const CatalogSizeTree& tree, std::size_t node, const std::string& name) {
    for (const std::size_t child : tree.At(node).children) {
        if (tree.At(child).name == name) return child;
    }
    ADD_FAILURE() << "no " << name;
    return 0;
}

TEST(CatalogSizeTree, SumsSizesAndNamesTheKindOfMostBytes) {
    const CatalogSizeTree tree = SampleTree();
    EXPECT_TRUE(tree.HasSizes());
    const CatalogSizeTree::Node& root = tree.At(tree.Root());
    // 600 + 300 + 200 + 1000 = 2100. Had the three folders' own 4096 been added, the sum would be
    // 14388. Music wins the kind with 1000 bytes against 900 of pictures, though there are more
    // pictures than songs.
    EXPECT_EQ(root.size, 2100u) << "files only; a folder's own entry counts nothing";
    EXPECT_EQ(root.kind, CatalogFileKind::music);
    std::vector<std::string> order;
    for (const std::size_t child : root.children) order.push_back(tree.At(child).name);
    // Largest first: 1000, 900, 200, and then the file of unknown size, which stays in the tree
    // but adds nothing.
    EXPECT_EQ(order, (std::vector<std::string>{"歌.mp3", "照片", "文档", "未知"}));
    const std::size_t photos = Child(tree, tree.Root(), "照片");
    EXPECT_EQ(tree.At(photos).size, 900u);
    EXPECT_EQ(tree.At(photos).kind, CatalogFileKind::picture);
    const std::size_t documents = Child(tree, tree.Root(), "文档");
    EXPECT_EQ(tree.At(documents).size, 200u);
    EXPECT_EQ(tree.At(documents).kind, CatalogFileKind::document);
    const std::size_t old = Child(tree, documents, "旧");
    // The path leaves out the root's name, so the root's own path is empty.
    EXPECT_EQ(tree.NamesTo(old), (std::vector<std::string>{"文档", "旧"}));
    EXPECT_TRUE(tree.NamesTo(tree.Root()).empty());

    EXPECT_FALSE(SampleTree(false).HasSizes());
}

TEST(LayoutMap, NestsTheChildrenOfEachFolderAndAClickGoesIntoOne) {
    const CatalogSizeTree tree = SampleTree();
    MapLayoutOptions options;
    options.header = 10;
    options.inset = 1;
    options.minSide = 1;
    // The map's area of 21000 is ten times the 2100 bytes of the tree, so 照片 with its 900 bytes
    // must get 9000. The header and inset are taken from the space for a folder's children, not
    // from its own rectangle.
    const std::vector<MapRect> rects = LayoutMap(tree, tree.Root(), 210, 100, options);
    const std::size_t photos = Child(tree, tree.Root(), "照片");
    const MapRect* outer = nullptr;
    int inner = 0;
    for (const MapRect& rect : rects) {
        // The pointer stays good because rects is const and outlives its use.
        if (rect.node == photos) outer = &rect;
    }
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->depth, 1);
    EXPECT_NEAR(outer->w * outer->h, 900.0 / 2100 * 210 * 100, 1e-6);
    for (const MapRect& rect : rects) {
        if (tree.At(rect.node).parent != photos) continue;
        ++inner;
        EXPECT_EQ(rect.depth, 2);
        EXPECT_GE(rect.x, outer->x + options.inset - 1e-9);
        EXPECT_GE(rect.y, outer->y + options.header - 1e-9);
        EXPECT_LE(rect.x + rect.w, outer->x + outer->w - options.inset + 1e-6);
        EXPECT_LE(rect.y + rect.h, outer->y + outer->h + 1e-6);
    }
    EXPECT_EQ(inner, 2);
    // A click inside the folder, also on one of its files, goes into it; on
    // a file of the folder shown, nowhere.
    EXPECT_EQ(FolderAt(tree, rects, outer->x + outer->w / 2, outer->y + outer->h - 2), photos);
    const std::size_t song = Child(tree, tree.Root(), "歌.mp3");
    for (const MapRect& rect : rects) {
        if (rect.node == song) {
            EXPECT_FALSE(FolderAt(tree, rects, rect.x + 1, rect.y + 1).has_value());
        }
    }
    // A point outside the 210 x 100 map hits no rectangle.
    EXPECT_FALSE(FolderAt(tree, rects, 500, 500).has_value());
    // One level only: no rectangle of depth 2.
    options.levels = 1;
    for (const MapRect& rect : LayoutMap(tree, tree.Root(), 210, 100, options))
        EXPECT_EQ(rect.depth, 1);
}

TEST(MapPage, HoldsEveryFoldersLayoutAndEscapesNames) {
    const CatalogSizeTree tree = SampleTree();
    const std::string page = MapPage(tree, "备份盘 <1>");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<title>备份盘 &lt;1&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find("\"全家福.jpg\""), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"color-scheme\" content=\"light dark\">"), std::string::npos);
    // The root's layout and that of each folder big enough for its own.
    EXPECT_NE(page.find("\"0\":[["), std::string::npos);
    // The layouts are keyed by the node's number in the tree, written as a string.
    EXPECT_NE(page.find("\"" + std::to_string(Child(tree, tree.Root(), "照片")) + "\":[["),
              std::string::npos);
    // A name cannot end the script.
    EntryRecord root;
    root.id = 1;
    root.folder = true;
    EntryRecord file;
    file.id = 2;
    file.parent = 1;
    // The page carries names inside a script, where a literal closing tag would end it early and
    // spill the rest into the page as markup. So the name must not appear there as it stands.
    file.name = "</script><b>.txt";
    file.size = 10;
    const std::string hostile = MapPage(CatalogSizeTree::FromEntries(root, {file}), "x");
    EXPECT_EQ(hostile.find("</script><b>"), std::string::npos);
}

}  // namespace
}  // namespace folvex
