#include "snapshot/SnapshotDiff.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "job/ListJob.h"
#include "platform/Encoding.h"
#include "platform/HostPath.h"
#include "platform/NameOrder.h"

namespace folvex {

namespace {

enum class RecordKind : unsigned char { file, folder, leave };

// One line of the comparison's tree as it waits in the spool.
struct Record {
    RecordKind kind = RecordKind::file;
    EntryChange change = EntryChange::same;
    std::int32_t depth = 0;
    bool sizeKnown = false;
    bool timeKnown = false;
    std::uint64_t size = 0;
    std::int64_t mtime = 0;
};

// isLast, kind, change, flags, depth, size, mtime, name length; the name.
constexpr std::size_t kHeader = 4 + 4 + 8 + 8 + 4;

// The comparison's tree on its way through a file: each record is written
// as the last of its folder, and marked otherwise when a sibling follows.
// The newest megabyte is held in memory, where that mark is a byte to
// change; a mark for a record already written out is kept in a list and
// applied when the spool is read back.
class Spool {
  public:
    explicit Spool(std::FILE* file) : m_file(file) {}

    void Put(const Record& record, std::string_view name) {
        const auto depth = static_cast<std::size_t>(record.depth);
        if (depth < m_lastAt.size() && m_lastAt[depth] != kNone) MarkNotLast(m_lastAt[depth]);
        m_lastAt.resize(depth + 1, kNone);
        m_lastAt[depth] = m_base + m_buffer.size();
        Append(record, name);
    }

    void Leave(std::int32_t depth) {
        m_lastAt.resize(static_cast<std::size_t>(depth) + 1, kNone);
        Record leave;
        leave.kind = RecordKind::leave;
        leave.depth = depth;
        Append(leave, {});
    }

    bool Finish() {
        if (!Write()) return false;
        std::sort(m_notLast.begin(), m_notLast.end());
        std::rewind(m_file);
        m_readAt = 0;
        return true;
    }

    // The next record when read back; false at the end.
    bool Read(Record& record, bool& isLast, std::string& name) {
        unsigned char header[kHeader];
        if (std::fread(header, 1, kHeader, m_file) != kHeader) return false;
        isLast =
            header[0] != 0 && !std::binary_search(m_notLast.begin(), m_notLast.end(), m_readAt);
        record.kind = static_cast<RecordKind>(header[1]);
        record.change = static_cast<EntryChange>(header[2]);
        record.sizeKnown = (header[3] & 1) != 0;
        record.timeKnown = (header[3] & 2) != 0;
        std::uint32_t length = 0;
        std::memcpy(&record.depth, header + 4, 4);
        std::memcpy(&record.size, header + 8, 8);
        std::memcpy(&record.mtime, header + 16, 8);
        std::memcpy(&length, header + 24, 4);
        name.resize(length);
        if (length != 0 && std::fread(name.data(), 1, length, m_file) != length) return false;
        m_readAt += kHeader + length;
        return true;
    }

    bool Failed() const { return m_failed; }

  private:
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};
    static constexpr std::size_t kHeld = 1 << 20;

    void MarkNotLast(std::uint64_t at) {
        if (at >= m_base) {
            m_buffer[static_cast<std::size_t>(at - m_base)] = 0;
        } else {
            m_notLast.push_back(at);
        }
    }

    void Append(const Record& record, std::string_view name) {
        unsigned char header[kHeader] = {};
        header[0] = 1;
        header[1] = static_cast<unsigned char>(record.kind);
        header[2] = static_cast<unsigned char>(record.change);
        header[3] =
            static_cast<unsigned char>((record.sizeKnown ? 1 : 0) | (record.timeKnown ? 2 : 0));
        const auto length = static_cast<std::uint32_t>(name.size());
        std::memcpy(header + 4, &record.depth, 4);
        std::memcpy(header + 8, &record.size, 8);
        std::memcpy(header + 16, &record.mtime, 8);
        std::memcpy(header + 24, &length, 4);
        m_buffer.append(reinterpret_cast<const char*>(header), kHeader);
        m_buffer.append(name);
        if (m_buffer.size() >= kHeld) Write();
    }

    bool Write() {
        if (!m_buffer.empty() &&
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) != m_buffer.size())
            m_failed = true;
        m_base += m_buffer.size();
        m_buffer.clear();
        return !m_failed;
    }

    std::FILE* m_file;
    std::string m_buffer;
    std::uint64_t m_base = 0;             // the file offset of the buffer's first byte
    std::vector<std::uint64_t> m_lastAt;  // per depth: the open folder's last record so far
    std::vector<std::uint64_t> m_notLast;
    std::uint64_t m_readAt = 0;
    bool m_failed = false;
};

// The size in bytes an item states, if it states one.
std::optional<std::uint64_t> StatedBytes(const SnapshotItem& item) {
    if (!item.sizeListed || !item.sizeIsNumber) return std::nullopt;
    return item.bytes;
}

Record RecordOf(const SnapshotItem& item, EntryChange change) {
    Record record;
    record.kind = item.kind == SnapshotItem::Kind::file ? RecordKind::file : RecordKind::folder;
    record.change = change;
    record.depth = item.depth;
    if (const auto bytes = StatedBytes(item)) {
        record.sizeKnown = true;
        record.size = *bytes;
    }
    if (item.timeListed) {
        if (item.seconds) {
            record.timeKnown = true;
            record.mtime = *item.seconds;
        }
    }
    return record;
}

// NameOrderLess as a comparison of three outcomes: below zero when `a`
// comes first, zero when the names are the same.
int NameOrderCompare(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n) {
        // Equal bytes eight at a time; the two sides mostly name the same.
        while (n - i >= 8 && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
        while (i < n && a[i] == b[i]) ++i;
        if (i == n) break;
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Whether what both sides state of an entry differs.
bool Differs(const SnapshotItem& a, const SnapshotItem& b, bool folder) {
    if (!folder && a.sizeListed && b.sizeListed && !a.size.empty() && !b.size.empty() &&
        a.sizeIsNumber == b.sizeIsNumber && a.size != b.size)
        return true;
    // The same text is the same instant.
    if (a.time == b.time) return false;
    if (a.timeListed && b.timeListed && !a.time.empty() && !b.time.empty()) {
        const auto& ta = a.seconds;
        const auto& tb = b.seconds;
        // Instants compare across time zones; a time in another format
        // compares as text.
        return ta && tb ? *ta != *tb : a.time != b.time;
    }
    return false;
}

// The total size of one side, from the items taken from it: the listed
// folder's --du sum where the side states one (on the folder's leave),
// else the sum of what the folder and every entry state.
class SideTotal {
  public:
    void Count(const SnapshotItem& item) {
        if (item.kind == SnapshotItem::Kind::leave) {
            if (item.depth < 0) {
                m_stated = StatedBytes(item);
                m_statedPartial = item.partial;
            }
            return;
        }
        if (!item.IsFolderLike() && item.kind != SnapshotItem::Kind::file) return;
        if (const auto bytes = StatedBytes(item)) {
            m_sum += *bytes;
            m_any = true;
        } else {
            m_missing = true;
        }
    }

    void Fill(ComparedSide& side) const {
        if (m_stated) {
            side.size = m_stated;
            side.sizePartial = m_statedPartial;
        } else if (m_any) {
            side.size = m_sum;
            side.sizePartial = m_missing;
        }
    }

  private:
    std::optional<std::uint64_t> m_stated;
    bool m_statedPartial = false;
    std::uint64_t m_sum = 0;
    bool m_any = false;
    bool m_missing = false;
};

struct Trouble {
    std::string text;
    bool outOfOrder = false;
};

class Differ {
  public:
    Differ(SnapshotItems& older, SnapshotItems& newer, Spool& spool, bool all)
        : m_old(older), m_new(newer), m_spool(spool), m_all(all) {}

    // Both sides stand before the entries of a folder at `depth` - 1.
    void MergeLevel(int depth) {
        const auto level = static_cast<std::size_t>(depth);
        if (m_lastOld.size() <= level) {
            m_lastOld.resize(level + 1);
            m_lastNew.resize(level + 1);
        }
        m_lastOld[level].any = m_lastNew[level].any = false;
        for (;;) {
            const SnapshotItem& a = PeekOf(m_old, "the older snapshot");
            const SnapshotItem& b = PeekOf(m_new, "the newer snapshot");
            const bool oldDone = a.kind == SnapshotItem::Kind::leave;
            const bool newDone = b.kind == SnapshotItem::Kind::leave;
            if (oldDone && newDone) {
                Take(m_old);
                Take(m_new);
                return;
            }
            if (!oldDone) CheckOrder(m_lastOld[level], a.name, "the older snapshot");
            if (!newDone) CheckOrder(m_lastNew[level], b.name, "the newer snapshot");
            const int order = oldDone ? 1 : newDone ? -1 : NameOrderCompare(a.name, b.name);
            if (order < 0) {
                m_lastOld[level].Set(a.name);
                WriteSubtree(m_old, EntryChange::removed);
            } else if (order > 0) {
                m_lastNew[level].Set(b.name);
                WriteSubtree(m_new, EntryChange::added);
            } else {
                m_lastOld[level].Set(a.name);
                m_lastNew[level].Set(b.name);
                const bool aFolder = a.kind == SnapshotItem::Kind::folder;
                const bool bFolder = b.kind == SnapshotItem::Kind::folder;
                if (aFolder != bFolder) {
                    WriteSubtree(m_old, EntryChange::removed);
                    WriteSubtree(m_new, EntryChange::added);
                } else {
                    MergeEntry(depth, aFolder);
                }
            }
        }
    }

    bool Different() const { return m_different; }
    const WalkProgress& Counts() const { return m_counts; }
    const SideTotal& OlderTotal() const { return m_oldTotal; }
    const SideTotal& NewerTotal() const { return m_newTotal; }
    // The listed folders, taken before the merge.
    void CountRoots(const SnapshotItem& older, const SnapshotItem& newer) {
        m_oldTotal.Count(older);
        m_newTotal.Count(newer);
    }

  private:
    struct Pending {
        Record record;
        std::string name;
        bool written = false;
    };

    static const SnapshotItem& PeekOf(SnapshotItems& side, const char* which) {
        const SnapshotItem* item = side.Peek();
        if (item == nullptr) {
            throw Trouble{side.Error().empty() ? std::string(which) + " ends inside a folder"
                                               : std::string(which) + ": " + side.Error()};
        }
        if (item->kind == SnapshotItem::Kind::root || item->kind == SnapshotItem::Kind::report)
            throw Trouble{std::string(which) + " ends inside a folder"};
        return *item;
    }

    // The side's next item where the side holds it, until the side's next
    // item is taken; an `end` item at the end or on a fault.
    const SnapshotItem& Take(SnapshotItems& side) {
        static const SnapshotItem kEnd;
        const bool older = &side == &m_old;
        const SnapshotItem* item = side.Take();
        if (item == nullptr) return kEnd;
        (older ? m_oldTotal : m_newTotal).Count(*item);
        return *item;
    }

    // The name of the entry before, at one level of one side; its room is
    // kept for the next folder at that level.
    struct LastName {
        std::string name;
        bool any = false;
        void Set(const std::string& text) {
            name.assign(text);
            any = true;
        }
    };

    static void CheckOrder(const LastName& last, const std::string& name, const char* which) {
        if (!last.any) return;
        const int order = NameOrderCompare(last.name, name);
        // The walk's order is strict: an equal name is no question of order.
        if (order == 0) {
            throw Trouble{std::string(which) + " lists the name \"" + TerminalText(name) +
                          "\" twice in one folder"};
        }
        if (order > 0) {
            throw Trouble{std::string(which) +
                              " does not list its entries in the walk's own order (was it "
                              "written with a sort option?)",
                          true};
        }
    }

    void MergeEntry(int depth, bool folder) {
        {
            // Both are taken again below: a deep tree holds one name per
            // level here (the pending folder's).
            const SnapshotItem& a = Take(m_old);
            const SnapshotItem& b = Take(m_new);
            const bool changed = Differs(a, b, folder);
            const EntryChange change = changed ? EntryChange::changed : EntryChange::same;
            if (changed) m_different = true;
            if (!folder) {
                if (changed || m_all) Write(RecordOf(b, change), b.name);
                return;
            }
            m_pending.push_back(Pending{RecordOf(b, change), b.name, false});
            if (changed || m_all) WritePending();
        }
        MergeLevel(depth + 1);
        if (m_pending.back().written) m_spool.Leave(depth);
        m_pending.pop_back();
        m_written = std::min(m_written, m_pending.size());
    }

    // An entry only one side has, with everything below it.
    void WriteSubtree(SnapshotItems& side, EntryChange change) {
        m_different = true;
        int open = 0;
        do {
            const SnapshotItem& item = Take(side);
            switch (item.kind) {
                case SnapshotItem::Kind::file:
                    Write(RecordOf(item, change), item.name);
                    break;
                case SnapshotItem::Kind::folder:
                    Write(RecordOf(item, change), item.name);
                    ++open;
                    break;
                case SnapshotItem::Kind::leave:
                    m_spool.Leave(item.depth);
                    --open;
                    break;
                default:
                    throw Trouble{side.Error().empty() ? "a snapshot ends inside a folder"
                                                       : side.Error()};
            }
        } while (open > 0);
    }

    // The folders on the way that are not written yet are the last ones:
    // each write starts after those already written, not at the top.
    void WritePending() {
        for (; m_written < m_pending.size(); ++m_written) {
            Pending& folder = m_pending[m_written];
            m_spool.Put(folder.record, folder.name);
            ++m_counts.folders;
            folder.written = true;
        }
    }

    void Write(const Record& record, const std::string& name) {
        WritePending();
        m_spool.Put(record, name);
        if (record.kind == RecordKind::folder) {
            ++m_counts.folders;
        } else {
            ++m_counts.files;
        }
    }

    SnapshotItems& m_old;
    SnapshotItems& m_new;
    Spool& m_spool;
    bool m_all;
    bool m_different = false;
    SideTotal m_oldTotal;
    SideTotal m_newTotal;
    std::vector<Pending> m_pending;
    std::vector<LastName> m_lastOld;  // per level of the open folders
    std::vector<LastName> m_lastNew;
    std::size_t m_written = 0;  // m_pending's first entries that are written
    WalkProgress m_counts;
};

// The sizes and times of the record being written.
class RecordStatus final : public EntryStatusSource {
  public:
    EntryStatus RootStatus(const ListRoot&) override { return {}; }
    EntryStatus Status(const ListEntry&) override { return current; }
    EntryStatus current;
};

// A comparison of one folder with one folder: a snapshot of several would
// otherwise have all but its first left out, and their changes unseen.
void CheckOneRoot(SnapshotItems& side, const char* which) {
    if (AnotherRootFollows(side))
        throw Trouble{std::string(which) + " " + kSnapshotOfSeveralFolders};
}

SnapshotItem TakeRoot(SnapshotItems& side, const char* which) {
    SnapshotItem root;
    if (!side.Next(root) || root.kind != SnapshotItem::Kind::root) {
        throw Trouble{side.Error().empty() ? std::string(which) + " lists no folder"
                                           : std::string(which) + ": " + side.Error()};
    }
    return root;
}

}  // namespace

SnapshotDiffResult WriteSnapshotDiff(SnapshotItems& older, SnapshotItems& newer,
                                     std::FILE* spoolFile, const SnapshotDiffOptions& options,
                                     const DiffWriterFactory& makeWriter) {
    SnapshotDiffResult result;
    Spool spool(spoolFile);
    SnapshotItem oldRoot, newRoot;
    Differ differ(older, newer, spool, options.all);
    try {
        oldRoot = TakeRoot(older, "the older snapshot");
        newRoot = TakeRoot(newer, "the newer snapshot");
        differ.CountRoots(oldRoot, newRoot);
        differ.MergeLevel(0);
        CheckOneRoot(older, "the older snapshot");
        CheckOneRoot(newer, "the newer snapshot");
    } catch (const Trouble& trouble) {
        result.error = trouble.text;
        result.outOfOrder = trouble.outOfOrder;
        return result;
    }
    if (!spool.Finish() || spool.Failed()) {
        result.error = "the comparison could not be held in a temporary file";
        if (!options.spoolFolder.empty()) result.error += " in " + TerminalText(options.spoolFolder);
        return result;
    }

    RecordStatus status;
    const std::unique_ptr<ListOutput> writer = makeWriter(status);
    const std::string rootName = RootLineName(newRoot.name, kPathSeparator);
    const std::string created = SnapshotCreatedText(options.created);
    ListRoot root;
    root.path = newRoot.name;
    root.fullPath = newRoot.name;
    root.name = rootName;
    root.title = options.title;
    root.ruleName = options.ruleName;
    root.created = options.created;
    root.createdText = created;
    root.changes = true;
    root.comparedWith = oldRoot.name;
    root.older.folder = oldRoot.name;
    root.older.snapshotFile = options.olderFile;
    root.older.created = oldRoot.created;
    differ.OlderTotal().Fill(root.older);
    root.newer.folder = newRoot.name;
    root.newer.snapshotFile = options.newerFile;
    root.newer.created = newRoot.created;
    differ.NewerTotal().Fill(root.newer);
    root.driveLabel = newRoot.driveLabel;
    root.driveSize = newRoot.driveSize;
    writer->Begin(root);
    const EmptyFileFind find;  // an entry read back has no enumeration
    Record record;
    bool isLast = true;
    std::string name;
    while (spool.Read(record, isLast, name)) {
        if (record.kind == RecordKind::leave) {
            writer->LeaveFolder(record.depth);
            continue;
        }
        status.current = EntryStatus{};
        status.current.size = record.size;
        status.current.mtime = record.mtime;
        status.current.known = record.sizeKnown || record.timeKnown;
        const bool folder = record.kind == RecordKind::folder;
        writer->Entry(
            ListEntry{name, find, folder, record.depth, isLast, folder, {}, record.change});
    }
    writer->End(differ.Counts());
    result.counts = differ.Counts();
    result.outcome = differ.Different() ? SnapshotDiffResult::different : SnapshotDiffResult::same;
    return result;
}

}  // namespace folvex
