// Writes a sample snapshot for the browser tests: a small tree whose names
// include what a disk cannot hold ("/" in a name) next to hostile markup,
// quotes, line breaks and invalid UTF-8; or a wide generated tree of about
// N entries for timing the viewer.
//
//   snapshot_sample html|json OUTPUT [ENTRIES]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "res/SnapshotViewer.h"
#include "support/SnapshotWalk.h"
#include "writers/HtmlListWriter.h"
#include "writers/JsonListWriter.h"

namespace {

using folvex::test::Node;

Node SampleTree() {
    return Node::Folder(
        "Sample",
        {Node::Folder("Docs", {Node::File("a.txt"), Node::File("notes <b>bold</b>.md")}),
         Node::Folder(
             "Photos",
             {Node::Folder("2024", {Node::File("IMG_0001.JPG"), Node::File("IMG_0002.JPG")}),
              Node::Folder("2025", {Node::Folder("deep", {Node::File("needle.txt")})})}),
         Node::File("</script><script>window.__pwned=1</script>"),
         Node::File("<img src=x onerror=window.__pwned=2>"), Node::File("quote\"back\\slash"),
         Node::File("line\nbreak"), Node::File("bad\xFF"), Node::File("readme.txt")});
}

// Folders of 20 folders of 20 folders, each holding files, up to `entries`.
Node WideTree(long entries) {
    Node root = Node::Folder("Wide");
    long made = 0;
    for (int a = 0; made < entries; ++a) {
        Node& top = root.children.emplace_back(Node::Folder("top" + std::to_string(a)));
        ++made;
        for (int b = 0; b < 20 && made < entries; ++b) {
            Node& mid = top.children.emplace_back(Node::Folder("mid" + std::to_string(b)));
            ++made;
            for (int c = 0; c < 50 && made < entries; ++c, ++made) {
                mid.children.push_back(Node::File("file" + std::to_string(a) + "_" +
                                                  std::to_string(b) + "_" + std::to_string(c) +
                                                  ".txt"));
            }
        }
    }
    return root;
}

// Sizes from the name's length, times one day apart.
class SampleStatus final : public folvex::EntryStatusSource {
  public:
    folvex::EntryStatus RootStatus(const folvex::ListRoot&) override { return {4096, 0, true}; }
    folvex::EntryStatus Status(const folvex::ListEntry& entry) override {
        return {entry.name.size() * 700, 1700000000 + 86400 * (entry.depth + 1), true};
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: snapshot_sample html|json OUTPUT [ENTRIES]\n", stderr);
        return 2;
    }
    const std::string format = argv[1];
    std::ofstream out(argv[2], std::ios::binary);
    if (!out) return 1;
    const auto sink = [&out](std::string_view bytes) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    const Node root = argc > 3 ? WideTree(std::atol(argv[3])) : SampleTree();
    SampleStatus status;
    const folvex::EntryDetailOptions details{false, true, true, true, {}};
    if (format == "html") {
        folvex::HtmlListWriter writer(sink, details, &status, folvex::SnapshotViewerPage());
        folvex::test::ReportSnapshot(root, writer, 0);
    } else {
        folvex::JsonListWriter writer(sink, details, &status);
        folvex::test::ReportSnapshot(root, writer, 0);
    }
    out.close();
    return out ? 0 : 1;
}
