/*
 * Writes the listing as one HTML page in the manner of tree -H. Begin writes the intro before the
 * first listed folder and then that folder's own line, Entry writes a line of glyphs, details and
 * link, and End adds report and outro after the last folder. m_prefix and m_path carry the
 * position between calls: Entry extends both for an entered folder and notes their old lengths,
 * and LeaveFolder cuts them back, so the calls must nest.
 */
#include "writers/LinkedHtmlWriter.h"

#include <cstdio>

#include "writers/XmlListWriter.h"

namespace folvex {

namespace {

constexpr std::string_view kBranch = "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80 ";      // "├── "
constexpr std::string_view kLastBranch = "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80 ";  // "└── "
// As tree writes them: the bar's group with two no-break spaces, the empty
// group with three character references.
constexpr std::string_view kBarGroup = "\xE2\x94\x82\xC2\xA0\xC2\xA0 ";
constexpr std::string_view kSpaceGroup = "&nbsp;&nbsp;&nbsp; ";

// Four chars hold '%', two hex digits and the closing null. The unsigned type keeps a byte above
// 7F at two digits: 0xE9 gives "%E9".
void AppendPercent(std::string& out, unsigned char byte) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", byte);
    out += hex;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

// The page's own intro and outro, when --hintro and --houtro do not replace
// them. The title is escaped where it goes.
void AppendIntro(std::string& out, std::string_view title) {
    out +=
        "<!DOCTYPE html>\n<html>\n<head>\n"
        " <meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
        " <meta name=\"generator\" content=\"folvex-list\">\n <title>";
    AppendMarkupText(out, title, MarkupFlavor::html);
    out +=
        "</title>\n <style type=\"text/css\">\n"
        "  body, p { font-family: monospace, sans-serif; }\n"
        "  p { margin: 0; padding: 0; }\n"
        "  a { text-decoration: none; }\n"
        "  a:hover { text-decoration: underline; }\n"
        " </style>\n</head>\n<body>\n\t<h1>";
    AppendMarkupText(out, title, MarkupFlavor::html);
    out += "</h1><p>\n";
}

constexpr std::string_view kOutro = "\t<hr>\n</body>\n</html>\n";

}  // namespace

// Works byte by byte, so a UTF-8 letter of two bytes becomes two %HH groups. '%' is encoded too,
// since a name is raw text: "50% a&b" gives "50%25%20a&amp;b".
void AppendUrlPath(std::string& out, std::string_view bytes, bool ampersandAsReference) {
    constexpr std::string_view kKept = "/!$'()*,;=@";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte) || kKept.find(c) != std::string_view::npos) {
            out += c;
        } else if (c == '&') {
            out += ampersandAsReference ? "&amp;" : "&";
        } else {
            AppendPercent(out, byte);
        }
    }
}

// Unlike in AppendUrlPath, '%' is kept, so escapes already in the base are not encoded twice:
// "/a%20b c" gives "/a%20b%20c".
void AppendBaseHref(std::string& out, std::string_view baseHref) {
    constexpr std::string_view kEncoded = " \"<>\\^`{|}'";
    for (const char c : baseHref) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || kEncoded.find(c) != std::string_view::npos) {
            AppendPercent(out, byte);
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
}

LinkedHtmlWriter::LinkedHtmlWriter(SnapshotSink sink, LinkedHtmlOptions options,
                                   EntryDetailOptions details, EntryStatusSource* statusSource,
                                   JsonListStyle style, NonPrintable shown)
    : m_out(std::move(sink)),
      m_options(std::move(options)),
      m_details(std::move(details), statusSource),
      m_style(style),
      m_shown(shown) {}

void LinkedHtmlWriter::AppendDetails() {
    const EntryDetailOptions& options = m_details.Options();
    if (!options.Any()) return;
    std::string brackets = "[";
    if (options.Sizes())
        AppendSizeField(brackets, m_details.Size(), options.human, m_details.GetSizeState());
    if (options.time) {
        if (options.Sizes()) brackets += ' ';
        brackets += m_details.Known() ? m_details.Time() : std::string_view("?");
    }
    brackets += ']';
    // Escaping comes before blanks become &nbsp;, or the '&' of those references would be escaped
    // as well. No-break spaces keep padded fields at their width, as a browser folds a run of
    // plain blanks into one.
    std::string escaped;
    AppendMarkupText(escaped, brackets, MarkupFlavor::html);
    for (const char c : escaped) {
        if (c == ' ') {
            m_buffer += "&nbsp;";
        } else {
            m_buffer += c;
        }
    }
    m_buffer += "&nbsp;&nbsp;&nbsp;&nbsp;";
}

// Writes only the opening tag; the caller adds the text and the closing tag. With base "." the
// folder "src/lib" gets the href "./src/lib/", and the root with its empty path gets "./" without
// a second slash. With links off the tag has no href but can still carry a title.
void LinkedHtmlWriter::AppendLinkStart(std::string_view info, std::string_view urlPath,
                                       bool isFolder, bool toLevelPage) {
    m_buffer += "<a";
    if (!info.empty()) {
        m_buffer += " title=\"";
        AppendMarkupText(m_buffer, info, MarkupFlavor::html, m_shown, true);
        m_buffer += '"';
    }
    if (m_options.links) {
        m_buffer += " href=\"";
        AppendBaseHref(m_buffer, m_options.baseHref);
        m_buffer += '/';
        AppendUrlPath(m_buffer, urlPath);
        if (isFolder && !urlPath.empty()) m_buffer += '/';
        if (toLevelPage) m_buffer += kLevelPageName;
        m_buffer += '"';
    }
    m_buffer += '>';
}

void LinkedHtmlWriter::Begin(const ListRoot& root) {
    m_details.Begin(root);
    // The intro and the count of lists belong to the whole page, so they are set up once; the
    // state below is reset for each listed folder.
    if (root.firstList) {
        m_lists = 0;
        if (m_options.intro) {
            m_buffer += *m_options.intro;
        } else {
            AppendIntro(m_buffer, m_options.title.value_or("Directory Tree"));
        }
    }
    ++m_lists;
    m_lastList = root.lastList;
    m_levels = root.levels;
    m_prefix.clear();
    m_prefixLengths.clear();
    m_pathLengths.clear();
    m_path.clear();
    if (m_style.fullPath) {
        m_path = root.path;
        // A '/' is used whatever the host's separator, as this path also goes into the href. An
        // empty path stays empty, so the path gains no leading slash.
        if (!m_path.empty() && m_path.back() != '/') m_path += '/';
    }
    m_buffer += '\t';
    AppendDetails();
    AppendLinkStart({}, {}, true);
    AppendMarkupText(m_buffer, m_options.baseHref, MarkupFlavor::html, m_shown);
    m_buffer += "</a><br>\n";
}

void LinkedHtmlWriter::Entry(const ListEntry& entry) {
    m_details.Entry(entry);
    m_buffer += '\t';
    m_buffer += m_prefix;
    m_buffer += entry.isLast ? kLastBranch : kBranch;
    AppendDetails();
    // With the name appended, m_path serves both the href and, under -f, the shown text.
    // Afterwards it either gains a '/' for an entered folder or is cut back to this length.
    const std::size_t folderPath = m_path.size();
    m_path += entry.name;
    // -R: a folder at the level limit may have a page of its own.
    const bool toLevelPage = entry.isFolder && !entry.entered && m_options.levelPage &&
                             m_levels && entry.depth + 1 == *m_levels &&
                             m_options.levelPage(entry);
    AppendLinkStart(entry.info, m_path, entry.isFolder, toLevelPage);
    AppendMarkupText(m_buffer, m_style.fullPath ? std::string_view(m_path) : entry.name,
                     MarkupFlavor::html, m_shown);
    m_buffer += "</a><br>\n";
    if (entry.isFolder && entry.entered) {
        // The length has to be saved, as the groups differ in bytes: kBarGroup has 8 and
        // kSpaceGroup 19.
        m_prefixLengths.push_back(m_prefix.size());
        m_prefix += entry.isLast ? kSpaceGroup : kBarGroup;
        m_pathLengths.push_back(folderPath);
        m_path += '/';
    } else {
        m_path.resize(folderPath);
    }
    m_out.Flush(false);
}

void LinkedHtmlWriter::LeaveFolder(int) {
    m_details.LeaveFolder();
    // Undoes what Entry added for the folder. m_path goes from "src/lib/" back to "src/", name and
    // slash together, as the saved length was taken before the name.
    if (!m_prefixLengths.empty()) {
        m_prefix.resize(m_prefixLengths.back());
        m_prefixLengths.pop_back();
    }
    if (!m_pathLengths.empty()) {
        m_path.resize(m_pathLengths.back());
        m_pathLengths.pop_back();
    }
}

void LinkedHtmlWriter::End(const WalkProgress& counts) {
    m_details.End();
    // The next Begin goes on in the same page, so report and outro wait for the last list.
    if (!m_lastList) {
        m_out.Flush(false);
        return;
    }
    if (m_style.report) {
        const std::uint64_t folders = counts.folders + m_lists;
        m_buffer += "<br><br><p>\n\n";
        m_buffer += std::to_string(folders);
        m_buffer += folders == 1 ? " directory, " : " directories, ";
        m_buffer += std::to_string(counts.files);
        m_buffer += counts.files == 1 ? " file" : " files";
        m_buffer += "\n\n</p>\n";
    }
    m_buffer += m_options.outro ? std::string_view(*m_options.outro) : kOutro;
    if (m_options.levelPageMark) m_buffer += kLevelPageMark;
    m_out.Flush(true);
}

}  // namespace folvex
