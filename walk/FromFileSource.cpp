/*
 * Builds folder trees in memory from lists of paths, one path per line, and serves them to a walk
 * through the CFileFind interface. Reading splits the input into lines, and AddLine threads each
 * path through a tree of nodes, creating what is new. When the input ends without an error, the
 * tree is sorted and kept in m_roots under its operand. FindFile then opens a root by that
 * operand, and FindFileBelow opens the folder a find currently stands on. Finds refer to nodes
 * that m_roots owns, so the source has to outlive them.
 */
#include "walk/FromFileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "platform/HostFile.h"
#include "platform/HostPath.h"
#include "platform/NameOrder.h"
#include "walk/TreeWalk.h"

namespace folvex {

// One entry of the tree, owned by its parent's children. firstSeen is the sequence number of the
// line that first mentioned the entry, and it keeps the input order available after sorting.
struct FromFileSource::Node {
    std::string name;
    bool isFolder = false;
    std::size_t firstSeen = 0;
    std::vector<std::unique_ptr<Node>> children;
    std::unordered_map<std::string, Node*> byName;  // while the file is read

    // Returns the entry of that name, adding it on first mention. A known entry keeps its
    // firstSeen: after "b/x", "a", "b/y" the entry b still has 1, a has 2 and y has 3. The
    // pointers in byName survive growth of children because the vector moves only the owning
    // pointers, not the nodes.
    Node* Child(const std::string& childName, std::size_t seen) {
        const auto known = byName.find(childName);
        if (known != byName.end()) return known->second;
        auto child = std::make_unique<Node>();
        child->name = childName;
        child->firstSeen = seen;
        Node* added = child.get();
        children.push_back(std::move(child));
        byName.emplace(childName, added);
        return added;
    }
};

namespace {

using Node = FromFileSource::Node;

// Puts every folder's entries in the enumeration's order, without going
// deeper on the stack than the tree is deep.
void SortTree(Node& root) {
    std::vector<Node*> folders{&root};
    while (!folders.empty()) {
        Node* folder = folders.back();
        folders.pop_back();
        // The lookup serves only Child, so its memory can go once the tree is complete.
        folder->byName.clear();
        std::sort(folder->children.begin(), folder->children.end(),
                  [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                      return NameOrderLess(a->name, b->name);
                  });
        for (const auto& child : folder->children) {
            if (!child->children.empty()) folders.push_back(child.get());
        }
    }
}

class FromFileFind final : public CFileFind {
  public:
    FromFileFind(std::string folderPath, const Node& folder)
        : m_folderPath(std::move(folderPath)), m_folder(folder) {}

    // Moves to the next entry and tells whether another one follows it, not whether this one
    // exists: three entries give true, true, false. An empty folder gives false at once and has no
    // current entry, so GetCount tells the two cases apart.
    bool FindNextFile() override {
        ++m_current;
        return m_current + 1 < m_folder.children.size();
    }
    bool IsDots() const override { return false; }
    bool IsDirectory() const override { return Current().isFolder; }
    std::string_view GetFileName() const override { return Current().name; }
    std::size_t GetCount() const override { return m_folder.children.size(); }
    std::string_view GetFileNameAt(std::size_t i) const override {
        return m_folder.children[i]->name;
    }
    bool IsDirectoryAt(std::size_t i) const override { return m_folder.children[i]->isFolder; }
    std::string GetFilePath() const override { return m_folderPath + "/" + Current().name; }
    // The index must be below GetCount; a following FindNextFile goes on to i + 1.
    void SeekTo(std::size_t i) override { m_current = i; }
    std::size_t ReadPositionAt(std::size_t i) const override {
        return m_folder.children[i]->firstSeen;
    }
    // Valid only after FindNextFile or SeekTo has put the find on an existing entry; there is no
    // bounds check.
    const Node& Current() const { return *m_folder.children[m_current]; }

  private:
    std::string m_folderPath;
    const Node& m_folder;
    // One before the first entry: the first increment wraps around to 0.
    std::size_t m_current = static_cast<std::size_t>(-1);
};

}  // namespace

FromFileSource::FromFileSource(bool links) : m_links(links) {}
FromFileSource::~FromFileSource() = default;

// Adds one path to the tree, or returns false with the reason in error. Blank lines are accepted
// and add nothing. For example "./a/../b/c/" leaves the parts b and c, both folders.
bool FromFileSource::AddLine(Node& root, std::string line, std::size_t lineNumber,
                             std::string& error) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return true;
    if (line.find('\0') != std::string::npos) {
        error = "line " + std::to_string(lineNumber) + " holds a NUL byte, which no path can";
        return false;
    }
    bool lastIsFolder = false;
    if (m_links) {
        const auto arrow = line.find(" -> ");
        if (arrow != std::string::npos) {
            // The slash after a link's target marks the link itself as a folder, so it has to be
            // read before the target is cut off.
            lastIsFolder = line.back() == '/';
            line.resize(arrow);
        }
    }
    // The cut can leave nothing when the line starts with the arrow, and back() needs a non-empty
    // string.
    if (!line.empty() && (line.back() == '/' || line.back() == kPathSeparator)) lastIsFolder = true;
    const char kSeparators[] = {'/', kPathSeparator, '\0'};
    // ".." is resolved before the path joins the tree: "b/../c" is "c".
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= line.size()) {
        // The host's separator also separates (a Windows path list).
        auto slash = line.find_first_of(kSeparators, at);
        if (slash == std::string::npos) slash = line.size();
        std::string part = line.substr(at, slash - at);
        at = slash + 1;
        // Leading, doubled and trailing separators give empty parts, so "/a//b/" and "a/b" lead to
        // the same entry.
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the top there is nothing to go up to, so a ".." there is dropped and no path
            // leaves the root.
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    if (parts.size() >= static_cast<std::size_t>(kMaxDepth)) {
        error = "line " + std::to_string(lineNumber) + " is deeper than " +
                std::to_string(kMaxDepth) + " levels";
        return false;
    }
    std::vector<Node*> path{&root};
    // Unlike lineNumber, this count skips blank lines and runs on across several inputs.
    const std::size_t seen = ++m_seen;
    for (const std::string& part : parts) {
        // Whatever has something below it is a folder, even if an earlier line listed it as a
        // plain name.
        path.back()->isFolder = true;
        path.push_back(path.back()->Child(part, seen));
    }
    if (lastIsFolder) path.back()->isFolder = true;
    return true;
}

bool FromFileSource::Read(const std::string& operand, std::FILE* in, std::string& error) {
    return Read(
        operand, [in](char* buffer, std::size_t size) { return std::fread(buffer, 1, size, in); },
        [in] { return std::ferror(in) != 0; }, error);
}

// Reads through callbacks so that stdio and streams share one line splitter. The tree stays local
// until the end, so a failed read leaves m_roots as it was.
bool FromFileSource::Read(const std::string& operand,
                          const std::function<std::size_t(char*, std::size_t)>& readSome,
                          const std::function<bool()>& failed, std::string& error) {
    auto root = std::make_unique<Node>();
    root->isFolder = true;
    std::string line;
    std::size_t lineNumber = 0;
    char buffer[65536];
    bool pending = false;
    for (;;) {
        const std::size_t got = readSome(buffer, sizeof buffer);
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                pending = true;
                continue;
            }
            if (!AddLine(*root, std::move(line), ++lineNumber, error)) return false;
            // The string was moved from, so it is cleared to a known state before the next line is
            // collected.
            line.clear();
            pending = false;
        }
        if (got == 0) break;
    }
    // Zero bytes can mean the end or an error. Asking before the pending line is added keeps a
    // name cut short by an error out of the tree.
    if (failed()) {
        error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    // The last line may lack its newline.
    if (pending && !AddLine(*root, std::move(line), ++lineNumber, error)) return false;
    SortTree(*root);
    m_roots.emplace_back(operand, std::move(root));
    return true;
}

bool FromFileSource::Read(const std::string& operand, std::string& error) {
    if (operand == "-" || operand == ".") return Read(operand, stdin, error);
    // Through the host's one conversion of paths: a narrow name would be
    // read in the ANSI code page on Windows.
    std::ifstream in(hostfile::FsPath(operand), std::ios::binary);
    if (!in) {
        error = std::strerror(errno != 0 ? errno : ENOENT);
        return false;
    }
    return Read(
        operand,
        [&in](char* buffer, std::size_t size) {
            in.read(buffer, static_cast<std::streamsize>(size));
            // The final block is usually short and sets the fail bit as well, so the byte count is
            // what matters, and only bad() below counts as an error.
            return static_cast<std::size_t>(in.gcount());
        },
        [&in] { return in.bad(); }, error);
}

std::unique_ptr<CFileFind> FromFileSource::FindFile(const std::string& folder) {
    // The operand must match exactly as it was given to Read; if it was read twice, the first tree
    // is found.
    for (const auto& [operand, root] : m_roots) {
        if (operand == folder) return std::make_unique<FromFileFind>(operand, *root);
    }
    return nullptr;
}

std::unique_ptr<CFileFind> FromFileSource::FindFileBelow(const CFileFind& parent) {
    // The cast is unchecked: parent must be a find made by this class and standing on an entry.
    const auto& find = static_cast<const FromFileFind&>(parent);
    return std::make_unique<FromFileFind>(find.GetFilePath(), find.Current());
}

}  // namespace folvex
