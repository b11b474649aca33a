#pragma once

#include <string>
#include <string_view>

namespace folvex {

// Appends a host text (a file name, a folder, a rule name) as list-file
// bytes: GB18030, whose two-byte part is code page 936 and which holds every
// Unicode character. Control bytes (00-1F, 7F) become '?', so every entry
// stays on one line. A text that is not valid in the host encoding is
// appended byte for byte.
void AppendListText(std::string& out, std::string_view hostText);
std::string ToListText(std::string_view hostText);

// Whether two texts are equal with ASCII letters compared without case
// (rule names, registry values); other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b);

// Converts list-file bytes (GB18030) to UTF-8; false, with `out` untouched,
// when the bytes are not valid GB18030.
bool ListTextToUtf8(std::string_view listText, std::string& out);

}  // namespace folvex
