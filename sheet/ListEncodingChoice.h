#pragma once

#include <string>

#include "listing/ListCharset.h"

namespace folvex {

// The list file's encoding as the window offers it: GB18030 glyphs and
// names with CR LF line ends (the list format's own, the default), or UTF-8
// with LF, which every Linux tool reads.
enum class ListEncodingChoice { gb18030Crlf, utf8Lf };

// The format of a window's list in that encoding.
ListFormat FormatOfChoice(ListEncodingChoice choice);

// The choice is kept per user in a file of its own beside the settings file
// (which keeps its bytes): ListEncoding.cfg, one line, "gb18030-crlf" or
// "utf-8-lf".
std::string ListEncodingPathBeside(const std::string& settingsPath);
// The choice the file holds; the default when it is missing or holds
// anything else.
ListEncodingChoice LoadListEncoding(const std::string& path);
// Writes the choice through a file beside it renamed over the old one;
// false when it could not be written.
bool SaveListEncoding(const std::string& path, ListEncodingChoice choice);

}  // namespace folvex
