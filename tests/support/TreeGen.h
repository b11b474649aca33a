#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileFind.h"

namespace folvex::test {

// An entry of a tree held in memory; children in enumeration order.
struct Node {
    std::string name;
    bool folder = false;
    std::vector<Node> children;
    bool unreadable = false;  // the folder's enumeration cannot start
    // The errno value with which opening or reading the folder fails, as
    // the disk source reports it (FolderSource::NotRead); 0: it reads.
    int error = 0;

    static Node Folder(std::string name, std::vector<Node> children = {});
    static Node File(std::string name);
};

// The folder Demo of the list format's worked example, in the enumeration
// order Docs, Src, readme.txt (which the disk's name order would not give).
Node WorkedExampleTree();

// Enumerates a Node tree in its children's order: the walk sees exactly the
// order the test chose. FindFile accepts only `rootPath`.
class FakeFolderSource : public FolderSource {
  public:
    FakeFolderSource(std::string rootPath, const Node& root);
    std::unique_ptr<CFileFind> FindFile(const std::string& folder) override;
    std::unique_ptr<CFileFind> FindFileBelow(const CFileFind& parent) override;

  private:
    std::string m_rootPath;
    const Node& m_root;
};

struct TreeShape {
    int maxDepth = 5;
    int maxEntries = 6;        // per folder
    double folderShare = 0.3;  // of the entries
    std::vector<std::string> extensions = {"txt", "h", "c", "TXT", ""};
};

// A seeded random tree. Names are unique within a folder; file names use the
// shape's extensions ("" gives a name without a dot).
Node GenerateTree(std::uint32_t seed, const TreeShape& shape = {});

// The order the disk enumeration delivers names in, written apart from the
// product's: ASCII letters without case, ties byte by byte.
bool DiskOrderLess(const std::string& a, const std::string& b);

// Sorts every folder's children into that order, so a tree written to disk
// reads back in the same order.
void SortLikeDisk(Node& root);

// Creates the tree's children inside `folder`.
void WriteTree(const Node& root, const std::string& folder);

// The tree lines that the glyph rules give for `root`, each with its CR LF,
// worked out from which entries are listed (extensions compared without
// case), independently of the walk and of the product's helpers.
std::string ExpectedTreeLines(const Node& root, int mode,
                              const std::vector<std::string>& extensions, int levelMode,
                              int levels);

}  // namespace folvex::test
