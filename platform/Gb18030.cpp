/*
 * Converts text between UTF-8 and GB18030 in both directions. The encoder takes one UTF-8 sequence
 * at a time and looks for its two-byte code in a page table, then for its four-byte code in a
 * sorted list of runs; characters above U+FFFF are computed. The decoder looks codes up in arrays
 * that are filled by running that same encoder over the Basic Multilingual Plane. Both converters
 * append to the caller's string, and on malformed input they stop with the part already converted
 * left in it.
 */
#include "platform/Gb18030.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/Gb18030Table.h"

namespace folvex {

namespace {

// Four-byte codes are numbered from 81 30 81 30; the supplementary planes
// start at number 189000 (90 30 81 30).
constexpr char32_t kSupplementaryNumber = 189000;

// Splits the number into digits from the last byte back, in bases 10, 126 and 10, and the rest
// goes to the lead byte. U+1F600 has the number 251976, which gives 94 39 FC 36.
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
    // A page holds codes only for low bytes from first to last. A 0 within that span, like a low
    // byte outside it, means there is no two-byte code, and the four-byte runs decide.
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
    // The search gives the first run that starts after c, so the one before it holds c. A value
    // below U+0080 would step in front of the array.
    --run;
    AppendFourByte(out, run->number + (c - run->first));
}



// The code points of the Basic Multilingual Plane by their code: two-byte
// codes by (lead - 0x81) * 256 + second byte, four-byte codes by number.
// Made once from the encoder, so both directions are the same mapping; 0
// marks a code without a character. Static storage, not the heap: a reader
// of untrusted bytes (the settings file) allocates in proportion to them.
struct ReverseTables {
    static constexpr std::size_t kBmpFourByteCodes = 39420;
    std::array<char16_t, 126 * 256> twoByte{};
    std::array<char16_t, kBmpFourByteCodes> fourByte{};

    ReverseTables() {
        std::string code;
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            // AppendCharacter must not be given a surrogate; no code leads back to one either, as
            // nothing is stored for them.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            code.clear();
            AppendCharacter(code, c);
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(code[i]); };
            if (code.size() == 2) {
                twoByte[static_cast<std::size_t>(byte(0) - 0x81) * 256 + byte(1)] =
                    static_cast<char16_t>(c);
            } else {
                // The inverse of AppendFourByte: 81 31 81 30 gives 1 * 126 * 10 = 1260.
                const std::size_t number =
                    (((byte(0) - 0x81u) * 10 + (byte(1) - 0x30u)) * 126 + (byte(2) - 0x81u)) * 10 +
                    (byte(3) - 0x30u);
                if (number < fourByte.size()) fourByte[number] = static_cast<char16_t>(c);
            }
        }
    }
};

// Built on the first call, which C++ makes safe between threads. Text that is pure ASCII never
// gets here and does not pay for the tables.
const ReverseTables& Reverse() {
    static const ReverseTables tables;
    return tables;
}

}  // namespace

// The text must not be empty, as its first byte is read unchecked. An ASCII byte also gives 0, so
// callers handle ASCII first; `length` means something only when the result is not 0.
char32_t DecodeUtf8(std::string_view text, std::size_t& length) {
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
    // Needed although each byte had a valid form: E0 80 80 yields 0, below the least value for
    // three bytes, and F4 90 80 80 yields 0x110000.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t AppendUtf8OfGb18030(std::string& out, std::string_view gb18030) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(gb18030[i]); };
    std::size_t i = 0;
    while (i < gb18030.size()) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || i + 1 >= gb18030.size()) break;
        const unsigned char second = at(i + 1);
        // The second byte tells the code lengths apart: 30 to 39 occurs only in four-byte codes,
        // since two-byte codes have 40 or higher there.
        if (second >= 0x30 && second <= 0x39) {
            if (i + 3 >= gb18030.size()) break;
            const unsigned char third = at(i + 2);
            const unsigned char fourth = at(i + 3);
            if (third < 0x81 || third > 0xFE || fourth < 0x30 || fourth > 0x39) break;
            const std::size_t number =
                (((lead - 0x81u) * 10 + (second - 0x30u)) * 126 + (third - 0x81u)) * 10 +
                (fourth - 0x30u);
            char32_t c = 0;
            // Numbers between the two ranges leave c at 0 and end the conversion, as do those past
            // U+10FFFF.
            if (number < ReverseTables::kBmpFourByteCodes) {
                c = Reverse().fourByte[number];
            } else if (number >= kSupplementaryNumber && number < kSupplementaryNumber + 0x100000) {
                c = static_cast<char32_t>(0x10000 + (number - kSupplementaryNumber));
            }
            if (c == 0) break;
            AppendUtf8(out, c);
            i += 4;
            continue;
        }
        if (second < 0x40 || second == 0x7F || second == 0xFF) break;
        // The lead byte is 81 to FE here, so the row is 0 to 125 and the index stays inside the
        // table.
        const char16_t c = Reverse().twoByte[static_cast<std::size_t>(lead - 0x81) * 256 + second];
        if (c == 0) break;
        AppendUtf8(out, c);
        i += 2;
    }
    return i;
}

std::size_t AppendGb18030(std::string& out, std::string_view utf8) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        // ASCII is the same in both encodings, so a whole run is copied at once. What follows a
        // run starts with a byte from 80 up, as DecodeUtf8 expects.
        if (ascii > i) {
            out.append(utf8.substr(i, ascii - i));
            i = ascii;
            continue;
        }
        std::size_t length = 0;
        const char32_t c = DecodeUtf8(utf8.substr(i), length);
        if (c == 0) break;
        AppendCharacter(out, c);
        i += length;
    }
    return i;
}

}  // namespace folvex
