#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogStore.h"
#include "sheet/CatalogFileKind.h"

namespace folvex {

// A drive's tree with the sizes summed up: each folder holds the bytes of
// every file below it, and its kind is the kind that holds most of them.
class CatalogSizeTree {
  public:
    struct Node {
        std::int64_t entry = 0;
        std::string name;
        bool folder = false;
        std::uint64_t size = 0;
        CatalogFileKind kind = CatalogFileKind::other;
        std::size_t parent = 0;             // the root is its own parent
        std::vector<std::size_t> children;  // largest first
    };

    // From a drive's folder and every entry below it (CatalogStore::Subtree
    // of the drive's root entry), in any order.
    static CatalogSizeTree FromEntries(const EntryRecord& root, std::vector<EntryRecord> entries);

    std::size_t Root() const { return 0; }
    const Node& At(std::size_t node) const { return m_nodes[node]; }
    std::size_t Count() const { return m_nodes.size(); }
    // Whether any file's size was stored (an imported snapshot may have
    // none): without one there is nothing to draw.
    bool HasSizes() const { return m_sized; }
    // The names from the root down to `node`, the root's own not among them.
    std::vector<std::string> NamesTo(std::size_t node) const;

  private:
    std::vector<Node> m_nodes;
    bool m_sized = false;
};

// A rectangle of a map, in the units of the bounds it was laid out in.
struct MapRect {
    double x = 0, y = 0, w = 0, h = 0;
    std::size_t node = 0;
    int depth = 1;  // 1: a child of the folder shown, 2: one of its children
};

// The squarified layout: `sizes` (largest first, as a folder's children
// are held) as rectangles that fill the bounds, each area in proportion to
// its size, rows laid along the shorter side and closed when another item
// would make their worst aspect ratio worse. Sizes of 0 get no rectangle;
// the result's `node` is the index into `sizes`.
std::vector<MapRect> SquarifiedLayout(const std::vector<double>& sizes, double x, double y,
                                      double w, double h);

struct MapLayoutOptions {
    int levels = 2;      // the folder's children, and theirs inside each
    double header = 14;  // the band of a folder's name above its children
    double inset = 2;    // the gap inside a folder's border
    double minSide = 3;  // a rectangle narrower than this is not drawn
};

// The map of `folder`: its children, and the children of each child folder
// that has room for them, as rectangles within (0, 0, w, h); outer first.
std::vector<MapRect> LayoutMap(const CatalogSizeTree& tree, std::size_t folder, double w, double h,
                               const MapLayoutOptions& options = {});

// The folder a click at (x, y) goes down into: the child folder of the
// folder shown whose rectangle holds the point; nothing for a file or a
// point outside.
std::optional<std::size_t> FolderAt(const CatalogSizeTree& tree, const std::vector<MapRect>& rects,
                                    double x, double y);

// A self-contained HTML page with the map of the tree: the layout of every
// folder worth a rectangle of its own computed here, the page only draws
// and swaps them (a click goes down, the path above goes back up); light
// or dark as the system prefers.
std::string MapPage(const CatalogSizeTree& tree, const std::string& title);

}  // namespace folvex
