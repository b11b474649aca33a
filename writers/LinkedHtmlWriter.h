#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/ListOutput.h"
#include "listing/ListRequest.h"
#include "platform/Encoding.h"
#include "writers/EntryDetails.h"
#include "writers/JsonListWriter.h"

namespace folvex {

// Appends `bytes` as a URL's path: every byte but the letters, digits,
// '-', '.', '_', '~', '/' and the sub-delimiters a path may hold as they
// are ("!$&'()*,;=@") is written %HH; '&' then stands as "&amp;" in the
// attribute. A '+' and a ':' are encoded too (a form reads one as a blank,
// a first segment with the other as a scheme).
void AppendUrlPath(std::string& out, std::string_view bytes, bool ampersandAsReference = true);

// A base HREF as given, made safe in an attribute: its URL syntax kept,
// bytes no URL may hold as they are (blanks, controls, quotes, '<', '>',
// '\\', '^', '`', '{', '|', '}', and every byte above 7F) written %HH, and
// '&' as "&amp;".
void AppendBaseHref(std::string& out, std::string_view baseHref);

// The listing as tree -H writes it: a plain HTML page, one line per entry
// after tree's glyphs ("├── ", "│   "), each name a link to BASEHREF
// followed by its path from the listed folder (a folder's with a '/' at
// the end), below the page's intro and above the report and the outro.
// --hintro and --houtro replace the intro (up to and with the <h1>) and the
// outro (from the <hr> on); -T sets the title; --nolinks leaves the names
// without href. Names and the title are escaped as markup; a .info comment
// is the link's title. Streams; --du is not offered (a folder's line comes
// first).
class LinkedHtmlWriter final : public ListOutput {
  public:
    LinkedHtmlWriter(SnapshotSink sink, LinkedHtmlOptions options, EntryDetailOptions details,
                     EntryStatusSource* statusSource, JsonListStyle style = {},
                     NonPrintable shown = NonPrintable::escaped);

    void Begin(const ListRoot& root) override;
    void Entry(const ListEntry& entry) override;
    void LeaveFolder(int depth) override;
    void End(const WalkProgress& counts) override;

  private:
    void AppendDetails();
    void AppendLinkStart(std::string_view info, std::string_view urlPath, bool isFolder,
                         bool toLevelPage = false);

    SnapshotBuffer m_out;
    std::string& m_buffer = m_out.Text();
    LinkedHtmlOptions m_options;
    EntryDetails m_details;
    JsonListStyle m_style;
    NonPrintable m_shown;
    std::uint64_t m_lists = 0;
    bool m_lastList = true;
    std::optional<int> m_levels;  // the listing's level limit
    // The prefix of tree's glyphs for the entries that come now, and its
    // length before each entered folder's group.
    std::string m_prefix;
    std::vector<std::size_t> m_prefixLengths;
    // The path from the listed folder (with -f, from the folder as given)
    // of the folder whose entries come now, ending in '/' unless empty.
    std::string m_path;
    std::vector<std::size_t> m_pathLengths;
};

}  // namespace folvex
