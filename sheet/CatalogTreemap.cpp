/*
 * Turns the entries of a catalog into a tree of summed sizes and draws that tree as nested
 * rectangles. FromEntries builds the nodes, adds sizes up to the root and sorts children largest
 * first, which is the order SquarifiedLayout needs. LayoutMap applies that layout folder by folder
 * down to a given depth, and FolderAt finds the folder under a point in its result. MapPage lays
 * out the root and the larger folders in advance and writes them, with a script that switches
 * between them, as one HTML page. Nodes are referred to by their index throughout, and the root is
 * 0.
 */
#include "sheet/CatalogTreemap.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>

#include "listing/SnapshotFormat.h"

namespace folvex {

// Works in three passes: make a node for each entry, link children to parents, then sum upwards.
// Entries may come in any order, as a parent is looked up only once all have their index. Files
// without a known size count as 0.
CatalogSizeTree CatalogSizeTree::FromEntries(const EntryRecord& root,
                                             std::vector<EntryRecord> entries) {
    CatalogSizeTree tree;
    std::unordered_map<std::int64_t, std::size_t> index;
    index.reserve(entries.size() + 1);
    Node top;
    top.entry = root.id;
    top.name = root.name;
    top.folder = true;
    tree.m_nodes.push_back(std::move(top));
    index.emplace(root.id, 0);
    for (const EntryRecord& entry : entries) {
        Node node;
        node.entry = entry.id;
        node.name = entry.name;
        node.folder = entry.folder;
        if (!entry.folder && entry.size) {
            node.size = *entry.size;
            tree.m_sized = true;
        }
        node.kind = entry.folder ? CatalogFileKind::folder : KindOfFileName(entry.name);
        index.emplace(entry.id, tree.m_nodes.size());
        tree.m_nodes.push_back(std::move(node));
    }
    // Parents are known once every entry has its index.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto parent = index.find(entries[i].parent);
        // The root took index 0, so entry i is node i + 1.
        const std::size_t at = i + 1;
        // An entry whose parent is not among the entries is hung under the root, so its size still
        // counts in the total.
        const std::size_t up = parent == index.end() ? 0 : parent->second;
        tree.m_nodes[at].parent = up;
        tree.m_nodes[up].children.push_back(at);
    }
    entries.clear();
    // Sums from the leaves up: a folder after all that is below it, in an
    // order of the walk down reversed.
    std::vector<std::size_t> order;
    // The list grows while it is walked, which puts each folder before its children. Read
    // backwards, it reaches a folder only when all its children have added their sizes.
    order.reserve(tree.m_nodes.size());
    order.push_back(0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (const std::size_t child : tree.m_nodes[order[i]].children) order.push_back(child);
    }
    std::vector<std::array<std::uint64_t, kCatalogFileKinds>> kinds(tree.m_nodes.size());
    for (auto at = order.rbegin(); at != order.rend(); ++at) {
        Node& node = tree.m_nodes[*at];
        if (!node.folder) kinds[*at][static_cast<std::size_t>(node.kind)] += node.size;
        if (node.folder && !kinds[*at].empty()) {
            // A folder takes the kind that holds the most bytes below it, not the most files: one
            // video of 700 MB outweighs a thousand pictures of 100 KB. On a tie the kind earlier
            // in the enum wins. A folder with no bytes below it stays of kind folder.
            const auto most = std::max_element(kinds[*at].begin(), kinds[*at].end());
            if (*most > 0) node.kind = static_cast<CatalogFileKind>(most - kinds[*at].begin());
        }
        // The children's sums are final by now, so they can be sorted by size; equal sizes go by
        // name, which keeps the order the same from run to run.
        std::sort(node.children.begin(), node.children.end(),
                  [&tree](std::size_t a, std::size_t b) {
                      const Node& left = tree.m_nodes[a];
                      const Node& right = tree.m_nodes[b];
                      if (left.size != right.size) return left.size > right.size;
                      return left.name < right.name;
                  });
        if (*at == 0) continue;
        Node& parent = tree.m_nodes[node.parent];
        parent.size += node.size;
        for (std::size_t kind = 0; kind < kinds[*at].size(); ++kind)
            kinds[node.parent][kind] += kinds[*at][kind];
    }
    return tree;
}

// Climbs from the node to the root and then turns the list round. The root's name is left out, so
// node 0 gives an empty list.
std::vector<std::string> CatalogSizeTree::NamesTo(std::size_t node) const {
    std::vector<std::string> names;
    while (node != 0) {
        names.push_back(m_nodes[node].name);
        node = m_nodes[node].parent;
    }
    std::reverse(names.begin(), names.end());
    return names;
}

namespace {

// The worst aspect ratio of a row of areas laid along a side of `side`.
double WorstRatio(double sum, double smallest, double largest, double side) {
    // Within a row only the largest and the smallest area can be the worst, so these two are
    // enough. For a single area of 6 along a side of 4 the terms are 16 * 6 / 36 = 2.67 and 36 /
    // (16 * 6) = 0.38, and the result is 2.67.
    const double sideSquared = side * side;
    const double sumSquared = sum * sum;
    return std::max(sideSquared * largest / sumSquared, sumSquared / (sideSquared * smallest));
}

}  // namespace

// Fills the given space with rectangles whose areas are in proportion to the sizes, keeping them
// near square. The sizes must come largest first, since the layout ends at the first one that is
// not positive. Each rectangle's node is only an index into the sizes; the caller turns it into a
// node of the tree. With no positive size or no space the result is empty.
std::vector<MapRect> SquarifiedLayout(const std::vector<double>& sizes, double x, double y,
                                      double w, double h) {
    std::vector<MapRect> rects;
    double total = 0;
    for (const double size : sizes) total += std::max(0.0, size);
    if (total <= 0 || w <= 0 || h <= 0) return rects;
    const double scale = w * h / total;
    std::size_t start = 0;
    while (start < sizes.size() && sizes[start] > 0) {
        const double side = std::min(w, h);
        // Grow the row while its worst ratio gets no worse.
        double sum = sizes[start] * scale;
        double smallest = sum, largest = sum;
        std::size_t end = start + 1;
        // For areas 6, 6, 4 in a space 6 wide and 4 high the side is 4. The first 6 alone has
        // ratio 2.67, both together 1.5, and adding the 4 would give 4, so the row closes with
        // two.
        while (end < sizes.size() && sizes[end] > 0) {
            const double area = sizes[end] * scale;
            const double next =
                WorstRatio(sum + area, std::min(smallest, area), std::max(largest, area), side);
            if (next > WorstRatio(sum, smallest, largest, side)) break;
            sum += area;
            smallest = std::min(smallest, area);
            largest = std::max(largest, area);
            ++end;
        }
        // The row as a column at the left of a wide space, a row at the top
        // of a tall one.
        const bool column = w >= h;
        // The row spans the whole shorter side, so its thickness is its area divided by that side:
        // 12 / 4 = 3 in the example, and each 6 becomes 3 wide and 2 high.
        const double thickness = sum / (column ? h : w);
        double along = column ? y : x;
        for (std::size_t i = start; i < end; ++i) {
            const double length = sizes[i] * scale / thickness;
            MapRect rect;
            rect.node = i;
            if (column) {
                rect.x = x;
                rect.y = along;
                rect.w = thickness;
                rect.h = length;
            } else {
                rect.x = along;
                rect.y = y;
                rect.w = length;
                rect.h = thickness;
            }
            along += length;
            rects.push_back(rect);
        }
        // The next row gets what is left, here 3 wide and 4 high, so it is laid along the top
        // instead.
        if (column) {
            x += thickness;
            w -= thickness;
        } else {
            y += thickness;
            h -= thickness;
        }
        start = end;
    }
    return rects;
}

namespace {

void LayoutInto(const CatalogSizeTree& tree, std::size_t folder, double x, double y, double w,
                double h, int depth, const MapLayoutOptions& options, std::vector<MapRect>& out) {
    const CatalogSizeTree::Node& node = tree.At(folder);
    std::vector<double> sizes;
    sizes.reserve(node.children.size());
    for (const std::size_t child : node.children)
        sizes.push_back(static_cast<double>(tree.At(child).size));
    std::vector<MapRect> rects = SquarifiedLayout(sizes, x, y, w, h);
    // This folder's rectangles are all added before any of a subfolder's. An outer rectangle thus
    // comes before those inside it, and a page that draws in list order puts the inner ones on
    // top.
    const std::size_t first = out.size();
    for (MapRect& rect : rects) {
        // Too small a rectangle is left out and its place stays blank; the others are not
        // enlarged.
        if (rect.w < options.minSide || rect.h < options.minSide) continue;
        rect.node = node.children[rect.node];
        rect.depth = depth;
        out.push_back(rect);
    }
    if (depth >= options.levels) return;
    const std::size_t last = out.size();
    for (std::size_t i = first; i < last; ++i) {
        // Copied, not referenced: the recursive call appends to the same vector and may move its
        // elements.
        const MapRect rect = out[i];
        const CatalogSizeTree::Node& child = tree.At(rect.node);
        const double innerW = rect.w - 2 * options.inset;
        // The header takes the place of the inset at the top, so height loses one header and one
        // inset. With a header of 14 and an inset of 2, a rectangle of 100 by 60 leaves 96 by 44.
        const double innerH = rect.h - options.header - options.inset;
        if (!child.folder || child.children.empty() || innerW < 4 * options.minSide ||
            innerH < 4 * options.minSide)
            continue;
        LayoutInto(tree, rect.node, rect.x + options.inset, rect.y + options.header, innerW, innerH,
                   depth + 1, options, out);
    }
}

// The text ends up inside a script element, hence the html flavour. MapPage adds no quotes around
// the result.
std::string Json(const std::string& text) {
    std::string out;
    AppendJsonString(out, text, JsonFlavor::html);
    return out;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Colour(CatalogFileKind kind) {
    // Room for the hash sign, six digits and the terminating zero: 0x3C9D5D becomes #3c9d5d.
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", KindColour(kind));
    return text;
}

}  // namespace

std::vector<MapRect> LayoutMap(const CatalogSizeTree& tree, std::size_t folder, double w, double h,
                               const MapLayoutOptions& options) {
    std::vector<MapRect> rects;
    if (folder < tree.Count()) LayoutInto(tree, folder, 0, 0, w, h, 1, options, rects);
    return rects;
}

// Looks only at the outermost level, so a point on a nested rectangle finds the direct child of
// the laid-out folder that contains it. A file, an empty folder or a blank place gives nothing.
std::optional<std::size_t> FolderAt(const CatalogSizeTree& tree, const std::vector<MapRect>& rects,
                                    double x, double y) {
    for (const MapRect& rect : rects) {
        if (rect.depth != 1) continue;
        // The right and lower edges are excluded, so a point on a shared edge belongs to one
        // rectangle only.
        if (x < rect.x || y < rect.y || x >= rect.x + rect.w || y >= rect.y + rect.h) continue;
        if (tree.At(rect.node).folder && !tree.At(rect.node).children.empty()) return rect.node;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string MapPage(const CatalogSizeTree& tree, const std::string& title) {
    // Every folder whose rectangle would be at least a thousandth of the
    // page gets its own layout, in a 1000 x 600 space the page scales.
    constexpr double kWidth = 1000, kHeight = 600;
    const std::uint64_t total = tree.At(tree.Root()).size;
    std::string maps = "{";
    std::vector<std::size_t> folders = {tree.Root()};
    std::vector<bool> named(tree.Count(), false);
    std::vector<std::size_t> namedOrder;
    // Collects each node once, in order of first use, so that the table holds just the nodes that
    // the maps draw.
    const auto name = [&](std::size_t node) {
        if (!named[node]) {
            named[node] = true;
            namedOrder.push_back(node);
        }
    };
    bool firstMap = true;
    // The list grows as larger folders are found. Folders still waiting when it reaches 5000 get
    // no map, and the page's script makes only those with a map clickable.
    for (std::size_t i = 0; i < folders.size() && folders.size() < 5000; ++i) {
        const std::size_t folder = folders[i];
        name(folder);
        const std::vector<MapRect> rects = LayoutMap(tree, folder, kWidth, kHeight);
        maps += (firstMap ? "" : ",") + std::string("\"") + std::to_string(folder) + "\":[";
        firstMap = false;
        bool firstRect = true;
        for (const MapRect& rect : rects) {
            name(rect.node);
            maps += (firstRect ? "" : ",") + std::string("[") + Number(rect.x) + "," +
                    Number(rect.y) + "," + Number(rect.w) + "," + Number(rect.h) + "," +
                    std::to_string(rect.node) + "," + std::to_string(rect.depth) + "]";
            firstRect = false;
            const CatalogSizeTree::Node& node = tree.At(rect.node);
            // Only direct children are queued; deeper folders get their turn when their parent is
            // laid out. This queues no folder twice and gives every ancestor of a mapped folder a
            // map too, which the path links rely on. With a total of 5,000,000 bytes, a folder
            // needs at least 5,000.
            if (rect.depth == 1 && node.folder && !node.children.empty() &&
                node.size * 1000 >= total)
                folders.push_back(rect.node);
        }
        maps += "]";
    }
    maps += "}";
    // Each node drawn: name, size, colour, parent.
    std::string table = "{";
    bool firstNode = true;
    // The order of the fields is fixed by the script, which reads the parent as field 3 and the
    // folder mark as field 4.
    for (const std::size_t at : namedOrder) {
        const CatalogSizeTree::Node& node = tree.At(at);
        table += (firstNode ? "" : ",") + std::string("\"") + std::to_string(at) + "\":[" +
                 Json(at == tree.Root() ? title : node.name) + "," + std::to_string(node.size) +
                 ",\"" + Colour(node.kind) + "\"," + std::to_string(node.parent) + "," +
                 (node.folder ? "1" : "0") + "]";
        firstNode = false;
    }
    table += "}";
    std::string legend;
    // Starts at 1 to leave out folder, whose colour appears only on folders with no bytes below
    // them.
    for (int kind = 1; kind < kCatalogFileKinds; ++kind) {
        const auto k = static_cast<CatalogFileKind>(kind);
        legend += "<span><i style=\"background:" + Colour(k) + "\"></i>" + KindText(k) + "</span>";
    }
    std::string escapedTitle;
    for (const char c : title) {
        if (c == '<')
            escapedTitle += "&lt;";
        else if (c == '&')
            escapedTitle += "&amp;";
        else if (c == '>')
            escapedTitle += "&gt;";
        else
            escapedTitle += c;
    }
    // The script divides x by 10 and y by 6 to get percentages, which fits the 1000 x 600 space of
    // the layouts and the aspect ratio in the style; these must change together. Names are set as
    // text content, so markup characters in them are shown as they are. The path is built by
    // following parents until node 0.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + escapedTitle +
           "</title>\n<meta name=\"color-scheme\" content=\"light dark\">\n<style>\n"
           "body{font:14px system-ui,sans-serif;margin:12px;background:Canvas;color:CanvasText}\n"
           "#path a{cursor:pointer;text-decoration:underline}\n"
           "#map{position:relative;width:100%;aspect-ratio:1000/600;border:1px solid GrayText}\n"
           "#map div{position:absolute;box-sizing:border-box;border:1px solid rgba(0,0,0,.45);"
           "overflow:hidden;font-size:11px;color:#fff;padding:0 2px;white-space:nowrap}\n"
           "#map div.f{cursor:pointer}\n"
           "#legend span{margin-right:12px}#legend i{display:inline-block;width:10px;height:10px;"
           "margin-right:4px}\n</style></head><body>\n<div id=\"path\"></div>\n<div "
           "id=\"map\"></div>\n"
           "<p id=\"legend\">" +
           legend +
           "</p>\n<script>\n"
           "const maps=" +
           maps + ";\nconst nodes=" + table +
           ";\n"
           "function size(n){const u=['B','KiB','MiB','GiB','TiB'];let i=0;"
           "while(n>=1024&&i<4){n/=1024;i++}return (i?n.toFixed(1):n)+' '+u[i]}\n"
           "function show(f){const map=document.getElementById('map');map.innerHTML='';"
           "for(const [x,y,w,h,n,d] of maps[f]){const e=document.createElement('div');"
           "const [name,bytes,colour,,folder]=nodes[n];"
           "e.style.left=x/10+'%';e.style.top=y/6+'%';e.style.width=w/10+'%';e.style.height=h/"
           "6+'%';"
           "e.style.background=colour;e.title=name+' \\u2013 '+size(bytes);"
           "if(d===1&&w>40&&h>12)e.textContent=name;"
           "if(d===1&&folder&&maps[n]){e.className='f';e.onclick=()=>show(n)}map.appendChild(e)}"
           "const path=document.getElementById('path');path.innerHTML='';let up=[];"
           "for(let n=f;;n=nodes[n][3]){up.unshift(n);if(n===0)break}"
           "up.forEach((n,i)=>{const a=document.createElement(i+1<up.length?'a':'b');"
           "a.textContent=nodes[n][0];if(i+1<up.length)a.onclick=()=>show(n);"
           "path.appendChild(a);path.appendChild(document.createTextNode(i+1<up.length?' \\u203a ':"
           "' \\u2013 '+size(nodes[n][1])))})}\n"
           "show(0);\n</script></body></html>\n";
}

}  // namespace folvex
