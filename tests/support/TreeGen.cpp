/*
 * Makes test trees in memory, serves them to the walk as if they were disk folders, writes them to
 * a real disk and works out the lines a listing of them must have. A tree is built by hand, as in
 * WorkedExampleTree, or from a seed through GenerateTree. FakeFolderSource and its finders refer
 * to the caller's nodes without copying them, so the tree must stay alive and unchanged while a
 * walk runs. When a tree is read back from disk, SortLikeDisk must come before ExpectedTreeLines,
 * since the expected lines follow the order of the children.
 */
#include "support/TreeGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "platform/HostPath.h"
#include "support/TempDir.h"

namespace folvex::test {

Node Node::Folder(std::string name, std::vector<Node> children) {
    Node node;
    node.name = std::move(name);
    node.folder = true;
    node.children = std::move(children);
    return node;
}

Node Node::File(std::string name) {
    Node node;
    node.name = std::move(name);
    return node;
}

Node WorkedExampleTree() {
    return Node::Folder(
        "Demo",
        {Node::Folder("Docs", {Node::File("a.txt")}),
         Node::Folder("Src", {Node::Folder("lib", {Node::File("x.h")}), Node::File("main.c")}),
         Node::File("readme.txt")});
}

namespace {

// A finder over one node's children. m_current is the index of the entry the walk stands on;
// SeekTo moves it freely, and the indexed getters leave it alone.
class FakeFileFind final : public CFileFind {
  public:
    FakeFileFind(std::string folderPath, const Node& folder)
        : m_folderPath(std::move(folderPath)), m_folder(folder) {}

    bool FindNextFile() override {
        // The index starts at the largest size_t value, so the first step wraps it to 0. The
        // result says whether another entry follows, not whether this one exists: three children
        // give true, true, false.
        ++m_current;
        return m_current + 1 < m_folder.children.size();
    }
    bool IsDots() const override { return false; }
    bool IsDirectory() const override { return Current().folder; }
    std::string_view GetFileName() const override { return Current().name; }
    std::size_t GetCount() const override { return m_folder.children.size(); }
    std::string_view GetFileNameAt(std::size_t i) const override {
        return m_folder.children[i].name;
    }
    bool IsDirectoryAt(std::size_t i) const override { return m_folder.children[i].folder; }
    std::string GetFilePath() const override {
        std::string path = m_folderPath;
        // A root such as "/" already ends in the separator and must not get a second one.
        if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
        return path + Current().name;
    }
    void SeekTo(std::size_t i) override { m_current = i; }
    const Node& Current() const { return m_folder.children[m_current]; }

  private:
    std::string m_folderPath;
    const Node& m_folder;
    std::size_t m_current = static_cast<std::size_t>(-1);
};

std::unique_ptr<CFileFind> Enumerate(FolderSource& source, std::string path, const Node& folder) {
    // No finder at all means that the enumeration could not start; an error number goes to the
    // source's NotRead instead. With both set, unreadable wins.
    if (folder.unreadable) return nullptr;
    if (folder.error != 0) return source.NotRead(folder.error, path);
    return std::make_unique<FakeFileFind>(std::move(path), folder);
}

}  // namespace

FakeFolderSource::FakeFolderSource(std::string rootPath, const Node& root)
    : m_rootPath(std::move(rootPath)), m_root(root) {}

std::unique_ptr<CFileFind> FakeFolderSource::FindFile(const std::string& folder) {
    if (folder != m_rootPath) return nullptr;
    return Enumerate(*this, folder, m_root);
}

std::unique_ptr<CFileFind> FakeFolderSource::FindFileBelow(const CFileFind& parent) {
    // The cast is unchecked: parent must be a finder of this class, standing on an entry, because
    // that entry's path and node become the new folder.
    const auto& fake = static_cast<const FakeFileFind&>(parent);
    return Enumerate(*this, fake.GetFilePath(), fake.Current());
}

namespace {

// Fills folder from one shared random stream, so the order and number of the draws decide the
// tree: an added draw changes what follows for the same seed. The standard leaves the
// distributions' algorithms open, so a seed may give another tree with another standard library.
void Generate(Node& folder, int depth, std::mt19937& rng, const TreeShape& shape) {
    std::uniform_int_distribution<int> count(0, shape.maxEntries);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<std::size_t> ext(0, shape.extensions.size() - 1);
    const int n = count(rng);
    std::set<std::string> used;
    for (int i = 0; i < n; ++i) {
        // With maxDepth 5 the calls run at depths 0 to 4, and at depth 4 only files are made. The
        // share is not drawn there, because the depth test comes first.
        const bool isFolder = depth + 1 < shape.maxDepth && share(rng) < shape.folderShare;
        std::string name(1, isFolder ? 'd' : 'f');
        name += std::to_string(rng() % 1000);
        if (!isFolder && !shape.extensions.empty()) {
            const std::string& e = shape.extensions[ext(rng)];
            if (!e.empty()) {
                name += '.';
                name += e;
            }
        }
        // A repeated name is dropped without a new try, so a folder may end up with fewer than n
        // entries. The leading d or f keeps folder and file names apart.
        if (!used.insert(name).second) continue;
        Node child = isFolder ? Node::Folder(name) : Node::File(name);
        if (isFolder) Generate(child, depth + 1, rng, shape);
        folder.children.push_back(std::move(child));
    }
}

// The renderer shares no code with the product: its own extension cut, its
// own case folding, its own name text and its own order, so a fault in the
// product's versions shows as a difference instead of passing both sides.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string LowerCopy(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

// Generated names are ASCII; the list text of an ASCII name is the name with
// control bytes as '?'.
std::string AsciiListText(std::string_view name) {
    std::string text;
    for (const char c : name) {
        // EXPECT_LT marks the test as failed but lets the rendering go on.
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "the renderer takes ASCII names only";
        text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    return text;
}

// Depth counts from 0 for the root's own entries. The whole recursion shares open: a level writes
// its own flag just before it goes down into a folder.
struct Renderer {
    int mode;
    const std::vector<std::string>& extensions;
    int levelMode;
    int levels;
    std::string out;
    std::vector<bool> open;  // open[d]: the ancestor at depth d has a later listed sibling

    // Folders are listed in every mode. Files are all listed in mode 0, never in mode 1, and
    // otherwise by extension.
    bool Listed(const Node& n) const {
        if (n.folder || mode == 0) return true;
        if (mode == 1) return false;
        // A name without a dot is compared whole: a file named txt matches the extension txt,
        // while f12 does not match an empty one.
        const std::size_t dot = n.name.find_last_of('.');
        const std::string ext =
            LowerCopy(dot == std::string::npos ? n.name : n.name.substr(dot + 1));
        for (const std::string& e : extensions) {
            if (LowerCopy(e) == ext) return true;
        }
        return false;
    }

    void Render(const Node& folder, int depth) {
        // With levelMode 1, levels 1 gives the root's entries alone, and levels 0 gives nothing.
        if (levelMode == 1 && depth >= levels) return;
        if (folder.unreadable) return;
        // Filtering comes first because the glyph of an entry depends on whether a listed sibling
        // follows; a file left out at the end must not count.
        std::vector<const Node*> listed;
        for (const Node& child : folder.children) {
            if (Listed(child)) listed.push_back(&child);
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const Node& n = *listed[i];
            const bool last = i + 1 == listed.size();
            // One column for each ancestor below the root. In the worked example x.h has two, and
            // both take the first form, since readme.txt follows Src and main.c follows lib.
            for (int d = 0; d < depth; ++d)
                out += open[static_cast<std::size_t>(d)] ? "\xA9\xA6\t" : "  \t";
            out += last ? "\xA9\xB8" : "\xA9\xC0";
            out += n.folder ? "<" + AsciiListText(n.name) + ">" : AsciiListText(n.name);
            out += "\r\n";
            if (n.folder && depth + 1 < kDepthBound) {
                // The resize also drops flags that an earlier, deeper subtree left behind.
                open.resize(static_cast<std::size_t>(depth) + 1);
                open[static_cast<std::size_t>(depth)] = !last;
                Render(n, depth + 1);
            }
        }
    }

    // Folders at this depth are listed but not entered.
    static constexpr int kDepthBound = 4096;
};

}  // namespace

Node GenerateTree(std::uint32_t seed, const TreeShape& shape) {
    std::mt19937 rng(seed);
    Node root = Node::Folder("root");
    Generate(root, 0, rng, shape);
    return root;
}

bool DiskOrderLess(const std::string& a, const std::string& b) {
    std::string upperA = a;
    std::string upperB = b;
    for (auto* text : {&upperA, &upperB}) {
        // Folding to capitals, not small letters, matters for the signs between the two ranges: ab
        // sorts before a_ because B (0x42) is below _ (0x5F), while b (0x62) is above it.
        for (char& c : *text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
    }
    const auto byteLess = [](char x, char y) {
        // Plain char may be signed; without the casts bytes from 0x80 up would then sort before
        // ASCII.
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    };
    if (upperA != upperB) {
        return std::lexicographical_compare(upperA.begin(), upperA.end(), upperB.begin(),
                                            upperB.end(), byteLess);
    }
    // Names that differ in case alone still need a fixed order: A.txt comes before a.txt.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byteLess);
}

void SortLikeDisk(Node& root) {
    std::sort(root.children.begin(), root.children.end(),
              [](const Node& a, const Node& b) { return DiskOrderLess(a.name, b.name); });
    for (Node& child : root.children) SortLikeDisk(child);
}

// Takes over names and nesting; files are written empty, and the unreadable and error marks have
// no effect on disk.
void WriteTree(const Node& root, const std::string& folder) {
    for (const Node& child : root.children) {
        const std::string path = folder + kPathSeparator + child.name;
        if (child.folder) {
            MakeFolder(path);
            WriteTree(child, path);
        } else {
            WriteFile(path, "");
        }
    }
}

std::string ExpectedTreeLines(const Node& root, int mode,
                              const std::vector<std::string>& extensions, int levelMode,
                              int levels) {
    Renderer renderer{mode, extensions, levelMode, levels, {}, {}};
    renderer.Render(root, 0);
    return renderer.out;
}

}  // namespace folvex::test
