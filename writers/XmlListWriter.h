#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listing/ListOutput.h"
#include "platform/Encoding.h"
#include "writers/EntryDetails.h"
#include "writers/JsonListWriter.h"

namespace folvex {

// Which characters a markup text escapes: XML escapes both quotes; tree's
// HTML page leaves the apostrophe, as it stands in double-quoted attributes
// only.
enum class MarkupFlavor { xml, html };

// Appends a host text as markup text: first the list file's escapes (a byte
// that is not UTF-8 and a control character as \xHH, a backslash doubled;
// with -q each as '?'), so the document is well-formed whatever the name,
// then & < > " (and ' for XML) as character references. U+FFFE and U+FFFF,
// which no XML document may hold, are written as their \xHH bytes. With
// `lineBreaks` a '\n' is kept as "&#10;" (an attribute's newline would read
// back as a blank).
void AppendMarkupText(std::string& out, std::string_view hostText, MarkupFlavor flavor,
                      NonPrintable shown = NonPrintable::escaped, bool lineBreaks = false);

// The listing as tree -X writes it:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <tree>
//     <directory name="FOLDER" size=".." time="..">
//       <file name="NAME"></file>
//     </directory>
//     <report><directories>N</directories><files>N</files></report>
//   </tree>
//
// one <directory> per listed folder (its name as given), "size" (bytes, as
// tree writes them also with -h) and "time" when asked, "info" for a .info
// comment, two blanks of indent per level. Streams; --du is not offered, as
// a folder's attributes come before what it holds. Without -f the elements
// are made ahead, where the folders are read.
class XmlListWriter final : public ListOutput, private AheadLines {
  public:
    XmlListWriter(SnapshotSink sink, EntryDetailOptions options, EntryStatusSource* statusSource,
                  JsonListStyle style = {}, NonPrintable shown = NonPrintable::escaped);

    void Begin(const ListRoot& root) override;
    void Entry(const ListEntry& entry) override;
    void LeaveFolder(int depth) override;
    void End(const WalkProgress& counts) override;
    const AheadLines* LinesAhead() const override;
    void PutLines(std::string_view lines) override;
    void StatusNotRead(const std::string& path, int osError) override;

  private:
    void AppendPrefixGroup(std::string& out, bool isLast) const override;
    bool Statuses() const override;
    void AppendOpening(std::string& out, int depth) const override;
    void AppendClosing(std::string& out, std::string_view prefix, int depth) const override;
    void AppendEntry(std::string& out, std::string_view prefix,
                     const AheadEntry& entry) const override;
    void AppendEntryEnd(std::string& out, const AheadEntry& entry) const override;

    void AppendAttributes(std::string_view info);

    SnapshotBuffer m_out;
    std::string& m_buffer = m_out.Text();
    EntryDetails m_details;
    JsonListStyle m_style;
    NonPrintable m_shown;
    std::uint64_t m_lists = 0;
    bool m_lastList = true;
    // The start tag of the folder last opened ends the text so far: its
    // first entry starts a line, or its end tag follows at once.
    bool m_openStart = false;
    // With -f: the path of the folder whose entries come now, and where
    // each open folder's path ends.
    std::string m_path;
    std::vector<std::size_t> m_pathLengths;
};

}  // namespace folvex
