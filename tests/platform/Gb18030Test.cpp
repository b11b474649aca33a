// The GB18030 converter against the host's iconv, over every Unicode scalar
// value, and its stop at text that is not UTF-8.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <map>

#include "platform/Gb18030.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::Hex;

std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string Name(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string Code(unsigned code) {
    std::string s;
    for (int shift = code > 0xFFFF ? 24 : 8; shift >= 0; shift -= 8)
        s += static_cast<char>((code >> shift) & 0xFF);
    return s;
}

// The characters whose codes changed between editions of the standard, with
// their codes in the current one. Hosts' converters follow different
// editions here (or refuse the private-use code points), so these are checked
// against this table instead.
const std::map<char32_t, unsigned>& Revised() {
    static const std::map<char32_t, unsigned> table = {
        // Second edition: a Latin letter took a private-use character's code.
        {0x1E3F, 0xA8BC},
        {0xE7C7, 0x8135F437},
        // Third edition: vertical forms and eight ideographs took the codes
        // of private-use characters, which took their former four-byte codes.
        {0xFE10, 0xA6D9},
        {0xFE11, 0xA6DB},
        {0xFE12, 0xA6DA},
        {0xFE13, 0xA6DC},
        {0xFE14, 0xA6DD},
        {0xFE15, 0xA6DE},
        {0xFE16, 0xA6DF},
        {0xFE17, 0xA6EC},
        {0xFE18, 0xA6ED},
        {0xFE19, 0xA6F3},
        {0xE78D, 0x84318236},
        {0xE78E, 0x84318238},
        {0xE78F, 0x84318237},
        {0xE790, 0x84318239},
        {0xE791, 0x84318330},
        {0xE792, 0x84318331},
        {0xE793, 0x84318332},
        {0xE794, 0x84318333},
        {0xE795, 0x84318334},
        {0xE796, 0x84318335},
        {0x9FB4, 0xFE59},
        {0x9FB5, 0xFE61},
        {0x9FB6, 0xFE66},
        {0x9FB7, 0xFE67},
        {0x9FB8, 0xFE6D},
        {0x9FB9, 0xFE7E},
        {0x9FBA, 0xFE90},
        {0x9FBB, 0xFEA0},
        {0xE81E, 0x82359037},
        {0xE826, 0x82359038},
        {0xE82B, 0x82359039},
        {0xE82C, 0x82359130},
        {0xE832, 0x82359131},
        {0xE843, 0x82359132},
        {0xE854, 0x82359133},
        {0xE864, 0x82359134},
        // Six private-use characters keep their two-byte codes; the
        // ideographs they once stood for keep their four-byte codes.
        {0xE816, 0xFE51},
        {0xE817, 0xFE52},
        {0xE818, 0xFE53},
        {0xE831, 0xFE6C},
        {0xE83B, 0xFE76},
        {0xE855, 0xFE91},
        {0x20087, 0x95329031},
        {0x20089, 0x95329033},
        {0x200CC, 0x95329730},
        {0x215D7, 0x9536B937},
        {0x2298F, 0x9630BA35},
        {0x241FE, 0x9635B630},
    };
    return table;
}

TEST(Gb18030Test, EveryScalarValueAsTheHostsConverterWritesIt) {
    const iconv_t cd = ::iconv_open("GB18030", "UTF-32LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the host has no GB18030 converter";
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF && mismatches < 20; ++c) {
        if (c == 0xD800) c = 0xE000;
        const std::string utf8 = Utf8(c);
        std::string got;
        ASSERT_EQ(AppendGb18030(got, utf8), utf8.size()) << Name(c);

        std::string expected;
        if (const auto revised = Revised().find(c); revised != Revised().end()) {
            expected = Code(revised->second);
        } else {
            const std::uint32_t in = c;
            char* src = reinterpret_cast<char*>(const_cast<std::uint32_t*>(&in));
            std::size_t srcLeft = sizeof in;
            char buffer[8];
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (::iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                ADD_FAILURE() << "the host cannot convert U+" << Name(c);
                ++mismatches;
                continue;
            }
            expected.assign(buffer, dst);
        }
        if (got != expected) {
            ADD_FAILURE() << Name(c) << ": " << Hex(got) << " instead of " << Hex(expected);
            ++mismatches;
        }
    }
    ::iconv_close(cd);
}

TEST(Gb18030Test, ConversionStopsBeforeTheFirstByteThatIsNotUtf8) {
    const struct {
        std::string in;
        std::size_t converted;
        std::string out;
    } cases[] = {
        {"", 0, ""},
        {"plain ascii", 11, "plain ascii"},
        {"a\xE4\xB8\xAD\xF0\x9F\x98\x80z", 9, "a\xD6\xD0\x94\x39\xFC\x36z"},
        {"ab\x80", 2, "ab"},
        {"x\xC0\xAF", 1, "x"},
        {"\xC1\xBF", 0, ""},
        {"\xE0\x9F\xBF", 0, ""},
        {"\xE4\xB8\xAD\xED\xA0\x80", 3, "\xD6\xD0"},
        {"\xF0\x8F\xBF\xBF", 0, ""},
        {"\xF4\x90\x80\x80", 0, ""},
        {"\xF5\x80\x80\x80", 0, ""},
        {"\xC3(", 0, ""},
        {"z\xE4\xB8", 1, "z"},
        {"\xF4\x8F\xBF\xBF", 4, "\xE3\x32\x9A\x35"},
    };
    for (const auto& c : cases) {
        std::string out = "<";
        EXPECT_EQ(AppendGb18030(out, c.in), c.converted) << Hex(c.in);
        EXPECT_EQ(out, "<" + c.out) << Hex(c.in);
    }
}

// The reader of settings strings: every scalar value read back from the
// code it was written as, and a stop before each kind of broken code.
TEST(Gb18030Test, ReadingGivesBackEveryScalarValue) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string code;
        AppendGb18030(code, Utf8(c));
        std::string back;
        ASSERT_EQ(AppendUtf8OfGb18030(back, code), code.size()) << Name(c);
        ASSERT_EQ(back, Utf8(c)) << Name(c);
    }
    const struct {
        std::string in;
        std::size_t converted;
        std::string out;
    } cases[] = {
        {"a\xD6\xD0\x94\x39\xFC\x36z", 8, "a\xE4\xB8\xAD\xF0\x9F\x98\x80z"},
        {"x\x80", 1, "x"},
        {"x\xFF", 1, "x"},
        {"x\xD6", 1, "x"},
        {"\xD6\x7F", 0, ""},
        {"\xD6\xFF", 0, ""},
        {"\x81\x30\x81", 0, ""},
        {"\x81\x30\x7F\x30", 0, ""},
        {"\x84\x31\xA4\x39", 4, "\xEF\xBF\xBF"},  // U+FFFF, the last of the plane
        {"\x84\x31\xA5\x30", 0, ""},              // a number between the planes
        {"\xE3\x32\x9A\x36", 0, ""},              // past U+10FFFF
    };
    for (const auto& c : cases) {
        std::string out = "<";
        EXPECT_EQ(AppendUtf8OfGb18030(out, c.in), c.converted) << Hex(c.in);
        EXPECT_EQ(out, "<" + c.out) << Hex(c.in);
    }
}

}  // namespace
}  // namespace folvex
