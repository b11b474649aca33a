#include "platform/Encoding.h"

#include <algorithm>

#include "platform/Gb18030.h"

namespace folvex {

namespace {

inline bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void AppendEscapedByte(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

inline bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Under BackslashRule::separator: whether the 'x' at `at` follows a
// backslash and would read as the escape \xHH with it.
bool ReadsAsEscape(std::string_view text, std::size_t at) {
    return text[at] == 'x' && at > 0 && text[at - 1] == '\\' && at + 2 < text.size() &&
           IsUpperHexDigit(text[at + 1]) && IsUpperHexDigit(text[at + 2]);
}

// The one escape scheme of every output: runs of valid UTF-8 go to `run`;
// a backslash is written by `backslash`, and a byte that is not part of
// valid UTF-8 or is a control byte (00-1F, 7F) becomes \xHH. So every
// result maps back to exactly one host text. For a terminal, the bytes of
// C1 and bidirectional controls are escaped too.
template <typename AppendRun>
void AppendWithEscapes(std::string& out, std::string_view hostText, TextTarget target,
                       BackslashRule backslash, NonPrintable shown, AppendRun run) {
    const bool separator = backslash == BackslashRule::separator;
    // Without escapes a backslash reads as nothing but itself.
    const bool escapes = shown == NonPrintable::escaped;
    // Positions are taken in the whole text: an 'x' looks back at the byte
    // before it, which an earlier round may have consumed.
    const std::string_view whole = hostText;
    while (!hostText.empty()) {
        const std::size_t start = whole.size() - hostText.size();
        std::size_t valid = 0;
        std::size_t escaped = 0;  // bytes after `valid` written as escapes
        while (valid < hostText.size()) {
            const auto c = static_cast<unsigned char>(hostText[valid]);
            if (c < 0x80) {
                if (IsControl(c) ||
                    (escapes && ((c == '\\' && !separator) ||
                                 (separator && ReadsAsEscape(whole, start + valid))))) {
                    escaped = 1;
                    break;
                }
                ++valid;
                continue;
            }
            const std::size_t length = Utf8SequenceLength(hostText.substr(valid));
            if (length == 0) {
                escaped = 1;
                break;
            }
            if (target == TextTarget::terminal &&
                IsTerminalControl(hostText.substr(valid, length))) {
                escaped = length;
                break;
            }
            valid += length;
        }
        if (valid > 0) run(out, hostText.substr(0, valid));
        if (shown == NonPrintable::asIs) {
            out.append(hostText.substr(valid, escaped));
            hostText.remove_prefix(valid + escaped);
            continue;
        }
        if (shown == NonPrintable::questionMark) {
            if (escaped > 0) out += '?';
            hostText.remove_prefix(valid + escaped);
            continue;
        }
        for (std::size_t i = valid; i < valid + escaped; ++i) {
            const auto c = static_cast<unsigned char>(hostText[i]);
            if (c == '\\' && !separator) {
                out += "\\\\";
            } else {
                AppendEscapedByte(out, c);
            }
        }
        hostText.remove_prefix(valid + escaped);
    }
}

// Printable ASCII without a backslash: the same bytes in every charset,
// with nothing to escape. Most names are such.
bool PlainAscii(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || u == '\\') return false;
    }
    return true;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = at(0);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;   // overlong
        if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;   // overlong
        if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    }
    return length;
}

bool IsTerminalControl(std::string_view sequence) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 2)
        return (at(0) == 0xC2 && at(1) <= 0x9F) || (at(0) == 0xD8 && at(1) == 0x9C);
    if (sequence.size() != 3 || at(0) != 0xE2) return false;
    if (at(1) == 0x80) return at(2) == 0x8E || at(2) == 0x8F || (at(2) >= 0xAA && at(2) <= 0xAE);
    return at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9;
}

void AppendListText(std::string& out, std::string_view hostText, TextTarget target,
                    BackslashRule backslash, NonPrintable shown) {
    if (PlainAscii(hostText)) {
        out.append(hostText);
        return;
    }
    // The runs are valid UTF-8, so each is converted whole.
    AppendWithEscapes(out, hostText, target, backslash, shown,
                      [](std::string& o, std::string_view run) { AppendGb18030(o, run); });
}

void AppendUtf8ListText(std::string& out, std::string_view hostText, TextTarget target,
                        BackslashRule backslash, NonPrintable shown) {
    if (PlainAscii(hostText)) {
        out.append(hostText);
        return;
    }
    AppendWithEscapes(out, hostText, target, backslash, shown,
                      [](std::string& o, std::string_view run) { o.append(run); });
}

std::string TerminalText(std::string_view hostText, BackslashRule backslash) {
    std::string out;
    AppendUtf8ListText(out, hostText, TextTarget::terminal, backslash);
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string ToListText(std::string_view hostText, BackslashRule backslash) {
    std::string out;
    AppendListText(out, hostText, TextTarget::file, backslash);
    return out;
}

}  // namespace folvex
