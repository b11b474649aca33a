#pragma once

#include <string>
#include <vector>

#include "listing/ListCharset.h"
#include "listing/ListOutput.h"

namespace folvex {

class CStdioFile;

// The tree list file as text: the header, the root line, and one line per
// entry with its prefix groups and branch glyph. Each line is final when it
// is written, so the file may be a pipe or standard output.
//
// A prefix group is two glyph bytes (or two columns of one UTF-8 glyph) and
// a TAB: the bar while the ancestor at that depth has a later listed
// sibling, two blanks once it was the last.
class TextListWriter : public ListOutput, private AheadLines {
  public:
    // `file` is open; with crlf the file must be in text mode, without it in
    // binary mode (the writer writes LF and the file turns it into CR LF).
    TextListWriter(CStdioFile& file, const ListFormat& format, ListNameStyle style = {});

    void Begin(const ListRoot& root) override;
    void Entry(const ListEntry& entry) override;
    void LeaveFolder(int depth) override;
    void End(const WalkProgress& counts) override;
    // Lines are made ahead in every style but full paths, links and
    // --metafirst, with the details and marks of a writer in front.
    const AheadLines* LinesAhead() const override;
    void PutLines(std::string_view lines) override;

  private:
    void AppendPrefixGroup(std::string& out, bool isLast) const override;
    void AppendEntry(std::string& out, std::string_view prefix,
                     const AheadEntry& entry) const override;
    std::string_view LineOpening() const override;

    // What an entry's line shows besides its name.
    struct LineParts {
        std::string_view prefix;
        std::string_view fullPath{};  // -f: the entry's folder's, ending in a separator
        std::string_view linkPath{};  // --hyperlink: the entry's own
        std::string_view details{};
        EntryChange change = EntryChange::none;
        char mark = '\0';
    };
    // The line of an entry without its line end, as Entry and the lines made
    // ahead have it; `quoted` is room for a name's text before its quotes.
    void AppendEntryLine(std::string& out, const LineParts& parts, std::string_view name,
                         bool isFolder, bool isLast, std::string& quoted) const;
    void AppendText(std::string& out, std::string_view hostText) const;
    // AppendText, and with -Q each quote of the text as \".
    void AppendName(std::string& out, std::string_view hostText, std::string& quoted) const;
    void WriteInfoLines(const ListEntry& entry);

    CStdioFile& m_file;
    ListFormat m_format;
    ListNameStyle m_style;
    // Lines with glyphs and plain names, no more.
    bool m_plainLines;
    // The prefix groups of the entries being written: one per folder
    // entered, spacer and TAB where that folder was the last listed one of
    // its own folder, bar and TAB where it was not.
    std::string m_prefix;
    std::vector<std::size_t> m_prefixLengths;  // m_prefix's length before each group
    std::string m_line;                        // reused for every line
    // With full paths: the folder path in front of the names, and its
    // length before each folder's name was added.
    std::string m_path;
    std::vector<std::size_t> m_pathLengths;
    // With links: the full path of the folder whose entries come now, and
    // its length before each folder's name was added.
    std::string m_linkPath;
    std::vector<std::size_t> m_linkPathLengths;
    std::string m_quoted;  // a name's text before its quotes are escaped
};

// The header's first line, "This file was created on %B %d, %Y, %H:%M,"
// with its line feed, in the POSIX locale whatever the process locale is.
std::string CreationLine(const std::tm& t);

}  // namespace folvex
