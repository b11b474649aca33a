/*
 * Writes folder listings as one JSON array in the shape of tree -J. For each listed folder the
 * calls run Begin, then Entry per item with LeaveFolder closing each entered folder, then End; the
 * End of the last list closes the array. The text gathers in m_buffer, which is the
 * SnapshotBuffer's own string, until a Flush hands it to the sink. m_open holds a record per open
 * folder with the root at index 0, so an entry at depth d has level d + 1.
 */
#include "writers/JsonListWriter.h"

#include <algorithm>

#include "platform/HostPath.h"

namespace folvex {

namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;

}  // namespace

SnapshotBuffer::SnapshotBuffer(SnapshotSink sink) : m_sink(std::move(sink)) {
    m_text.reserve(kFlushBytes + 4096);
}

void SnapshotBuffer::Flush(bool always) {
    if (m_text.empty() || (!always && m_text.size() < kFlushBytes)) return;
    m_sink(m_text);
    m_text.clear();
}

// With 60 KiB held, 200 KiB more are cut like this: 4 KiB fill the buffer and 64 KiB go out, three
// pieces of 64 KiB go straight to the sink uncopied, and the last 4 KiB stay in the buffer.
void SnapshotBuffer::Put(std::string_view bytes) {
    while (!bytes.empty()) {
        if (m_text.empty() && bytes.size() >= kFlushBytes) {
            m_sink(bytes.substr(0, kFlushBytes));
            bytes.remove_prefix(kFlushBytes);
            continue;
        }
        // The text can already exceed kFlushBytes, since LeaveFolder appends without flushing. The
        // unsigned difference then wraps to a huge number, min takes all the bytes left, and the
        // Flush below sends everything at once.
        const std::size_t taken = std::min(kFlushBytes - m_text.size(), bytes.size());
        m_text += bytes.substr(0, taken);
        bytes.remove_prefix(taken);
        Flush(false);
    }
}

JsonListWriter::JsonListWriter(SnapshotSink sink, EntryDetailOptions options,
                               EntryStatusSource* statusSource, JsonListStyle style)
    : m_out(std::move(sink)), m_details(std::move(options), statusSource), m_style(style) {}

void JsonListWriter::Indent(std::size_t level) { m_buffer.append(2 * level, ' '); }

// The text as Entry, LeaveFolder and OpenContentsOfParent write it: an
// entry's object is its members, then what it holds, then '}' and the line
// feed of the last in its folder; the comma and line feed after any other
// come with the next entry. Each level indents by two blanks more.
const AheadLines* JsonListWriter::LinesAhead() const {
    // Entry joins each name to m_path under -f, while AppendEntry writes entry.name alone, so full
    // paths must take the Entry route.
    return m_details.Ahead() && !m_style.fullPath ? this : nullptr;
}

void JsonListWriter::PutLines(std::string_view lines) { m_out.Put(lines); }

void JsonListWriter::StatusNotRead(const std::string& path, int osError) {
    m_details.NotRead(path, osError);
}

void JsonListWriter::AppendPrefixGroup(std::string& out, bool) const { out += "  "; }

bool JsonListWriter::Statuses() const { return m_details.Options().Any(); }

void JsonListWriter::AppendOpening(std::string& out, int) const { out += ",\"contents\":[\n"; }

void JsonListWriter::AppendClosing(std::string& out, std::string_view prefix, int) const {
    out += prefix;
    out += "  ]";
}

void JsonListWriter::AppendBetween(std::string& out, int) const { out += ",\n"; }

// Has to match Entry in the order of members and in the indent. Entry indents depth 0 by 2 * (1 +
// 1) = 4 blanks, which here is an empty prefix and four blanks; each deeper level adds a group
// from AppendPrefixGroup.
void JsonListWriter::AppendEntry(std::string& out, std::string_view prefix,
                                 const AheadEntry& entry) const {
    out += prefix;
    out += "    ";
    out += entry.isFolder ? "{\"type\":\"directory\",\"name\":" : "{\"type\":\"file\",\"name\":";
    AppendJsonString(out, entry.name);
    const EntryDetailOptions& options = m_details.Options();
    if (!options.Any()) return;
    const EntryStatus status = m_details.AheadStatus(entry.status);
    EntryDetails::AppendJsonFacts(out, options, status, JsonFlavor::plain);
    if (options.Sizes()) {
        out += ",\"size\":";
        EntryDetails::AppendJsonSize(out, options, status.size, EntryDetails::StateOf(status),
                                     false);
    }
    if (options.time) {
        out += ",\"time\":";
        if (status.known) {
            AppendJsonString(out, m_details.AheadTime(status));
        } else {
            out += "null";
        }
    }
}

void JsonListWriter::AppendEntryEnd(std::string& out, const AheadEntry& entry) const {
    out += entry.isLast ? "}\n" : "}";
}

// Each folder's "contents" opens with its first listed entry, so a folder
// with none is written as tree writes it, without "contents".
void JsonListWriter::OpenContentsOfParent(std::size_t level) {
    OpenFolder& parent = m_open[level - 1];
    if (!parent.hasContents) {
        m_buffer += ",\"contents\":[\n";
        parent.hasContents = true;
    }
}

// Writes the size and time m_details stands at now, so m_details must have been moved to the right
// entry or folder first. An unknown time becomes null, which keeps the member in place.
void JsonListWriter::AppendDetails() {
    const EntryDetailOptions& options = m_details.Options();
    if (options.Sizes()) {
        m_buffer += ",\"size\":";
        m_details.AppendJsonSize(m_buffer);
        if (m_details.GetSizeState() == SizeState::partial) m_buffer += ",\"partial\":true";
    }
    if (options.time) {
        m_buffer += ",\"time\":";
        if (m_details.Known()) {
            AppendJsonString(m_buffer, m_details.Time());
        } else {
            m_buffer += "null";
        }
    }
}

void JsonListWriter::Begin(const ListRoot& root) {
    m_open.assign(1, OpenFolder{});
    m_details.Begin(root);
    // Several folders are objects of one array, the report after the last.
    if (root.firstList) {
        m_buffer += "[\n";
        m_lists = 0;
    }
    ++m_lists;
    m_lastList = root.lastList;
    Indent(1);
    m_buffer += "{\"type\":\"directory\",\"name\":";
    AppendJsonString(m_buffer, root.fullPath);
    if (m_style.fullPath) {
        m_path = root.path;
        // With '/' as separator, "src" becomes "src/" and "src/" stays as it is, so Entry can
        // append a name directly.
        if (m_path.empty() || m_path.back() != kPathSeparator) m_path += kPathSeparator;
        m_pathLengths.clear();
    }
    // The date and the drive, for a catalog that reads the snapshot back;
    // they stand before the contents, so a streaming reader has them first.
    m_created = SnapshotCreatedText(root.created, root.createdText);
    m_buffer += ",\"created\":";
    AppendJsonString(m_buffer, m_created);
    if (root.driveLabel || root.driveSize) {
        m_buffer += ",\"drive\":{";
        if (root.driveLabel) {
            m_buffer += "\"label\":";
            AppendJsonString(m_buffer, *root.driveLabel);
        }
        if (root.driveSize) {
            if (root.driveLabel) m_buffer += ',';
            m_buffer += "\"size\":" + std::to_string(*root.driveSize);
        }
        m_buffer += '}';
    }
    if (root.changes) {
        m_buffer += ",\"against\":";
        AppendJsonString(m_buffer, root.comparedWith);
    }
    m_details.AppendJsonFacts(m_buffer);
    // Under --du the root's sum is known only after the walk, so its size and time are left to
    // CloseFolder(0) in End.
    m_open[0].detailsWait = m_details.Options().du;
    if (!m_open[0].detailsWait) AppendDetails();
}

void JsonListWriter::Entry(const ListEntry& entry) {
    const auto level = static_cast<std::size_t>(entry.depth) + 1;
    OpenContentsOfParent(level);
    // Has to come before AppendJsonFacts and AppendDetails, which read the entry m_details stands
    // at.
    const bool detailsWait = m_details.Entry(entry);
    Indent(level + 1);
    m_buffer +=
        entry.isFolder ? "{\"type\":\"directory\",\"name\":" : "{\"type\":\"file\",\"name\":";
    if (m_style.fullPath) {
        // The name joins m_path for this one string and is cut off again, as the siblings share
        // the folder's path.
        const std::size_t folderPath = m_path.size();
        m_path += entry.name;
        AppendJsonString(m_buffer, m_path);
        m_path.resize(folderPath);
    } else {
        AppendJsonString(m_buffer, entry.name);
    }
    if (entry.change != EntryChange::none) {
        m_buffer += ",\"change\":\"";
        m_buffer += ChangeWord(entry.change);
        m_buffer += '"';
    }
    m_details.AppendJsonFacts(m_buffer);
    if (!entry.info.empty()) {
        m_buffer += ",\"info\":";
        AppendJsonString(m_buffer, entry.info);
    }
    if (!detailsWait) AppendDetails();
    // An entered folder stays open, without its brace, until LeaveFolder. Its record keeps isLast
    // because LeaveFolder is given only the depth but must choose between comma and plain line
    // feed.
    if (entry.isFolder && entry.entered) {
        if (m_style.fullPath) {
            m_pathLengths.push_back(m_path.size());
            m_path += entry.name;
            m_path += kPathSeparator;
        }
        m_open.resize(level + 1);
        m_open[level] = OpenFolder{false, entry.isLast, detailsWait};
    } else {
        m_buffer += entry.isLast ? "}\n" : "},\n";
    }
    m_out.Flush(false);
}

// Ends the object at this level: the bracket only if an entry opened "contents", then the details
// that waited for the sum, then the brace. The caller adds what separates it from the next object.
void JsonListWriter::CloseFolder(std::size_t level) {
    const OpenFolder folder = m_open[level];
    if (folder.hasContents) {
        Indent(level + 1);
        m_buffer += ']';
    }
    if (folder.detailsWait) AppendDetails();
    m_buffer += '}';
}

void JsonListWriter::LeaveFolder(int depth) {
    const auto level = static_cast<std::size_t>(depth) + 1;
    if (level >= m_open.size()) return;
    // Comes before CloseFolder, so that waiting details are those of the folder being left and not
    // of its last entry.
    m_details.LeaveFolder();
    if (m_style.fullPath && !m_pathLengths.empty()) {
        m_path.resize(m_pathLengths.back());
        m_pathLengths.pop_back();
    }
    CloseFolder(level);
    m_buffer += m_open[level].isLast ? "\n" : ",\n";
    m_open.resize(level);
}

void JsonListWriter::End(const WalkProgress& counts) {
    m_details.End();
    CloseFolder(0);
    // More listed folders follow, so the array stays open and the comma precedes the object of the
    // next Begin. The counts passed with this call are not used.
    if (!m_lastList) {
        m_buffer += ",\n";
        m_out.Flush(false);
        return;
    }
    if (!m_style.report) {
        // As tree -J --noreport ends its array.
        m_buffer += "\n\n]\n";
        m_out.Flush(true);
        return;
    }
    // tree -J puts the separator of the two objects on a line of its own.
    m_buffer += "\n,\n";
    Indent(1);
    m_buffer += "{\"type\":\"report\"";
    if (m_details.Options().du) {
        m_buffer += ",\"size\":";
        m_buffer += std::to_string(m_details.Size());
        if (m_details.GetSizeState() == SizeState::partial) m_buffer += ",\"partial\":true";
    }
    m_buffer += ",\"directories\":";
    // The listed folders themselves are added from m_lists: one listed folder with counts.folders
    // at 3 gives 4.
    m_buffer += std::to_string(counts.folders + m_lists);
    m_buffer += ",\"files\":";
    m_buffer += std::to_string(counts.files);
    m_buffer += ",\"created\":";
    AppendJsonString(m_buffer, m_created);
    m_buffer += "}\n]\n";
    m_out.Flush(true);
}

}  // namespace folvex
