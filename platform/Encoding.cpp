#include "platform/Encoding.h"

#include <algorithm>

#include "listing/Gb18030.h"

namespace folvex {

namespace {

inline bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void AppendEscapedByte(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

// Splits the host text into runs of valid UTF-8 and the bytes between them;
// `run` gets each run, the stray bytes are escaped.
template <typename AppendRun>
void AppendWithEscapes(std::string& out, std::string_view hostText, AppendRun run) {
    const std::size_t start = out.size();
    bool control = false;
    while (!hostText.empty()) {
        std::size_t valid = 0;
        while (valid < hostText.size()) {
            const auto c = static_cast<unsigned char>(hostText[valid]);
            if (c < 0x80) {
                control = control || IsControl(c);
                ++valid;
                continue;
            }
            const std::size_t length = Utf8SequenceLength(hostText.substr(valid));
            if (length == 0) break;
            valid += length;
        }
        if (valid > 0) run(out, hostText.substr(0, valid));
        if (valid < hostText.size())
            AppendEscapedByte(out, static_cast<unsigned char>(hostText[valid]));
        hostText.remove_prefix(std::min(valid + 1, hostText.size()));
    }
    // GB18030 never uses these bytes inside a multi-byte character, and an
    // escape holds none, so they can be replaced after the conversion.
    if (control) {
        for (std::size_t i = start; i < out.size(); ++i) {
            if (IsControl(static_cast<unsigned char>(out[i]))) out[i] = '?';
        }
    }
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

void AppendListText(std::string& out, std::string_view hostText) {
    // The runs are valid UTF-8, so each is converted whole.
    AppendWithEscapes(out, hostText,
                      [](std::string& o, std::string_view run) { AppendGb18030(o, run); });
}

void AppendUtf8ListText(std::string& out, std::string_view hostText) {
    AppendWithEscapes(out, hostText, [](std::string& o, std::string_view run) { o.append(run); });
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

std::string ToListText(std::string_view hostText) {
    std::string out;
    AppendListText(out, hostText);
    return out;
}

}  // namespace folvex
