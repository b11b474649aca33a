#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folvex {

// Appends a host text (a file name, a folder, a rule name) as list-file
// bytes: GB18030, whose two-byte part is code page 936 and which holds every
// Unicode character. Control bytes (00-1F, 7F) become '?', so every entry
// stays on one line. A byte that is not part of valid UTF-8 is written as
// \xHH (upper-case hex digits), so the result is always valid text.
void AppendListText(std::string& out, std::string_view hostText);
std::string ToListText(std::string_view hostText);

// The same for a list written in UTF-8 (or ASCII glyphs): the host text as
// it is, with the same '?' and \xHH replacements.
void AppendUtf8ListText(std::string& out, std::string_view hostText);

// The length of the valid UTF-8 sequence that starts `text`; 0 when its
// first byte does not start one (stray continuation byte, overlong form,
// surrogate, past U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text);

// Whether two texts are equal with ASCII letters compared without case
// (rule names, registry values); other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace folvex
