#include "writers/TextListWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "listing/SnapshotFormat.h"
#include "platform/Encoding.h"
#include "platform/HostPath.h"
#include "platform/StdioFile.h"
#include "writers/NameColors.h"

namespace folvex {

namespace {

struct Glyphs {
    std::string_view branch;
    std::string_view lastBranch;
    std::string_view barGroup;
    // What goes before and after a line's glyphs: the switch to the
    // terminal's line-drawing set and back.
    std::string_view open = {};
    std::string_view close = {};
};

constexpr std::string_view kSpaceGroup = "  \t";

constexpr Glyphs kGlyphs[] = {
    {"\xA9\xC0", "\xA9\xB8", "\xA9\xA6\t"},              // gb18030
    {"\xE2\x94\x9C", "\xE2\x94\x94", "\xE2\x94\x82\t"},  // utf8
    {"|-", "`-", "| \t"},                                // ascii
    // vt100: 't', 'm', 'q' and 'x' are the tee, the corner, the line and
    // the bar of the DEC special graphics set that ESC ( 0 selects.
    {"tq", "mq", "x \t", "\x1B(0", "\x1B(B"},
    {"\xC3\xC4", "\xC0\xC4", "\xB3 \t"},  // cp437
};

const Glyphs& GlyphsOf(ListCharset charset) { return kGlyphs[static_cast<std::size_t>(charset)]; }

std::string DepthText(const ListRoot& root) {
    if (root.levels) return std::to_string(*root.levels) + " level(s).";
    return root.unknownLevelMode ? "unknown error." : "all levels.";
}

}  // namespace

std::optional<ListCharset> ParseListCharset(std::string_view name) {
    if (EqualNoCase(name, "gb18030")) return ListCharset::gb18030;
    if (EqualNoCase(name, "utf-8") || EqualNoCase(name, "utf8")) return ListCharset::utf8;
    if (EqualNoCase(name, "ascii")) return ListCharset::ascii;
    if (EqualNoCase(name, "cp437") || EqualNoCase(name, "ibm437")) return ListCharset::cp437;
    return std::nullopt;
}

std::string FileUrl(std::string_view host, std::string_view fullPath, char separator) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string url = "file://";
    url += host;
    // C:\x is /C:/x in a URL.
    if (separator == '\\' && !fullPath.empty() && fullPath.front() != '\\') url += '/';
    for (const char c : fullPath) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == separator || c == '/') {
            url += '/';
        } else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                   (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                   (c == ':' && separator == '\\')) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

std::string CreationLine(const std::tm& t) {
    static constexpr std::array<const char*, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const int month = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
    char text[128];
    std::snprintf(text, sizeof text, "This file was created on %s %02d, %d, %02d:%02d,\n",
                  kMonths[static_cast<std::size_t>(month)], t.tm_mday, t.tm_year + 1900, t.tm_hour,
                  t.tm_min);
    return text;
}

TextListWriter::TextListWriter(CStdioFile& file, const ListFormat& format, ListNameStyle style)
    : m_file(file),
      m_format(format),
      m_style(std::move(style)),
      m_plainLines(m_style.indent && !m_style.fullPath && !m_style.colors && !m_style.quote &&
                   !m_style.linkHost && m_format.nonPrintable != NonPrintable::asIs &&
                   GlyphsOf(m_format.charset).open.empty()) {}

void TextListWriter::AppendText(std::string& out, std::string_view hostText) const {
    const TextTarget target = m_format.terminal ? TextTarget::terminal : TextTarget::file;
    if (m_format.charset == ListCharset::gb18030) {
        AppendListText(out, hostText, target, HostBackslashRule(), m_format.nonPrintable);
    } else {
        AppendUtf8ListText(out, hostText, target, HostBackslashRule(), m_format.nonPrintable);
    }
}

void TextListWriter::AppendName(std::string& out, std::string_view hostText,
                                std::string& quoted) const {
    if (!m_style.quote) {
        AppendText(out, hostText);
        return;
    }
    quoted.clear();
    AppendText(quoted, hostText);
    for (const char c : quoted) {
        if (c == '"') out += '\\';
        out += c;
    }
}

void TextListWriter::Begin(const ListRoot& root) {
    m_prefix.clear();
    m_prefixLengths.clear();
    m_line.clear();
    m_path.clear();
    m_linkPath.clear();
    m_linkPathLengths.clear();
    if (m_style.linkHost) {
        m_linkPath = root.fullPath;
        if (m_linkPath.empty() || m_linkPath.back() != kPathSeparator) m_linkPath += kPathSeparator;
    }
    if (m_style.fullPath) {
        // Joined with the host's separator, as the listed folder's path is.
        m_path = root.path;
        if (m_path.empty() || m_path.back() != kPathSeparator) m_path += kPathSeparator;
    }
    if (m_format.header) {
        m_line = CreationLine(root.created);
        m_line += "by ";
        m_line += root.title;
        m_line += ", using the rule [";
        AppendText(m_line, root.ruleName);
        m_line += "].\nDirectory depth: ";
        m_line += DepthText(root);
        m_line += "\n\n";
    }
    AppendText(m_line, root.name);
    m_line += '\n';
    m_file.WriteString(m_line);
}

void TextListWriter::AppendEntryLine(std::string& out, const LineParts& parts,
                                     std::string_view name, bool isFolder, bool isLast,
                                     std::string& quoted) const {
    const Glyphs& glyphs = GlyphsOf(m_format.charset);
    // A comparison's mark comes first, so the marks stand in one column;
    // the details come after the glyphs, or with --metafirst before them.
    const auto appendDetails = [this, &out, &parts] {
        if (parts.change != EntryChange::none) out += ChangeMark(parts.change);
        if (!parts.details.empty()) AppendText(out, parts.details);
    };
    if (m_style.metaFirst) appendDetails();
    if (m_style.indent) {
        out += glyphs.open;
        out += parts.prefix;
        out += isLast ? glyphs.lastBranch : glyphs.branch;
        out += glyphs.close;
    }
    if (!m_style.metaFirst) appendDetails();
    if (isFolder) out += '<';
    if (m_style.linkHost) {
        // OSC 8 as ls writes it: ESC ] 8 ; ; URL BEL, the name, ESC ] 8 ; ; BEL.
        out += "\x1B]8;;";
        out += FileUrl(*m_style.linkHost, parts.linkPath, kPathSeparator);
        out += '\a';
    }
    const std::string_view color =
        m_style.colors ? m_style.colors->For(name, isFolder) : std::string_view();
    if (!color.empty()) {
        out += "\033[";
        out += color;
        out += 'm';
    }
    if (m_style.quote) out += '"';
    if (m_style.fullPath) AppendName(out, parts.fullPath, quoted);
    AppendName(out, name, quoted);
    if (m_style.quote) out += '"';
    if (!color.empty()) out += m_style.colors->Reset();
    if (m_style.linkHost) out += "\x1B]8;;\a";
    if (parts.mark != '\0') out += parts.mark;
    if (isFolder) out += '>';
}

void TextListWriter::Entry(const ListEntry& entry) {
    const Glyphs& glyphs = GlyphsOf(m_format.charset);
    m_line.clear();
    LineParts parts{m_prefix, m_path, {}, entry.details, entry.change, entry.mark};
    const std::size_t folderPath = m_linkPath.size();
    if (m_style.linkHost) {
        m_linkPath += entry.name;
        parts.linkPath = m_linkPath;
    }
    AppendEntryLine(m_line, parts, entry.name, entry.isFolder, entry.isLast, m_quoted);
    m_linkPath.resize(folderPath);
    if (m_format.nonPrintable == NonPrintable::asIs) {
        // A name as it is may hold a line feed, which the file's text mode
        // turns into its line end as any other.
        m_line += '\n';
        m_file.WriteString(m_line);
    } else {
        m_file.WriteLine(m_line);
    }
    if (entry.entered) {
        m_prefixLengths.push_back(m_prefix.size());
        m_prefix += entry.isLast ? kSpaceGroup : glyphs.barGroup;
        if (m_style.fullPath) {
            m_pathLengths.push_back(m_path.size());
            m_path += entry.name;
            m_path += kPathSeparator;
        }
        if (m_style.linkHost) {
            m_linkPathLengths.push_back(m_linkPath.size());
            m_linkPath += entry.name;
            m_linkPath += kPathSeparator;
        }
    }
    // Below the line, in the column of what the folder holds.
    if (!entry.info.empty()) WriteInfoLines(entry);
}

// tree's braces around a .info comment, on lines of their own below the
// entry, in the column of what is below it: m_prefix is already that of an
// entered folder's entries.
void TextListWriter::WriteInfoLines(const ListEntry& entry) {
    const Glyphs& glyphs = GlyphsOf(m_format.charset);
    const bool ascii = m_format.charset == ListCharset::ascii;
    std::string prefix;
    if (m_style.indent) {
        prefix = m_prefix;
        if (!entry.entered) prefix += entry.isLast ? kSpaceGroup : glyphs.barGroup;
    }
    const std::string_view info = entry.info;
    const std::size_t lines = static_cast<std::size_t>(std::count(info.begin(), info.end(), '\n')) + 1;
    std::string text;
    std::size_t at = 0;
    for (std::size_t n = 0; n < lines; ++n) {
        auto end = info.find('\n', at);
        if (end == std::string_view::npos) end = info.size();
        text += prefix;
        // "{" alone, else U+23A7, U+23AA and U+23A9 (/, | and \ in ascii),
        // which the charset's conversion writes as every other text.
        const std::string_view brace = lines == 1 ? "{"
                                       : n == 0   ? (ascii ? "/" : "\xE2\x8E\xA7")
                                       : n + 1 == lines ? (ascii ? "\\" : "\xE2\x8E\xA9")
                                                        : (ascii ? "|" : "\xE2\x8E\xAA");
        if (brace.size() == 1) {
            text += brace;
        } else {
            AppendText(text, brace);
        }
        text += ' ';
        AppendText(text, info.substr(at, end - at));
        text += '\n';
        at = end + 1;
    }
    m_file.WriteString(text);
}

void TextListWriter::LeaveFolder(int depth) {
    const auto level = static_cast<std::size_t>(depth);
    if (level < m_prefixLengths.size()) {
        m_prefix.resize(m_prefixLengths[level]);
        m_prefixLengths.resize(level);
    }
    if (level < m_pathLengths.size()) {
        m_path.resize(m_pathLengths[level]);
        m_pathLengths.resize(level);
    }
    if (level < m_linkPathLengths.size()) {
        m_linkPath.resize(m_linkPathLengths[level]);
        m_linkPathLengths.resize(level);
    }
}

void TextListWriter::End(const WalkProgress&) {}

// A line with the entry's path grows with the folder's depth, and the walk
// holds the lines of every folder on its path: those are written entry by
// entry.
const AheadLines* TextListWriter::LinesAhead() const {
    // --metafirst's details stand before the glyphs, where the walk puts
    // the prefix of deep lines: those too go entry by entry.
    return m_style.fullPath || m_style.linkHost || m_style.metaFirst ? nullptr : this;
}

void TextListWriter::PutLines(std::string_view lines) { m_file.WriteBytes(lines); }

void TextListWriter::AppendPrefixGroup(std::string& out, bool isLast) const {
    if (!m_style.indent) return;
    out += isLast ? kSpaceGroup : GlyphsOf(m_format.charset).barGroup;
}

// Entry's line, with the file's line end: where the names are written as
// they are, each line feed in them too, as the file's text mode turns it.
// The plain list's, the most common, at the shortest: glyphs, the details
// and mark of a writer in front, the name escaped (no line feed is left in
// it) and the line end.
void TextListWriter::AppendEntry(std::string& out, std::string_view prefix,
                                 const AheadEntry& entry) const {
    const std::string_view lineEnd = m_file.LineEnd();
    if (m_plainLines) {
        const Glyphs& glyphs = GlyphsOf(m_format.charset);
        out += prefix;
        out += entry.isLast ? glyphs.lastBranch : glyphs.branch;
        if (!entry.details.empty()) AppendText(out, entry.details);
        if (entry.isFolder) out += '<';
        AppendText(out, entry.name);
        if (entry.mark != '\0') out += entry.mark;
        if (entry.isFolder) out += '>';
        out += lineEnd;
        return;
    }
    std::string quoted;
    const std::size_t begin = out.size();
    LineParts parts{prefix};
    parts.details = entry.details;
    parts.mark = entry.mark;
    AppendEntryLine(out, parts, entry.name, entry.isFolder, entry.isLast, quoted);
    if (m_format.nonPrintable == NonPrintable::asIs && lineEnd.size() > 1 &&
        out.find('\n', begin) != std::string::npos) {
        const std::string line = out.substr(begin);
        out.resize(begin);
        for (const char c : line) {
            if (c == '\n') {
                out += lineEnd;
            } else {
                out += c;
            }
        }
    }
    out += lineEnd;
}

std::string_view TextListWriter::LineOpening() const {
    return m_style.indent ? GlyphsOf(m_format.charset).open : std::string_view();
}

}  // namespace folvex
