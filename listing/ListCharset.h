#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Encoding.h"

namespace folvex {

class NameColors;

// How a text list is encoded. gb18030: the window's format, glyphs as the
// code page 936 pairs A9 C0, A9 B8, A9 A6 and host texts in GB18030.
// utf8: glyphs U+251C, U+2514, U+2502 and host texts in UTF-8. ascii: "|-",
// "`-" and "| " in the glyph slots, host texts as in utf8. vt100 (-A):
// the glyphs of the terminal's line-drawing set, each line's glyphs between
// ESC ( 0 and ESC ( B, host texts as in utf8. cp437 (-S): the code page 437
// bytes C3 C4, C0 C4 and B3, host texts as in utf8.
enum class ListCharset { gb18030, utf8, ascii, vt100, cp437 };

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
    // Each name in double quotes, a quote in it as \" (-Q).
    bool quote = false;
    // The brackets of details before the glyphs (--metafirst).
    bool metaFirst = false;
    // Each name an OSC 8 link to its file:// URL on this host (--hyperlink);
    // empty: no links.
    std::optional<std::string> linkHost;
};

// The file:// URL of a full path on `host`, as ls --hyperlink writes it:
// bytes other than letters, digits, "-._~" and "/" percent-encoded (lower
// case), so no byte of a name can end the terminal's escape sequence. A
// path with '\\' as its separator (Windows) is written with '/', a drive
// letter after one.
std::string FileUrl(std::string_view host, std::string_view fullPath, char separator);

// "gb18030", "utf-8" (or "utf8"), "ascii" and "cp437" (or "ibm437", as
// tree names it), letters in any case.
std::optional<ListCharset> ParseListCharset(std::string_view name);

}  // namespace folvex
