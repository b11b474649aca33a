#include "walk/TreeWalk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/FileFind.h"
#include "platform/HostPath.h"
#include "platform/Parallel.h"
#include "rules/Rule.h"
#include "walk/GitIgnore.h"
#include "walk/NameGlob.h"

namespace folvex {

namespace {

// Whether the walk goes below a folder whose line is at `depth`.
bool MayEnterBelow(std::optional<int> levels, int depth) {
    return depth + 1 < kMaxDepth && !(levels && depth + 1 >= *levels);
}

// Which files a rule admits, in the form the walk asks it for every file.
class FileAdmission {
  public:
    explicit FileAdmission(const ListRule& rule) {
        if (std::holds_alternative<AllEntriesRule>(rule)) {
            m_all = true;
        } else if (const auto* byExtension = std::get_if<ExtensionRule>(&rule)) {
            m_extensions = &byExtension->extensions;
        } else if (const auto* byGlob = std::get_if<GlobRule>(&rule)) {
            m_globs.emplace(byGlob->globs, byGlob->ignoreCase);
        }
    }

    bool Admits(std::string_view fileName) const {
        if (m_all) return true;
        if (m_extensions != nullptr) {
            return AdmittedByExtensions(fileName, m_extensions->data(),
                                        static_cast<int>(m_extensions->size()));
        }
        return m_globs && m_globs->Matches(fileName);
    }

    // --matchdirs: whether -P's globs match this folder's name.
    bool MatchesFolder(std::string_view folderName) const {
        return m_globs && m_globs->Matches(folderName);
    }

  private:
    bool m_all = false;
    const std::vector<std::string>* m_extensions = nullptr;
    std::optional<GlobList> m_globs;
};

// glibc's strverscmp, which tree's version order uses, for every host:
// digit runs compare by value, runs with leading zeros as fractions.
int VersionCompare(const char* left, const char* right) {
    enum : int { normal = 0, integral = 3, fractional = 6, zeros = 9, cmp = 2, len = 3 };
    static constexpr int kNextState[] = {normal, integral,   zeros,      normal, integral, integral,
                                         normal, fractional, fractional, normal, fractional, zeros};
    static constexpr int kResult[] = {cmp, cmp, cmp, cmp, len, cmp, cmp, cmp, cmp,
                                      cmp, -1,  -1,  +1,  len, len, +1,  len, len,
                                      cmp, cmp, cmp, cmp, cmp, cmp, cmp, cmp, cmp,
                                      cmp, +1,  +1,  -1,  cmp, cmp, -1,  cmp, cmp};
    const auto* p1 = reinterpret_cast<const unsigned char*>(left);
    const auto* p2 = reinterpret_cast<const unsigned char*>(right);
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    const auto kind = [&digit](unsigned char c) { return (c == '0' ? 1 : 0) + (digit(c) ? 1 : 0); };
    unsigned char c1 = *p1++;
    unsigned char c2 = *p2++;
    int state = normal + kind(c1);
    int diff = 0;
    while ((diff = c1 - c2) == 0) {
        if (c1 == '\0') return 0;
        state = kNextState[state];
        c1 = *p1++;
        c2 = *p2++;
        state += kind(c1);
    }
    state = kResult[state * 3 + kind(c2)];
    if (state == cmp) return diff;
    if (state != len) return state;
    while (digit(*p1++)) {
        if (!digit(*p2++)) return 1;
    }
    return digit(*p2) ? -1 : diff;
}

// One listed entry of a folder, with what its order needs: its name is at
// `name` in the names of the folder's keys, one after another with a NUL
// after each, so that a folder of a million entries holds no million
// strings.
struct OrderKey {
    std::uint32_t index;
    std::uint32_t name;
    std::uint64_t size;
    std::int64_t time;
};

// A folder's size as the order by size takes it, when it is not the
// folder's own: by the index of its entry.
using FolderSize = std::function<std::uint64_t(std::size_t index)>;

// The listed entries' indexes in the order the options ask for.
void OrderEntries(const CFileFind& find, const WalkOptions& walk, std::vector<std::size_t>& order,
                  const FolderSize& folderSize = {}) {
    const EntryOrder by = walk.order;
    if (by != EntryOrder::window) {
        std::vector<OrderKey> keys;
        keys.reserve(order.size());
        std::string names;
        const bool statuses = by == EntryOrder::size || by == EntryOrder::mtime || by == EntryOrder::ctime;
        const bool change = by == EntryOrder::ctime;
        for (const std::size_t i : order) {
            OrderKey key{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(names.size()), 0, 0};
            names += find.GetFileNameAt(i);
            names += '\0';
            FileStatus status;
            if (statuses) find.GetStatusAt(i, status);
            if (folderSize && find.IsDirectoryAt(i)) status.size = folderSize(i);
            key.size = status.size;
            key.time = change ? status.ctime : status.mtime;
            keys.push_back(key);
        }
        const char* const text = names.c_str();
        const auto byName = [text](const OrderKey& a, const OrderKey& b) {
            return std::strcoll(text + a.name, text + b.name) < 0;
        };
        switch (by) {
            case EntryOrder::name:
                std::stable_sort(keys.begin(), keys.end(), byName);
                break;
            case EntryOrder::version:
                std::stable_sort(keys.begin(), keys.end(), [text](const OrderKey& a, const OrderKey& b) {
                    return VersionCompare(text + a.name, text + b.name) < 0;
                });
                break;
            case EntryOrder::size:
                std::stable_sort(keys.begin(), keys.end(), [&byName](const OrderKey& a, const OrderKey& b) {
                    if (a.size != b.size) return a.size > b.size;
                    return byName(a, b);
                });
                break;
            case EntryOrder::mtime:
            case EntryOrder::ctime:
                std::stable_sort(keys.begin(), keys.end(), [&byName](const OrderKey& a, const OrderKey& b) {
                    if (a.time != b.time) return a.time < b.time;
                    return byName(a, b);
                });
                break;
            case EntryOrder::none:
                std::stable_sort(keys.begin(), keys.end(), [&find](const OrderKey& a, const OrderKey& b) {
                    return find.ReadPositionAt(a.index) < find.ReadPositionAt(b.index);
                });
                break;
            case EntryOrder::window:
                break;
        }
        for (std::size_t k = 0; k < keys.size(); ++k) order[k] = keys[k].index;
    }
    if (walk.reverse && by != EntryOrder::none) std::reverse(order.begin(), order.end());
    if (walk.groups != EntryGroups::mixed) {
        const bool foldersFirst = walk.groups == EntryGroups::foldersFirst;
        std::stable_partition(order.begin(), order.end(), [&find, foldersFirst](std::size_t i) {
            return find.IsDirectoryAt(i) == foldersFirst;
        });
    }
}

bool HoldsIgnoreFile(const CFileFind& find) {
    for (std::size_t i = 0; i < find.GetCount(); ++i) {
        if (find.GetFileNameAt(i) == ".gitignore" && !find.IsDirectoryAt(i)) return true;
    }
    return false;
}

// Lines of folders down to this depth carry their prefix groups, at most
// 96 bytes of them.
constexpr int kPrefixedDepth = 32;

// What a test set for SetLinesInChunksFrom (0: none).
std::atomic<std::size_t> g_linesInChunksFrom{0};

std::size_t LinesInChunksFrom() {
    const std::size_t set = g_linesInChunksFrom.load();
    return set != 0 ? set : kLinesInChunksFrom;
}
}  // namespace

// What a folder's lines made ahead keep for the folders below it: its name
// and the trail of the folder it lies in (null for the listed folder), which
// outlives it as that folder's lines outlive its own; whether it lies in a
// folder whose name -P matches, itself included (--matchdirs: every file
// there is listed); with --gitignore, the ignore rules in force there and
// the ignore file it holds that was not read, told when the walk reaches
// the folder, as the walk that reads each ignore file itself tells it.
// Only the name, not the path: a deep path's folders would hold paths that
// grow with their depth.
struct FolderTrail {
    const FolderTrail* above = nullptr;
    std::string name;
    bool admitAll = false;
    GitIgnoreRules ignore;
    std::vector<std::pair<std::string, std::string>> skipped;

    // The path from the listed folder down to this folder, each name
    // followed by `separator`.
    std::string Path(char separator) const {
        std::vector<std::string_view> names;
        for (const FolderTrail* at = this; at->above != nullptr; at = at->above)
            names.push_back(at->name);
        std::string path;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            path += *it;
            path += separator;
        }
        return path;
    }
};

namespace {

// Makes a folder's lines: which entries are listed, in which order, and how
// each line reads. Holds copies of what it asks, so that the read-ahead's
// threads may call it while the walk runs.
class LineMaker {
  public:
    // `git`: the rules of --gitignore above the listed folder `path`.
    LineMaker(const FileAdmission& files, const AheadLines& lines, const WalkContext& context,
              bool sorted, const GitIgnoreStack* git, const std::string& path)
        : m_files(files),
          m_lines(&lines),
          m_hiddenName(context.hiddenName),
          m_ignore(context.ignore),
          m_walk(context.walk),
          m_sorted(sorted),
          m_git(git != nullptr),
          m_opening(lines.LineOpening()),
          m_path(path),
          m_statuses(lines.Statuses()) {
        if (git != nullptr) {
            m_gitAbove = git->Current();
            m_rootPrefix = git->RootPrefix();
        }
        std::string group;
        lines.AppendPrefixGroup(group, false);
        m_grouped = !group.empty();
    }

    // `trail` is the folder's own (null when its lines keep none);
    // `entryPath` holds, with --gitignore, the folder's path from the
    // repository's top, and the entry's after it.
    bool Listed(std::string_view name, bool isFolder, const FolderTrail* trail,
                std::string& entryPath, std::size_t folderPath) const {
        if (name == "." || name == "..") return false;
        if (!isFolder && name == m_hiddenName) return false;
        if (m_ignore != nullptr && m_ignore->Matches(name)) return false;
        if (m_git) {
            entryPath.resize(folderPath);
            entryPath += name;
            if (trail->ignore.Ignored(entryPath, name, isFolder)) return false;
        }
        return isFolder || (trail != nullptr && trail->admitAll) || m_files.Admits(name);
    }

    // The same for a folder whose lines keep no trail: neither git's rules
    // nor -P's matched folders shape them.
    bool Listed(std::string_view name, bool isFolder) const {
        std::string unused;
        return Listed(name, isFolder, nullptr, unused, 0);
    }

    // `parent` is the lines of the folder `find` lies in, at its entry
    // `index`, named `name`; null and "" for the listed folder.
    std::unique_ptr<const FolderPiece> Make(const CFileFind& find, const FolderPiece* parent,
                                            std::size_t index, std::string_view name) const {
        auto whole = std::make_unique<FolderPiece>();
        std::string entryPath;
        if (m_git || m_walk.matchDirs) whole->trail = TrailOf(find, parent, name, entryPath);
        const std::size_t folderPath = entryPath.size();
        whole->parent = parent;
        if (parent != nullptr) {
            whole->depth = parent->depth + 1;
            whole->lastInParent = index == parent->lastIndex;
        }
        // Text without prefix groups carries the whole of itself.
        whole->prefixed = whole->depth < kPrefixedDepth || !m_grouped;
        const std::uint32_t* ordered = find.WalkOrder();
        // A large folder's lines are made as the walk writes them
        // (ListInChunks), unless its entries are yet to be ordered here.
        // Not with git's rules or -P's matched folders, which go with each
        // folder's trail.
        if (find.GetCount() >= LinesInChunksFrom() && !(m_sorted && ordered == nullptr) &&
            whole->trail == nullptr) {
            // The counts matter only to a file limit; the last listed entry
            // is mostly the last entry or nearly.
            if (m_walk.fileLimit || !FindLastListed(find, *whole)) CountListed(find, *whole);
            whole->chunked = true;
            return whole;
        }
        std::string prefix;
        std::vector<std::size_t> order;
        AppendPrefix(*whole, prefix);
        order.reserve(find.GetCount());
        for (std::size_t k = 0; k < find.GetCount(); ++k) {
            const std::size_t i = ordered != nullptr ? ordered[k] : k;
            if (Listed(find.GetFileNameAt(i), find.IsDirectoryAt(i), whole->trail.get(), entryPath,
                       folderPath))
                order.push_back(i);
        }
        if (m_sorted && ordered == nullptr) OrderEntries(find, m_walk, order);
        if (!order.empty()) whole->lastIndex = order.back();
        whole->lines = order.size();
        if (order.empty()) return whole;
        m_lines->AppendOpening(whole->bytes, whole->depth);
        constexpr std::size_t kInPartsFrom = std::size_t{1} << 16;
        const std::size_t parts = order.size() < kInPartsFrom ? 1 : ParallelParts();
        if (parts < 2) {
            MakeLines(find, order.data(), order.data() + order.size(), true, prefix, *whole);
        } else {
            // A large folder's lines in parts on several threads, then joined.
            std::vector<FolderPiece> made(parts);
            for (FolderPiece& part : made) {
                part.lastIndex = whole->lastIndex;
                part.prefixed = whole->prefixed;
                part.depth = whole->depth;
            }
            std::atomic<bool> failed{false};
            RunInParallel(parts, [&](std::size_t k) {
                try {
                    MakeLines(find, order.data() + order.size() * k / parts,
                              order.data() + order.size() * (k + 1) / parts, k == 0, prefix,
                              made[k]);
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            });
            if (failed) throw std::bad_alloc();
            whole = Joined(std::move(whole), made);
        }
        if (!whole->prefixed) whole->prefixAt.push_back(whole->bytes.size());
        m_lines->AppendClosing(whole->bytes, prefix, whole->depth);
        return whole;
    }

    // The prefix groups of the lines of `whole`'s entries, when they carry
    // them.
    std::string PrefixOf(const FolderPiece& whole) const {
        std::string prefix;
        AppendPrefix(whole, prefix);
        return prefix;
    }

    // Text without prefix groups has none at any depth; text with them
    // carries them down to kPrefixedDepth only.
    void AppendPrefix(const FolderPiece& whole, std::string& prefix) const {
        if (!whole.prefixed || !m_grouped) return;
        std::array<bool, kPrefixedDepth> last{};
        std::size_t levels = 0;
        for (const FolderPiece* up = &whole; up->parent != nullptr; up = up->parent)
            last[levels++] = up->lastInParent;
        while (levels > 0) m_lines->AppendPrefixGroup(prefix, last[--levels]);
    }

    // The listed entries of `find` at walk order [from, to), appended to
    // `listed` by their indexes.
    void AppendListed(const CFileFind& find, std::size_t from, std::size_t to,
                      std::vector<std::size_t>& listed) const {
        const std::uint32_t* ordered = find.WalkOrder();
        for (std::size_t k = from; k < to; ++k) {
            const std::size_t i = ordered != nullptr ? ordered[k] : k;
            if (Listed(find.GetFileNameAt(i), find.IsDirectoryAt(i))) listed.push_back(i);
        }
    }

    // The index of the first listed entry of `find` in walk order, npos
    // when none is.
    std::size_t FirstListed(const CFileFind& find) const {
        const std::uint32_t* ordered = find.WalkOrder();
        for (std::size_t k = 0; k < find.GetCount(); ++k) {
            const std::size_t i = ordered != nullptr ? ordered[k] : k;
            if (Listed(find.GetFileNameAt(i), find.IsDirectoryAt(i))) return i;
        }
        return std::string::npos;
    }

    // The last listed entry of `whole`, looked for among the last entries
    // of the walk order; false when none of them is listed.
    bool FindLastListed(const CFileFind& find, FolderPiece& whole) const {
        constexpr std::size_t kLooked = 1024;
        const std::uint32_t* ordered = find.WalkOrder();
        const std::size_t count = find.GetCount();
        for (std::size_t k = count; k > 0 && count - k < kLooked; --k) {
            const std::size_t i = ordered != nullptr ? ordered[k - 1] : k - 1;
            if (Listed(find.GetFileNameAt(i), find.IsDirectoryAt(i))) {
                whole.lastIndex = i;
                return true;
            }
        }
        return false;
    }

    // The counts and the last listed entry of a folder whose lines are
    // made in chunks, on several threads.
    void CountListed(const CFileFind& find, FolderPiece& whole) const {
        const std::uint32_t* ordered = find.WalkOrder();
        const std::size_t count = find.GetCount();
        const std::size_t parts = ParallelParts();
        struct Counted {
            std::size_t lines = 0;
            std::size_t files = 0;
            std::size_t last = std::string::npos;  // in walk order
        };
        std::vector<Counted> counted(parts);
        RunInParallel(parts, [&](std::size_t p) {
            Counted& part = counted[p];
            for (std::size_t k = count * p / parts; k < count * (p + 1) / parts; ++k) {
                const std::size_t i = ordered != nullptr ? ordered[k] : k;
                const bool isFolder = find.IsDirectoryAt(i);
                if (!Listed(find.GetFileNameAt(i), isFolder)) continue;
                ++part.lines;
                if (!isFolder) ++part.files;
                part.last = k;
            }
        });
        for (const Counted& part : counted) {
            whole.lines += part.lines;
            whole.files += part.files;
            if (part.last != std::string::npos)
                whole.lastIndex = ordered != nullptr ? ordered[part.last] : part.last;
        }
    }

    // The lines of the entries order[first .. last) into `made`: its bytes,
    // folders, files, prefix places and unread statuses (with `made`'s
    // lastIndex, prefixed and depth); `firstOfFolder` when `first` is the
    // folder's first listed entry.
    void MakeLines(const CFileFind& find, const std::size_t* first, const std::size_t* last,
                   bool firstOfFolder, std::string_view prefix, FolderPiece& made) const {
        std::size_t nameBytes = 0;
        std::size_t folders = 0;
        for (const std::size_t* i = first; i != last; ++i) {
            nameBytes += find.GetFileNameAt(*i).size();
            if (find.IsDirectoryAt(*i)) ++folders;
        }
        made.folders.reserve(folders);
        // Most names need no escapes: the prefix, the glyph, two brackets
        // and the line end besides.
        const auto count = static_cast<std::size_t>(last - first);
        made.bytes.reserve(nameBytes + count * (prefix.size() + 8));
        if (!made.prefixed) made.prefixAt.reserve(count + 1);
        std::size_t files = 0;
        FileStatus status;
        for (const std::size_t* at = first; at != last; ++at) {
            const std::size_t i = *at;
            AheadEntry entry{find.GetFileNameAt(i), find.IsDirectoryAt(i), i == made.lastIndex,
                             made.depth};
            // A folder's line begins before what parts it from the entry
            // before: a folder that fails to open ends the text there.
            const std::size_t begin = made.bytes.size();
            if (at != first || !firstOfFolder) m_lines->AppendBetween(made.bytes, made.depth);
            if (m_statuses) {
                if (find.GetStatusAt(i, status)) {
                    entry.status = &status;
                } else if (!StatusOfVanishedEntry(status.osError)) {
                    made.unread.push_back({i, begin, status.osError});
                }
            }
            const std::size_t lineBegin = made.bytes.size();
            if (!made.prefixed) made.prefixAt.push_back(lineBegin);
            m_lines->AppendEntry(made.bytes, prefix, entry);
            // The walk writes the opening before its own prefix.
            if (!made.prefixed && !m_opening.empty())
                made.bytes.erase(lineBegin, std::min(m_opening.size(), made.bytes.size() - lineBegin));
            if (entry.isFolder) {
                made.folders.push_back({begin, made.bytes.size(), i, files});
                files = 0;
            } else {
                ++files;
                ++made.files;
            }
            // What the walk puts below a folder goes in front of this.
            m_lines->AppendEntryEnd(made.bytes, entry);
        }
    }

    // `whole` with the lines of `parts` one after another.
    // Each part's bytes go as soon as they are copied.
    static std::unique_ptr<FolderPiece> Joined(std::unique_ptr<FolderPiece> whole,
                                               std::vector<FolderPiece>& parts) {
        std::size_t bytes = whole->bytes.size();
        for (const FolderPiece& part : parts) bytes += part.bytes.size();
        whole->bytes.reserve(bytes);
        // Files after the last folder of a part count towards the next
        // folder line of a later part.
        std::size_t carried = 0;
        for (FolderPiece& part : parts) {
            const std::size_t offset = whole->bytes.size();
            whole->bytes += part.bytes;
            part.bytes = std::string();
            std::size_t counted = 0;
            for (FolderPiece::Folder folder : part.folders) {
                counted += folder.files;
                folder.begin += offset;
                folder.end += offset;
                folder.files += std::exchange(carried, 0);
                whole->folders.push_back(folder);
            }
            carried += part.files - counted;
            whole->files += part.files;
            for (const std::size_t at : part.prefixAt) whole->prefixAt.push_back(at + offset);
            for (FolderPiece::Unread unread : part.unread) {
                unread.at += offset;
                whole->unread.push_back(unread);
            }
        }
        return whole;
    }

    const AheadLines& Lines() const { return *m_lines; }

  private:
    // The trail of the folder `find` lists: its parent's rules, with its
    // own .gitignore's joined when it holds one, read here as the walk on
    // its own thread reads it when it enters the folder. With --gitignore,
    // `relative` gets the folder's path from the repository's top.
    std::shared_ptr<const FolderTrail> TrailOf(const CFileFind& find, const FolderPiece* parent,
                                               std::string_view name, std::string& relative) const {
        auto trail = std::make_shared<FolderTrail>();
        const FolderTrail* above = parent != nullptr ? parent->trail.get() : nullptr;
        if (above != nullptr) {
            trail->above = above;
            trail->name = name;
        }
        if (m_walk.matchDirs && above != nullptr)
            trail->admitAll = above->admitAll || m_files.MatchesFolder(name);
        if (!m_git) return trail;
        relative = m_rootPrefix;
        relative += trail->Path('/');
        trail->ignore = above != nullptr ? above->ignore : m_gitAbove;
        if (!HoldsIgnoreFile(find)) return trail;
        // The file's path as the walk names it: its folder's path as the
        // enumerations name a folder, then '/'.
        std::string path = m_path;
        if (above != nullptr) {
            if (path.empty() || (path.back() != '/' && path.back() != kPathSeparator))
                path += kPathSeparator;
            path += trail->Path(kPathSeparator);
            path.pop_back();
        }
        if (path.empty() || path.back() != '/') path += '/';
        path += ".gitignore";
        const std::string text =
            ReadIgnoreFile(path, false, [&trail](const std::string& file, const std::string& why) {
                trail->skipped.emplace_back(file, why);
            });
        trail->ignore = trail->ignore.Below(relative, text);
        return trail;
    }

    FileAdmission m_files;
    const AheadLines* m_lines;
    std::string m_hiddenName;
    const NameMatcher* m_ignore;
    WalkOptions m_walk;
    bool m_sorted;
    bool m_git;
    std::string_view m_opening;
    std::string m_path;  // the listed folder's, as given
    GitIgnoreRules m_gitAbove;
    std::string m_rootPrefix;
    bool m_statuses;
    bool m_grouped = true;
};

// The lines of a folder whose piece is chunked, made chunk by chunk on
// threads of their own while the walk writes the chunks before: at most a
// few chunks per thread are made and not yet written, so a large folder's
// lines never sit in memory whole. Chunk k holds the listed entries of the
// walk order's k-th run of entries; the walk takes the chunks in order and
// gives each back once written.
class LineChunks {
  public:
    LineChunks(const LineMaker& maker, const CFileFind& find, const FolderPiece& whole)
        : m_maker(maker),
          m_find(find),
          m_whole(whole),
          m_prefix(maker.PrefixOf(whole)),
          m_firstIndex(maker.FirstListed(find)),
          m_entries(std::max<std::size_t>(1, LinesInChunksFrom() / 4)),
          m_count((find.GetCount() + m_entries - 1) / m_entries) {
        const std::size_t threads = std::min(ParallelParts(), m_count);
        m_ahead = 2 * threads + 1;
        m_slots = std::make_unique<Slot[]>(m_ahead);
        m_threads.reserve(threads);
        // The walk makes the chunks that no thread makes.
        try {
            for (std::size_t t = 0; t < threads; ++t) m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    ~LineChunks() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (std::thread& thread : m_threads) thread.join();
    }

    LineChunks(const LineChunks&) = delete;
    LineChunks& operator=(const LineChunks&) = delete;

    std::size_t Count() const { return m_count; }

    // Chunk k, once it is made; k is the chunk after the one given back last.
    const FolderPiece& Take(std::size_t k) {
        Slot& slot = m_slots[k % m_ahead];
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_next == k) {
            // No thread has begun it: it is made here, in the slot that the
            // chunk before it left.
            ++m_next;
            lock.unlock();
            Make(k, slot);
            lock.lock();
        }
        m_made.wait(lock, [&slot, k] { return slot.chunk == k; });
        if (slot.failed) throw std::bad_alloc();
        return slot.lines;
    }

    void GiveBack(std::size_t k) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_written = k + 1;
        }
        m_room.notify_all();
    }

  private:
    struct Slot {
        FolderPiece lines;
        std::size_t chunk = std::string::npos;
        bool failed = false;
    };

    void Work() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop && m_next < m_count) {
            const std::size_t k = m_next++;
            m_room.wait(lock, [this, k] { return m_stop || k < m_written + m_ahead; });
            if (m_stop) return;
            lock.unlock();
            Make(k, m_slots[k % m_ahead]);
            m_made.notify_all();
            lock.lock();
        }
    }

    // Chunk k into `slot`, whose chunk before is written; marked made under
    // the lock.
    void Make(std::size_t k, Slot& slot) {
        FolderPiece& lines = slot.lines;
        lines.bytes.clear();
        lines.folders.clear();
        lines.prefixAt.clear();
        lines.unread.clear();
        lines.files = 0;
        lines.lines = 0;
        lines.lastIndex = m_whole.lastIndex;
        lines.prefixed = m_whole.prefixed;
        lines.parent = m_whole.parent;
        lines.lastInParent = m_whole.lastInParent;
        lines.depth = m_whole.depth;
        bool failed = false;
        try {
            std::vector<std::size_t> listed;
            const std::size_t from = k * m_entries;
            m_maker.AppendListed(m_find, from, std::min(from + m_entries, m_find.GetCount()), listed);
            lines.lines = listed.size();
            const bool firstOfFolder = !listed.empty() && listed.front() == m_firstIndex;
            m_maker.MakeLines(m_find, listed.data(), listed.data() + listed.size(), firstOfFolder,
                              m_prefix, lines);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        slot.failed = failed;
        slot.chunk = k;
    }

    const LineMaker& m_maker;
    const CFileFind& m_find;
    const FolderPiece& m_whole;
    const std::string m_prefix;
    const std::size_t m_firstIndex;  // the folder's first listed entry, npos for none
    const std::size_t m_entries;  // of the walk order in each chunk
    const std::size_t m_count;    // chunks
    std::size_t m_ahead = 1;      // slots
    std::unique_ptr<Slot[]> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_made;  // a slot got its chunk
    std::condition_variable m_room;  // a chunk was written, or the walk stops
    std::size_t m_next = 0;          // the first chunk nobody makes yet
    std::size_t m_written = 0;       // the chunks given back
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

struct Walker {
    const FileAdmission& files;
    std::optional<int> levels;
    ListOutput& output;
    WalkContext& context;
    const WalkOptions& walk;
    GitIgnoreStack* git = nullptr;
    // --prune, unless the rule lists no file at all: then it would leave
    // out every folder, and keeps them all instead, as tree does with -d.
    bool prune = false;
    // The current folder's path from the repository's top, "" or ending in
    // '/', while git's rules are asked.
    std::string relative{};
    mutable std::string entryPath{};
    // Inside a folder whose name -P matches (--matchdirs): every file is
    // listed.
    bool admitAll = false;

    // Whether the walk only follows the enumeration: no order, no look
    // below a folder before its line.
    bool Plain() const {
        return walk.order == EntryOrder::window && !walk.reverse &&
               walk.groups == EntryGroups::mixed && !prune && !walk.fileLimit && git == nullptr;
    }

    bool Listed(std::string_view name, bool isFolder) const {
        if (name == "." || name == "..") return false;
        if (!isFolder && name == context.hiddenName) return false;
        if (context.ignore != nullptr && context.ignore->Matches(name)) return false;
        if (git != nullptr) {
            entryPath.assign(relative);
            entryPath += name;
            if (git->Ignored(entryPath, name, isFolder)) return false;
        }
        return isFolder || admitAll || files.Admits(name);
    }

    std::unique_ptr<CFileFind> Open(const CFileFind* parent, const std::string* path) {
        if (context.pump) context.pump(context.progress);
        if (context.stopRequested && context.stopRequested()) context.stopped = true;
        if (context.stopped) return nullptr;
        std::unique_ptr<CFileFind> find = parent != nullptr ? context.source->FindFileBelow(*parent)
                                                            : context.source->FindFile(*path);
        if (!find) {
            for (const RefusedFolder& folder : context.source->TakeRefused()) {
                ++context.progress.unreadable;
                if (context.refused) context.refused(folder);
            }
        }
        return find;
    }

    // Git's rules of the folder `find` lists join while it is walked.
    void EnterFolder(const CFileFind& find, const std::string& diskPath, std::string_view name) {
        if (git == nullptr) return;
        if (!name.empty()) {
            relative += name;
            relative += '/';
        }
        git->Enter(diskPath, relative, HoldsIgnoreFile(find));
    }
    void LeaveFolder(std::string_view name) {
        if (git == nullptr) return;
        git->Leave();
        relative.resize(relative.size() - name.size() - 1);
    }

    std::vector<std::size_t> ListedEntries(const CFileFind& find) const {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < find.GetCount(); ++i) {
            if (Listed(find.GetFileNameAt(i), find.IsDirectoryAt(i))) order.push_back(i);
        }
        return order;
    }

    // What the walk lists below a folder, as far as --prune and --du ask.
    struct Below {
        bool kept = false;      // --prune keeps the folder
        std::uint64_t sum = 0;  // the sizes of all listed below it
    };

    // The --du sums of the folders below the one being ordered, by path,
    // each taken when that folder is ordered in its turn.
    std::unordered_map<std::string, std::uint64_t> sums{};

    // The current entry of `find`, a folder whose line is at `depth`, read
    // aside as HoldsListedFile reads: whether --prune keeps it, and the sum
    // of the sizes of everything listed below it, which --sort=size --du
    // orders folders by.
    Below SumBelow(CFileFind& find, int depth) {
        Below result;
        if (!MayEnterBelow(levels, depth) || context.stopped) return result;
        std::unique_ptr<CFileFind> below = context.source->FindFileAside(find);
        if (!below) {
            context.source->TakeRefused();
            result.kept = context.source->LeadsElsewhere();
            return result;
        }
        const std::string name(find.GetFileName());
        const bool outerAdmitAll = std::exchange(admitAll, admitAll || MatchedFolder(name));
        result.kept = admitAll && !outerAdmitAll;
        EnterFolder(*below, git != nullptr ? find.GetFilePath() : std::string(), name);
        std::vector<std::size_t> listed = ListedEntries(*below);
        if (walk.fileLimit && listed.size() > *walk.fileLimit) listed.clear();
        for (const std::size_t i : listed) {
            FileStatus status;
            const bool known = below->GetStatusAt(i, status);
            if (!below->IsDirectoryAt(i)) {
                result.kept = true;
                if (known) result.sum += status.size;
                continue;
            }
            below->SeekTo(i);
            const Below inner = SumBelow(*below, depth + 1);
            if (prune && !inner.kept) continue;
            result.kept = result.kept || inner.kept;
            sums[below->GetFilePath()] = inner.sum;
            result.sum += inner.sum + (known ? status.size : 0);
        }
        LeaveFolder(name);
        admitAll = outerAdmitAll;
        return result;
    }

    // The size --sort=size --du orders entry `index` of `find` by, a folder.
    std::uint64_t FolderSum(CFileFind& find, std::size_t index, int depth) {
        FileStatus status;
        const std::uint64_t own = find.GetStatusAt(index, status) ? status.size : 0;
        find.SeekTo(index);
        const auto known = sums.find(find.GetFilePath());
        if (known != sums.end()) {
            const std::uint64_t sum = known->second;
            sums.erase(known);
            return own + sum;
        }
        return own + SumBelow(find, depth).sum;
    }

    // Whether --prune keeps the current entry of `find`, a folder whose line
    // is at `depth`: a listed file lies somewhere below it, as far as the
    // walk goes. A folder the walk lists nothing below (empty, holding no
    // listed file, over the file limit, at the last level, a link not
    // followed, unreadable) goes; one whose contents are not read for where
    // it leads (another file system, a loop) stays, as what it holds is not
    // known. The look below reads aside: the walk reads these folders again
    // in its order when it lists them.
    bool HoldsListedFile(CFileFind& find, int depth) {
        // A folder that --matchdirs matches stays, empty or not, as in tree.
        if (!admitAll && MatchedFolder(find.GetFileName())) return true;
        if (!MayEnterBelow(levels, depth) || context.stopped) return false;
        std::unique_ptr<CFileFind> below = context.source->FindFileAside(find);
        // A folder that cannot be read is pruned, not listed, so its
        // refusal is not told.
        if (!below) {
            context.source->TakeRefused();
            return context.source->LeadsElsewhere();
        }
        const std::string name(find.GetFileName());
        EnterFolder(*below, git != nullptr ? find.GetFilePath() : std::string(), name);
        bool found = false;
        std::vector<std::size_t> listed = ListedEntries(*below);
        if (walk.fileLimit && listed.size() > *walk.fileLimit) listed.clear();
        for (const std::size_t i : listed) {
            if (!below->IsDirectoryAt(i)) {
                found = true;
                break;
            }
        }
        for (std::size_t k = 0; !found && k < listed.size(); ++k) {
            below->SeekTo(listed[k]);
            found = HoldsListedFile(*below, depth + 1);
        }
        LeaveFolder(name);
        return found;
    }

    void List(CFileFind& find, int depth) {
        if (!Plain()) {
            ListInOrder(find, depth);
            return;
        }
        // The last listed entry first: it is the one that gets the last
        // branch, whatever is skipped after it.
        std::size_t end = find.GetCount();
        while (end > 0 && !Listed(find.GetFileNameAt(end - 1), find.IsDirectoryAt(end - 1))) --end;
        for (std::size_t i = 0; i < end && !context.stopped; ++i) {
            find.FindNextFile();
            const std::string_view name = find.GetFileName();
            const bool isFolder = find.IsDirectory();
            if (!Listed(name, isFolder)) continue;
            ListEntryAt(find, depth, i + 1 == end);
        }
    }

    void ListInOrder(CFileFind& find, int depth) {
        std::vector<std::size_t> order;
        if (const std::uint32_t* ordered = find.WalkOrder()) {
            // Put in order as the folder was read (on a read-ahead thread):
            // the listed entries keep their places in it.
            for (std::size_t k = 0; k < find.GetCount(); ++k) {
                if (Listed(find.GetFileNameAt(ordered[k]), find.IsDirectoryAt(ordered[k])))
                    order.push_back(ordered[k]);
            }
        } else {
            order = ListedEntries(find);
            FolderSize folderSize;
            if (walk.sizeIsSum && walk.order == EntryOrder::size) {
                folderSize = [this, &find, depth](std::size_t i) { return FolderSum(find, i, depth); };
            }
            OrderEntries(find, walk, order, folderSize);
        }
        if (prune) {
            std::erase_if(order, [this, &find, depth](std::size_t i) {
                if (!find.IsDirectoryAt(i)) return false;
                find.SeekTo(i);
                return !HoldsListedFile(find, depth);
            });
        }
        for (std::size_t k = 0; k < order.size() && !context.stopped; ++k) {
            find.SeekTo(order[k]);
            ListEntryAt(find, depth, k + 1 == order.size());
        }
    }

    // Reports the current entry of `find`, and what is below it.
    void ListEntryAt(CFileFind& find, int depth, bool isLast) {
        const std::string_view name = find.GetFileName();
        if (!find.IsDirectory()) {
            ++context.progress.files;
            output.Entry({name, find, false, depth, isLast, false});
            return;
        }
        ++context.progress.folders;
        const bool outerAdmitAll = std::exchange(admitAll, admitAll || MatchedFolder(name));
        std::unique_ptr<CFileFind> below =
            MayEnterBelow(levels, depth) ? Open(&find, nullptr) : nullptr;
        const std::string folderName(git != nullptr ? name : std::string_view());
        if (below) EnterFolder(*below, git != nullptr ? find.GetFilePath() : std::string(), name);
        if (below && walk.fileLimit && ListedEntries(*below).size() > *walk.fileLimit) {
            LeaveFolder(name);
            below.reset();
        }
        output.Entry({name, find, true, depth, isLast, below != nullptr});
        if (below) {
            List(*below, depth + 1);
            LeaveFolder(folderName);
            output.LeaveFolder(depth);
        }
        admitAll = outerAdmitAll;
    }

    bool MatchedFolder(std::string_view name) const {
        return walk.matchDirs && files.MatchesFolder(name);
    }

    // The lines of `find`, made ahead where it was read, or here; and the
    // ignore file there that was not read, told now.
    const FolderPiece& MadeOf(const CFileFind& find, const FolderPiece* parent, std::size_t index,
                              std::string_view name,
                              std::unique_ptr<const FolderPiece>& made) const {
        const FolderPiece* piece = find.Piece();
        if (piece == nullptr) {
            made = maker->Make(find, parent, index, name);
            piece = made.get();
        }
        if (piece->trail && context.skippedIgnoreFile) {
            for (const auto& [path, why] : piece->trail->skipped)
                context.skippedIgnoreFile(path, why);
        }
        return *piece;
    }

    // Whether the walk goes below a folder it has opened, by its lines.
    bool WithinFileLimit(const FolderPiece& lines) const {
        return !walk.fileLimit || lines.lines <= *walk.fileLimit;
    }

    // The walk of List over lines made ahead: the bytes up to each folder's
    // line, then, once the folder is open, its line and what is below it
    // (a folder that fails to open ends the list before its line, as in List).
    void ListMade(CFileFind& find, const FolderPiece& made, int depth) {
        if (made.chunked) {
            ListInChunks(find, made, depth);
            return;
        }
        std::size_t at = 0;
        std::size_t line = 0;  // of prefixAt
        std::size_t unread = 0;
        std::size_t filesPut = 0;
        for (const FolderPiece::Folder& folder : made.folders) {
            TellUnread(find, made, folder.begin, unread);
            PutMade(made, at, folder.begin, line);
            filesPut += folder.files;
            context.progress.files += folder.files;
            ++context.progress.folders;
            std::unique_ptr<CFileFind> below;
            if (MayEnterBelow(levels, depth)) {
                find.SeekTo(folder.index);
                below = Open(&find, nullptr);
            }
            // The folder's own status after its opening, as a walk that
            // reports entries meets them.
            TellUnread(find, made, folder.begin + 1, unread);
            PutMade(made, folder.begin, folder.end, line);
            at = folder.end;
            if (below) {
                std::unique_ptr<const FolderPiece> own;
                const FolderPiece& inner =
                    MadeOf(*below, &made, folder.index, find.GetFileNameAt(folder.index), own);
                if (WithinFileLimit(inner)) {
                    const std::size_t outer = prefix.size();
                    maker->Lines().AppendPrefixGroup(prefix, folder.index == made.lastIndex);
                    ListMade(*below, inner, depth + 1);
                    prefix.resize(outer);
                }
            }
            if (context.stopped) return;
        }
        TellUnread(find, made, made.bytes.size() + 1, unread);
        PutMade(made, at, made.bytes.size(), line);
        context.progress.files += made.files - filesPut;
    }

    // ListMade over the lines of a chunked piece, chunk by chunk, between
    // the folder's opening and closing text. The lines of a folder among
    // them are the parent of the lines below it, as those of the piece are:
    // they hold its place, depth and last entry.
    void ListInChunks(CFileFind& find, const FolderPiece& made, int depth) {
        if (made.lastIndex == std::string::npos) return;  // it lists nothing
        const AheadLines& lines = maker->Lines();
        std::string text;
        lines.AppendOpening(text, made.depth);
        if (!text.empty()) output.PutLines(text);
        {
            LineChunks chunks(*maker, find, made);
            for (std::size_t k = 0; k < chunks.Count() && !context.stopped; ++k) {
                ListMade(find, chunks.Take(k), depth);
                chunks.GiveBack(k);
            }
        }
        if (context.stopped) return;
        text.clear();
        lines.AppendClosing(text, made.prefixed ? maker->PrefixOf(made) : std::string(), made.depth);
        if (text.empty()) return;
        if (!made.prefixed) output.PutLines(prefix);
        output.PutLines(text);
    }

    // Tells the output of the unread statuses of `made` from `next` on
    // whose text begins before `before`. Seeks `find` only to entries
    // before an open folder, or to that folder itself.
    void TellUnread(CFileFind& find, const FolderPiece& made, std::size_t before,
                    std::size_t& next) {
        for (; next < made.unread.size() && made.unread[next].at < before; ++next) {
            find.SeekTo(made.unread[next].index);
            output.StatusNotRead(find.GetFilePath(), made.unread[next].osError);
        }
    }

    // Writes the lines of `made` from `from` to `to`; where they do not
    // carry their prefix groups, with the walk's own prefix at each of the
    // places made.prefixAt names from `line` on.
    void PutMade(const FolderPiece& made, std::size_t from, std::size_t to, std::size_t& line) {
        const std::string_view bytes = made.bytes;
        if (!made.prefixed) {
            const std::string_view opening = maker->Lines().LineOpening();
            for (; line < made.prefixAt.size() && made.prefixAt[line] < to; ++line) {
                const std::size_t at = made.prefixAt[line];
                if (at > from) output.PutLines(bytes.substr(from, at - from));
                if (!opening.empty()) output.PutLines(opening);
                output.PutLines(prefix);
                from = at;
            }
        }
        if (to > from) output.PutLines(bytes.substr(from, to - from));
    }

    // The prefix groups of the lines being written, for lines made without
    // theirs.
    std::string prefix{};

    // Set when the lines are made ahead.
    const LineMaker* maker = nullptr;
};

}  // namespace

void SetLinesInChunksFrom(std::size_t entries) { g_linesInChunksFrom.store(entries); }

void ListFolder(const ListRule& rule, std::optional<int> levels, ListOutput& output,
                const std::string& path, WalkContext& context) {
    if (levels && *levels < 1) return;
    const FileAdmission files(rule);
    std::optional<GitIgnoreStack> git;
    if (context.walk.gitignore) git.emplace(path, context.skippedIgnoreFile);
    Walker walker{files, levels, output, context, context.walk, git ? &*git : nullptr,
                  context.walk.prune && !std::holds_alternative<FoldersOnlyRule>(rule)};
    if (git) walker.relative = git->RootPrefix();
    if (git) {
        for (const std::string& text : context.walk.gitFiles) git->AddGivenFile(text);
    }
    // The same test as Listed and MayEnterBelow for a folder, on copies: a
    // source that reads ahead calls it from its own threads.
    context.source->SetWalkFilter(
        [ignore = context.ignore, levels](std::string_view name, int depth) {
            if (name == "." || name == "..") return false;
            if (ignore != nullptr && ignore->Matches(name)) return false;
            return MayEnterBelow(levels, depth);
        });
    // The walk's order, for a source that reads ahead in it; on a copy of
    // the options, as the filter.
    const WalkOptions& walk = context.walk;
    // Folders ordered by their --du sums are ordered on the walk's thread,
    // which reads below them first.
    const bool sorted =
        (walk.order != EntryOrder::window || walk.reverse || walk.groups != EntryGroups::mixed) &&
        !(walk.sizeIsSum && walk.order == EntryOrder::size);
    context.source->SetWalkOrder(
        sorted ? FolderSource::WalkOrder([walk](const CFileFind& find, std::vector<std::size_t>& order) {
            OrderEntries(find, walk, order);
        })
               : FolderSource::WalkOrder());
    // The lines are made where each folder is read when nothing the walk
    // keeps on its own thread shapes them: not --prune's looks below or the
    // --du sums of an order by size. Git's rules and the folders that -P
    // matches go down with the folders' lines.
    const AheadLines* ahead = output.LinesAhead();
    std::shared_ptr<const LineMaker> maker;
    if (ahead != nullptr && !walker.prune && !(walk.sizeIsSum && walk.order == EntryOrder::size)) {
        maker = std::make_shared<const LineMaker>(
            files, *ahead, context,
            walk.order != EntryOrder::window || walk.reverse || walk.groups != EntryGroups::mixed,
            git ? &*git : nullptr, path);
        walker.maker = maker.get();
        context.source->SetFolderWork(
            [maker](const CFileFind& find, const FolderPiece* parent, std::size_t index,
                    std::string_view name) { return maker->Make(find, parent, index, name); });
    } else {
        context.source->SetFolderWork({});
    }
    if (std::unique_ptr<CFileFind> find = walker.Open(nullptr, &path)) {
        if (walker.maker != nullptr) {
            std::unique_ptr<const FolderPiece> own;
            const FolderPiece& made = walker.MadeOf(*find, nullptr, 0, {}, own);
            if (walker.WithinFileLimit(made)) walker.ListMade(*find, made, 0);
            return;
        }
        if (git) git->Enter(path, walker.relative, HoldsIgnoreFile(*find));
        // The file limit holds for the listed folder too, as in tree.
        const bool overLimit = context.walk.fileLimit &&
                               walker.ListedEntries(*find).size() > *context.walk.fileLimit;
        if (!overLimit) walker.List(*find, 0);
    }
}

void ListFolder(int mode, ListOutput& output, const std::string* extensions, int count,
                const std::string& path, int levelMode, int levels, WalkContext& context) {
    const ListRule rule =
        RuleOfListMode(mode, {}, std::vector<std::string>(extensions, extensions + count));
    ListFolder(rule, levelMode == 1 ? std::optional<int>(levels) : std::nullopt, output, path,
               context);
}

}  // namespace folvex
