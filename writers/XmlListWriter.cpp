/*
 * Writes one or more folder listings as a single XML document, in which entries are elements
 * nested as their folders are, with size, time and info as attributes. Begin, Entry, LeaveFolder
 * and End build the text in m_buffer as the walk goes, and share m_openStart, which tells whether
 * the last start tag still has its line open. Where LinesAhead allows it, the const Append methods
 * build the same elements from their arguments alone, and PutLines passes finished text to m_out.
 * Begin of the first list opens the document and End of the last one closes it.
 */
#include "writers/XmlListWriter.h"

#include <utility>

#include "platform/HostPath.h"

namespace folvex {

// Works in two passes: the host text becomes UTF-8 with its control characters shown, then the
// markup characters are replaced. With lineBreaks the text is converted line by line, so that its
// line feeds bypass that conversion and reach the second pass, where "a\nb" becomes a, &#10;, b.
void AppendMarkupText(std::string& out, std::string_view hostText, MarkupFlavor flavor,
                      NonPrintable shown, bool lineBreaks) {
    // Markup never holds a control character as it is: -N shows the escapes.
    const NonPrintable escapes =
        shown == NonPrintable::questionMark ? NonPrintable::questionMark : NonPrintable::escaped;
    std::string text;
    std::size_t start = 0;
    // The bound is inclusive so that empty text, and the empty piece after a final line feed,
    // still take one turn, which then ends at the break.
    while (start <= hostText.size()) {
        const std::size_t end = lineBreaks ? hostText.find('\n', start) : std::string_view::npos;
        const std::string_view line =
            hostText.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        AppendUtf8ListText(text, line, TextTarget::file, HostBackslashRule(), escapes);
        if (end == std::string_view::npos) break;
        text += '\n';
        start = end + 1;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += flavor == MarkupFlavor::xml ? "&apos;" : "'";
                break;
            case '\n':
                // A bare line feed in an attribute would be read back as a blank; the character
                // reference keeps it.
                out += "&#10;";
                break;
            default:
                // U+FFFE and U+FFFF are valid UTF-8 but not allowed in XML, even as references, so
                // their three bytes are spelled out as visible escapes.
                if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF' &&
                    (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
                    out += text[i + 2] == '\xBE' ? "\\xEF\\xBF\\xBE" : "\\xEF\\xBF\\xBF";
                    i += 2;
                } else {
                    out += c;
                }
        }
    }
}

XmlListWriter::XmlListWriter(SnapshotSink sink, EntryDetailOptions options,
                             EntryStatusSource* statusSource, JsonListStyle style,
                             NonPrintable shown)
    : m_out(std::move(sink)),
      m_details(std::move(options), statusSource),
      m_style(style),
      m_shown(shown) {}

// Reads the size and time that m_details holds at the moment, so m_details.Begin or
// m_details.Entry must have run for this element first.
void XmlListWriter::AppendAttributes(std::string_view info) {
    const EntryDetailOptions& options = m_details.Options();
    if (options.Sizes() && m_details.Known()) {
        m_buffer += " size=\"";
        m_buffer += std::to_string(m_details.Size());
        m_buffer += '"';
    }
    if (options.time && m_details.Known()) {
        m_buffer += " time=\"";
        AppendMarkupText(m_buffer, m_details.Time(), MarkupFlavor::xml);
        m_buffer += '"';
    }
    if (!info.empty()) {
        m_buffer += " info=\"";
        AppendMarkupText(m_buffer, info, MarkupFlavor::xml, m_shown, true);
        m_buffer += '"';
    }
}

void XmlListWriter::Begin(const ListRoot& root) {
    m_details.Begin(root);
    if (root.firstList) {
        m_buffer += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tree>\n";
        m_lists = 0;
    }
    // Counts the listed folders over the whole document, for the report in End.
    ++m_lists;
    m_lastList = root.lastList;
    m_buffer += "  <directory name=\"";
    AppendMarkupText(m_buffer, root.path, MarkupFlavor::xml, m_shown);
    m_buffer += '"';
    AppendAttributes({});
    // The listed folder's end tag has a line of its own also when nothing
    // is listed in it, as tree writes it.
    m_buffer += ">\n";
    m_openStart = false;
    if (m_style.fullPath) {
        m_path = root.path;
        if (m_path.empty() || m_path.back() != kPathSeparator) m_path += kPathSeparator;
        m_pathLengths.clear();
    }
}

void XmlListWriter::Entry(const ListEntry& entry) {
    m_details.Entry(entry);
    // The folder entered just before left its line open; its first entry ends that line.
    if (m_openStart) m_buffer += '\n';
    m_openStart = false;
    // Four blanks at depth 0, one step inside the listed folder's two, and eight at depth 2.
    m_buffer.append(2 * static_cast<std::size_t>(entry.depth) + 4, ' ');
    const std::string_view element = entry.isFolder ? "directory" : "file";
    m_buffer += '<';
    m_buffer += element;
    m_buffer += " name=\"";
    if (m_style.fullPath) {
        // m_path ends in a separator and is lent to the name only for this line, then cut back to
        // the folder's path.
        const std::size_t folderPath = m_path.size();
        m_path += entry.name;
        AppendMarkupText(m_buffer, m_path, MarkupFlavor::xml, m_shown);
        m_path.resize(folderPath);
    } else {
        AppendMarkupText(m_buffer, entry.name, MarkupFlavor::xml, m_shown);
    }
    m_buffer += '"';
    AppendAttributes(entry.info);
    if (entry.isFolder && entry.entered) {
        m_buffer += '>';
        m_openStart = true;
        if (m_style.fullPath) {
            // The length before the name is added, which LeaveFolder restores; each entered folder
            // needs its own LeaveFolder.
            m_pathLengths.push_back(m_path.size());
            m_path += entry.name;
            m_path += kPathSeparator;
        }
    } else {
        m_buffer += "></";
        m_buffer += element;
        m_buffer += ">\n";
    }
    m_out.Flush(false);
}

void XmlListWriter::LeaveFolder(int depth) {
    m_details.LeaveFolder();
    if (m_style.fullPath && !m_pathLengths.empty()) {
        m_path.resize(m_pathLengths.back());
        m_pathLengths.pop_back();
    }
    // A folder with nothing listed in it closes on its own line, as tree's.
    if (!std::exchange(m_openStart, false))
        m_buffer.append(2 * static_cast<std::size_t>(depth) + 4, ' ');
    m_buffer += "</directory>\n";
}

// The elements as Entry and LeaveFolder write them: a folder's start tag
// ends its entry's text, and what it holds starts on a line of its own and
// ends with the indent of its end tag, two blanks more at each level. The
// listed folder's start and end tags have lines of their own.
const AheadLines* XmlListWriter::LinesAhead() const {
    // AppendEntry writes the bare name, so full paths have to go through Entry, which keeps
    // m_path.
    return m_details.Ahead() && !m_style.fullPath ? this : nullptr;
}

void XmlListWriter::PutLines(std::string_view lines) { m_out.Put(lines); }

void XmlListWriter::StatusNotRead(const std::string& path, int osError) {
    m_details.NotRead(path, osError);
}

// The same two blanks whether or not the folder is the last; with AppendEntry's four, two groups
// give the eight blanks Entry writes at depth 2.
void XmlListWriter::AppendPrefixGroup(std::string& out, bool) const { out += "  "; }

bool XmlListWriter::Statuses() const { return m_details.Options().Any(); }

void XmlListWriter::AppendOpening(std::string& out, int depth) const {
    // At depth 0 Begin has already ended the listed folder's line.
    if (depth > 0) out += '\n';
}

// The prefix is that of the folder's contents, one group deeper than its own: contents at depth 1
// give two blanks plus two, the four that LeaveFolder(0) writes. At depth 0 the end tag is left to
// End.
void XmlListWriter::AppendClosing(std::string& out, std::string_view prefix, int depth) const {
    if (depth == 0) return;
    out += prefix;
    out += "  ";
}

void XmlListWriter::AppendEntry(std::string& out, std::string_view prefix,
                                const AheadEntry& entry) const {
    out += prefix;
    out += "    ";
    out += entry.isFolder ? "<directory name=\"" : "<file name=\"";
    AppendMarkupText(out, entry.name, MarkupFlavor::xml, m_shown);
    out += '"';
    const EntryDetailOptions& options = m_details.Options();
    if (options.Sizes() || options.time) {
        // The status comes with the entry, not from the current one in m_details, which belongs to
        // the walk.
        const EntryStatus status = m_details.AheadStatus(entry.status);
        if (options.Sizes() && status.known) {
            out += " size=\"";
            out += std::to_string(status.size);
            out += '"';
        }
        if (options.time && status.known) {
            out += " time=\"";
            AppendMarkupText(out, m_details.AheadTime(status), MarkupFlavor::xml);
            out += '"';
        }
    }
    // Left without an end tag, which AppendEntryEnd adds, so that a folder's contents can go
    // between.
    out += '>';
}

void XmlListWriter::AppendEntryEnd(std::string& out, const AheadEntry& entry) const {
    out += entry.isFolder ? "</directory>\n" : "</file>\n";
}

void XmlListWriter::End(const WalkProgress& counts) {
    m_details.End();
    m_buffer += "  </directory>\n";
    if (m_lastList) {
        if (m_style.report) {
            m_buffer += "  <report>\n    <directories>";
            // The listed folders are added to the count: 5 folders in two lists are reported as 7.
            m_buffer += std::to_string(counts.folders + m_lists);
            m_buffer += "</directories>\n    <files>";
            m_buffer += std::to_string(counts.files);
            m_buffer += "</files>\n  </report>\n";
        }
        m_buffer += "</tree>\n";
    }
    m_out.Flush(m_lastList);
}

}  // namespace folvex
