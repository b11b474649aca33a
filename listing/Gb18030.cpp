#include "listing/Gb18030.h"

#include <algorithm>

#include "listing/Gb18030Table.h"

namespace folvex {

namespace {

// Four-byte codes are numbered from 81 30 81 30; the supplementary planes
// start at number 189000 (90 30 81 30).
constexpr char32_t kSupplementaryNumber = 189000;

void AppendFourByte(std::string& out, char32_t number) {
    const char fourth = static_cast<char>(0x30 + number % 10);
    number /= 10;
    const char third = static_cast<char>(0x81 + number % 126);
    number /= 126;
    const char second = static_cast<char>(0x30 + number % 10);
    number /= 10;
    out += static_cast<char>(0x81 + number);
    out += second;
    out += third;
    out += fourth;
}

// One scalar value from U+0080 on; never a surrogate.
void AppendCharacter(std::string& out, char32_t c) {
    if (c > 0xFFFF) {
        AppendFourByte(out, kSupplementaryNumber + (c - 0x10000));
        return;
    }
    const gb18030::Page& page = gb18030::kPages[c >> 8];
    const unsigned low = c & 0xFF;
    if (low >= page.first && low <= page.last) {
        const unsigned code = gb18030::kTwoByte[page.start + (low - page.first)];
        if (code != 0) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            return;
        }
    }
    const gb18030::FourByteRun* const begin = gb18030::kFourByteRuns;
    const gb18030::FourByteRun* const end = begin + gb18030::kFourByteRunCount;
    // The last run that starts at or before c; U+0080 starts the first.
    const gb18030::FourByteRun* run = std::upper_bound(
        begin, end, c,
        [](char32_t value, const gb18030::FourByteRun& r) { return value < r.first; });
    --run;
    AppendFourByte(out, run->number + (c - run->first));
}

// The scalar value of the multi-byte UTF-8 sequence that starts `text`, its
// length in `length`; 0 (never the value of such a sequence) when the text
// does not start with a valid one.
char32_t Decode(std::string_view text, std::size_t& length) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((at(i) & 0xC0u) != 0x80u) return 0;
        c = (c << 6) | (at(i) & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return c;
}

}  // namespace

std::size_t AppendGb18030(std::string& out, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        if (ascii > i) {
            out.append(utf8.substr(i, ascii - i));
            i = ascii;
            continue;
        }
        std::size_t length = 0;
        const char32_t c = Decode(utf8.substr(i), length);
        if (c == 0) break;
        AppendCharacter(out, c);
        i += length;
    }
    return i;
}

}  // namespace folvex
