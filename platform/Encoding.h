#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/HostPath.h"

namespace folvex {

// Where a host text is shown. A terminal acts on C1 controls and reorders
// text around bidirectional controls; there these characters are escaped
// too. A file keeps them.
enum class TextTarget { file, terminal };

// How a backslash of a host text is written. Where it may be part of a name
// (POSIX) it is doubled (\\). Where it is the path separator and can be
// nothing else (Windows) it stays one, so paths read as the host writes
// them; only an 'x' right after it that would read as an escape (x and two
// upper-case hex digits) is itself written as \x78.
enum class BackslashRule { doubled, separator };

// How the characters that the escapes stand for are shown in a list: as
// \xHH (and backslashes by their rule), each as '?' (tree's -q), or as
// they are (tree's -N: the bytes of the name, backslashes single).
enum class NonPrintable { escaped, questionMark, asIs };

inline BackslashRule HostBackslashRule() {
    return kPathSeparator == '\\' ? BackslashRule::separator : BackslashRule::doubled;
}

// Appends a host text (a file name, a folder, a rule name) as list-file
// bytes: GB18030, whose two-byte part is code page 936 and which holds every
// Unicode character. Escapes, so that every entry stays on one line, the
// result is valid text and it maps back to exactly one host text: a
// backslash is written by the host's BackslashRule, and a control byte
// (00-1F, 7F) or a byte that is not part of valid UTF-8 as \xHH (upper-case
// hex digits).
void AppendListText(std::string& out, std::string_view hostText,
                    TextTarget target = TextTarget::file,
                    BackslashRule backslash = HostBackslashRule(),
                    NonPrintable shown = NonPrintable::escaped);
std::string ToListText(std::string_view hostText, BackslashRule backslash = HostBackslashRule());

// The same for a list written in UTF-8 (or ASCII glyphs): the host text as
// it is, with the same escapes.
void AppendUtf8ListText(std::string& out, std::string_view hostText,
                        TextTarget target = TextTarget::file,
                        BackslashRule backslash = HostBackslashRule(),
                        NonPrintable shown = NonPrintable::escaped);

// A path or name for a message on standard error or a terminal: UTF-8 with
// the escapes of a list and those of TextTarget::terminal.
std::string TerminalText(std::string_view hostText, BackslashRule backslash = HostBackslashRule());

// The length of the valid UTF-8 sequence that starts `text`; 0 when its
// first byte does not start one (stray continuation byte, overlong form,
// surrogate, past U+10FFFF, cut short).
std::size_t Utf8SequenceLength(std::string_view text);

// Whether one valid UTF-8 sequence is a C1 control (U+0080-U+009F) or a
// bidirectional control (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069): characters that a terminal acts on or that reorder what it
// shows.
bool IsTerminalControl(std::string_view sequence);

// Whether two texts are equal with ASCII letters compared without case
// (rule names, registry values); other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace folvex
