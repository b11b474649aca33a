#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folvex {

// The status line's text as it fits the room a window gives it, measured
// with the window's own font: Qt's font metrics, Win32's
// GetTextExtentPoint32W. Both windows show the same lines from this one fit.
//
// The first line of the text is the outcome ("Stopped: PATH holds only ...",
// "List written: PATH (...) in ..."); the lines after it name what could not
// be read. The outcome takes two lines when one is too short for it and the
// room has a second line free; it breaks between words, never inside the
// list's path. What does not fit loses, in this order: the middle of the
// list's folder (its head and tail stay), then the end of the sentence after
// the list's name; the verb before the path and the list's name stay while
// they fit at all. Any other line loses its end. Every cut shows as "…".
// Lines beyond the room are left out, the last one shown ending in "…".

// The width of a UTF-8 text in the window's units (pixels); a text measures
// at least as wide as any of its prefixes.
using TextWidth = std::function<int(std::string_view utf8)>;

struct StatusLineFit {
    std::vector<std::string> lines;  // at most the room's lines, each fitting
    std::string toolTip;             // the whole text
    bool bCut = false;               // something of the text is not shown
};

inline constexpr char kEllipsis[] = "\xE2\x80\xA6";  // U+2026

// `text` as StatusLineState holds it ('\n' between lines); `listPath` the
// list's path that the first line may hold; `width` the room of one line,
// `lineCount` how many lines the window has (at least 1).
StatusLineFit FitStatusLine(const std::string& text, const std::string& listPath, int width,
                            int lineCount, const TextWidth& measure);

}  // namespace folvex
