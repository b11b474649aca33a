#include "sheet/PageModel.h"

#include <cstddef>
#include <cstdint>

namespace folvex {

namespace {

// One character of a UTF-8 text: its code point, or, for a byte that starts
// no valid sequence, that byte alone with `valid` false.
struct Utf8Char {
    std::uint32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

Utf8Char DecodeAt(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return {first, 1, true};
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07u;
    } else {
        return {first, 1, false};
    }
    if (at + length > text.size()) return {first, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return {first, 1, false};
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no
    // characters.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {first, 1, false};
    return {code, length, true};
}

// The small letter of a capital of the Latin, Greek or Cyrillic alphabets;
// every other code point stays.
std::uint32_t SmallLetter(std::uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    // Latin Extended-A: pairs of capital (even) and small (odd), but for the
    // stretch from U+0139 to U+0148 and from U+0179 to U+017E, where the
    // capital is odd.
    if (c >= 0x100 && c <= 0x137 && c != 0x130) return c | 1u;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1u;
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c;
}

}  // namespace

bool SameNameNoCase(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const Utf8Char ca = DecodeAt(a, i);
        const Utf8Char cb = DecodeAt(b, j);
        if (ca.valid != cb.valid) return false;
        if (ca.valid ? SmallLetter(ca.code) != SmallLetter(cb.code) : ca.code != cb.code)
            return false;
        i += ca.length;
        j += cb.length;
    }
    return i == a.size() && j == b.size();
}

}  // namespace folvex
