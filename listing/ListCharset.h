#pragma once

#include <string>

namespace folvex {

enum class ListCharset { gb18030, utf8, ascii };

// Rewrites a finished list file in another charset. The walk always writes
// GB18030 with the two-byte glyphs, so its in-place glyph fixes keep their
// widths; this turns the result into UTF-8 (glyphs U+251C, U+2514, U+2502)
// or ASCII glyphs ("|-", "`-", "| ", names as in UTF-8). Names that were
// written byte for byte stay as they are. Returns false, with the file
// unchanged, when it cannot be read or replaced.
bool ConvertListFile(const std::string& path, ListCharset charset);

// One line, without its line end; `treeLine` tells a tree line from a header line.
std::string ConvertListLine(const std::string& line, bool treeLine, ListCharset charset);

}  // namespace folvex
