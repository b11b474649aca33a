#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace folvex {

// Appends UTF-8 text as GB18030 (the current edition's mapping), whose
// two-byte part is code page 936 and which holds every Unicode character.
// The conversion is table-driven and in memory: it opens nothing and cannot
// fail on valid UTF-8. It stops before the first byte that does not start a
// valid UTF-8 sequence (stray continuation byte, overlong form, surrogate,
// past U+10FFFF, cut short) and returns the number of bytes converted, which
// is `utf8.size()` for valid text.
std::size_t AppendGb18030(std::string& out, std::string_view utf8);

// The scalar value of the multi-byte UTF-8 sequence that starts `text`, its
// length in `length`; 0 (never the value of such a sequence) when the text
// does not start with a valid one: overlong forms, surrogates and values
// past U+10FFFF are not.
char32_t DecodeUtf8(std::string_view text, std::size_t& length);

// Appends the UTF-8 bytes of one Unicode scalar value.
void AppendUtf8(std::string& out, char32_t c);

// The reverse: appends GB18030 text as UTF-8, by the same mapping. It stops
// before the first byte that does not start a valid code (a byte 80 or FF,
// a lead byte without a valid second byte, a four-byte code that names no
// character, a code cut short) and returns the number of bytes converted,
// which is `gb18030.size()` for valid text.
std::size_t AppendUtf8OfGb18030(std::string& out, std::string_view gb18030);

}  // namespace folvex
