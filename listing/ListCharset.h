#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/Encoding.h"

namespace folvex {

class NameColors;

// How a text list is encoded. gb18030: the window's format, glyphs as the
// code page 936 pairs A9 C0, A9 B8, A9 A6 and host texts in GB18030.
// utf8: glyphs U+251C, U+2514, U+2502 and host texts in UTF-8. ascii: "|-",
// "`-" and "| " in the glyph slots, host texts as in utf8.
enum class ListCharset { gb18030, utf8, ascii };

struct ListFormat {
    ListCharset charset = ListCharset::gb18030;
    bool crlf = true;    // line ends CR LF, else LF
    bool header = true;  // the four lines above the root line
    // The list is shown on a terminal: C1 and bidirectional controls in
    // names are escaped too (a file keeps them).
    bool terminal = false;
    // The summary at the end of a snapshot: the "report" object of JSON.
    bool report = true;
    // How a list shows what its escapes stand for (-q, -N).
    NonPrintable nonPrintable = NonPrintable::escaped;
};

// How a text list shows each name (folvex-list's -i, -f and colours).
struct ListNameStyle {
    bool indent = true;  // glyphs in front of the names; false: the names alone
    // Each name prefixed with its path from the listed folder as given.
    bool fullPath = false;
    // Names coloured with these (a terminal's list only); null: plain text.
    std::shared_ptr<const NameColors> colors;
};

// "gb18030", "utf-8" (or "utf8") and "ascii", letters in any case.
std::optional<ListCharset> ParseListCharset(std::string_view name);

}  // namespace folvex
