// The archive's primitive encodings: numbers, string prefixes, UTF-16
// strings, object counts, object tags with their class record.

#include <gtest/gtest.h>

#include "rules/Archive.h"
#include "rules/Rule.h"
#include "rules/SettingsSamples.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::FromHex;
using test::Hex;

// Runs the callback on an archive that stores into a string and returns the bytes. An archive made
// from a pointer to a string stores; one made from the string itself, as in the tests below,
// loads.
std::string Stored(const std::function<void(CArchive&)>& store) {
    std::string bytes;
    CArchive ar(&bytes);
    store(ar);
    return bytes;
}

// The low byte comes first, so 0x01020304 is stored as 04 03 02 01. The values follow one another
// without padding: 4 + 4 + 2 + 1 bytes make the 11 expected.
TEST(Archive, NumbersAreLittleEndian) {
    const std::string bytes = Stored([](CArchive& ar) {
        ar << std::int32_t{-1} << std::int32_t{0x01020304} << std::uint16_t{0x8001}
           << std::uint8_t{0xFE};
    });
    EXPECT_EQ(Hex(bytes), "FF FF FF FF 04 03 02 01 01 80 FE");

    CArchive ar(bytes);
    std::int32_t minusOne = 0;
    std::int32_t value = 0;
    std::uint16_t word = 0;
    std::uint8_t byte = 0;
    ar >> minusOne >> value >> word >> byte;
    EXPECT_EQ(minusOne, -1);
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(word, 0x8001);
    EXPECT_EQ(byte, 0xFE);
    // Nothing may be left, which shows that each read took just the bytes its type had written.
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

// Used for string lengths and for object counts, whose prefix forms differ.
struct PrefixCase {
    std::size_t length;
    const char* prefix;
};

// The three prefix forms and the lengths at their edges.
TEST(Archive, StringPrefixForms) {
    // Up to 254 the length is one byte; up to 65533 it is FF and 16 bits; above that it is FF FF
    // FF and 32 bits. 65534 can't use the middle form, because FF FE FF is the mark of UTF-16
    // text. 70000 is 0x00011170, stored as 70 11 01 00.
    const PrefixCase cases[] = {
        {0, "00"},
        {1, "01"},
        {254, "FE"},
        {255, "FF FF 00"},
        {256, "FF 00 01"},
        {65533, "FF FD FF"},
        {65534, "FF FF FF FE FF 00 00"},
        {65535, "FF FF FF FF FF 00 00"},
        {70000, "FF FF FF 70 11 01 00"},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A different last character reveals a text that lost its end or was shifted by one, which
        // a run of equal letters would hide.
        if (!text.empty()) text.back() = 'y';
        const std::string bytes = Stored([&](CArchive& ar) { ar << text; });
        const std::string prefix = FromHex(c.prefix);
        EXPECT_EQ(Hex(bytes.substr(0, prefix.size())), Hex(prefix));
        EXPECT_EQ(bytes.size(), prefix.size() + c.length);
        EXPECT_EQ(bytes.substr(prefix.size()), text);

        CArchive ar(bytes);
        // The old content must be replaced, also by the empty string of the first row.
        std::string back = "old";
        ar >> back;
        EXPECT_EQ(back, text);
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
    }
}

struct WideCase {
    const char* name;
    const char* bytes;  // the whole string, from its first prefix
    const char* utf8;   // as hex
};

// FF FFFE marks UTF-16 text; a second prefix counts its 16-bit units.
TEST(Archive, Utf16StringsBecomeUtf8) {
    // The pair D83D DE00 is joined to U+1F600, four bytes in UTF-8. Half a pair becomes U+FFFD, EF
    // BF BD, and the unit after a lone high one is still read by itself, here as 41.
    const WideCase cases[] = {
        {"empty", "FF FE FF 00", ""},
        {"ascii and latin", "FF FE FF 03 41 00 E9 00 42 00", "41 C3 A9 42"},
        {"cjk", "FF FE FF 01 2D 4E", "E4 B8 AD"},
        {"surrogate pair", "FF FE FF 02 3D D8 00 DE", "F0 9F 98 80"},
        {"lone high surrogate", "FF FE FF 02 3D D8 41 00", "EF BF BD 41"},
        {"lone low surrogate", "FF FE FF 01 00 DE", "EF BF BD"},
        {"second prefix, 16-bit", "FF FE FF FF 01 00 41 00", "41"},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The four bytes of "tail" must be left over, which shows that the second prefix was
        // counted in units of two bytes and that the read stopped right after the text.
        const std::string bytes = FromHex(c.bytes) + "tail";
        CArchive ar(bytes);
        std::string text;
        ar >> text;
        EXPECT_EQ(Hex(text), Hex(FromHex(c.utf8)));
        EXPECT_EQ(ar.GetBytesLeft(), 4u);
    }

    // 65534 units behind a second prefix FF FFFE, then a 32-bit one.
    std::string units;
    // The length 2 keeps the zero byte, the high half of the UTF-16 unit for 'a'.
    for (int i = 0; i < 65534; ++i) units += std::string("a\0", 2);
    // The first FF FE FF is the mark; the second is read as an ordinary 16-bit count of 0xFFFE,
    // since the mark has no special meaning the second time.
    const std::string wideBytes = FromHex("FF FE FF FF FE FF") + units;
    CArchive wide(wideBytes);
    std::string text;
    wide >> text;
    EXPECT_EQ(text, std::string(65534, 'a'));

    const std::string widerBytes = FromHex("FF FE FF FF FF FF 02 00 00 00 62 00 63 00");
    CArchive wider(widerBytes);
    wider >> text;
    EXPECT_EQ(text, "bc");
}

// A length larger than what is left is a fault, found before any
// allocation and leaving the target as it was.
TEST(Archive, LengthsPastTheEndAreFaults) {
    // Either the text is too short for its count or the prefix itself breaks off. In "FF FE FF 03"
    // three units need six bytes and four are there, so a check that compared units with bytes
    // would let it through.
    const char* cases[] = {
        "05 61 62 63 64",
        "FF 00 01 61",
        "FF FF FF FF FF FF FF",
        "FF FF FF 00 00 00 80",
        "FF FE FF 03 41 00 42 00",
        "FF FE FF FF FF FF FF FF FF 7F",
        "FF",
        "FF FE",
        "FF FE FF FF",
    };
    for (const char* hex : cases) {
        SCOPED_TRACE(hex);
        const std::string bytes = FromHex(hex);
        CArchive ar(bytes);
        std::string text = "unchanged";
        try {
            ar >> text;
            // Reached only if the read returns, so a missing exception is reported and not passed
            // over.
            ADD_FAILURE() << "no fault";
        } catch (const CArchiveException& fault) {
            EXPECT_EQ(fault.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(Archive, ObjectCountForms) {
    // Counts take 16 bits up to 0xFFFE, and FF FF announces a 32-bit one. So 0xFFFE still has the
    // short form here, unlike a string of that length.
    const PrefixCase cases[] = {
        {0, "00 00"},
        {2, "02 00"},
        {0xFFFE, "FE FF"},
        {0xFFFF, "FF FF FF FF 00 00"},
        {70000, "FF FF 70 11 01 00"},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string bytes =
            Stored([&](CArchive& ar) { ar.WriteCount(static_cast<std::uint32_t>(c.length)); });
        EXPECT_EQ(Hex(bytes), Hex(FromHex(c.prefix)));
        CArchive ar(bytes);
        EXPECT_EQ(ar.ReadCount(), c.length);
    }
    const std::string three = FromHex("01 02 03");
    CArchive counted(three);
    // Three bytes are left: three items of one byte fit, while two items of two bytes would need
    // four. The largest 64-bit count must be refused as well.
    EXPECT_NO_THROW(counted.CheckCount(3, 1));
    EXPECT_THROW(counted.CheckCount(4, 1), CArchiveException);
    EXPECT_THROW(counted.CheckCount(2, 2), CArchiveException);
    EXPECT_THROW(counted.CheckCount(0xFFFFFFFFFFFFFFFFull, 1), CArchiveException);
}

TEST(Archive, ReadingPastTheEndIsAFault) {
    const std::string bytes = FromHex("01 02 03");
    CArchive ar(bytes);
    std::int32_t value = 7;
    EXPECT_THROW(ar >> value, CArchiveException);
    EXPECT_EQ(value, 7);
    std::uint16_t word = 0;
    // The failed 32-bit read must not have used up bytes, so the 16-bit read starts at 01 02 and
    // gives 0x0201.
    ar >> word;
    EXPECT_EQ(word, 0x0201);
}

// The first rule brings the class record, the second names the class by
// its number.
TEST(Archive, ObjectTagsCarryTheClassRecordOnce) {
    CRule first("A");
    first.AddExtension("h");
    CRule second("B");
    const std::string bytes = Stored([&](CArchive& ar) {
        ar.WriteObject(first);
        ar.WriteObject(second);
    });
    // FF FF opens the class record: schema 1, name length 5, "CRule". Then come the number of
    // extensions, the name and the extensions. The class takes number 1, so the second rule starts
    // with 01 80, that number with the top bit set.
    EXPECT_EQ(Hex(bytes),
              "FF FF 01 00 05 00 43 52 75 6C 65 01 00 00 00 01 41 01 68 "
              "01 80 00 00 00 00 01 42");

    CArchive ar(bytes);
    const auto readFirst = ar.ReadObject<CRule>();
    const auto readSecond = ar.ReadObject<CRule>();
    ASSERT_TRUE(readFirst && readSecond);
    EXPECT_EQ(readFirst->GetName(), "A");
    EXPECT_EQ(readFirst->GetExtension(0), "h");
    EXPECT_EQ(readSecond->GetName(), "B");
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

struct TagCase {
    const char* name;
    const char* hex;
    // Each read in turn: the cause it throws, none for a read that returns.
    std::vector<CArchiveException::Cause> causes;
    // Counts the reads that returned a rule, which tells a null result from a real one where
    // neither throws.
    int rulesRead;
};

// Guards against a class record or tag that names something else being
// taken for a rule.
TEST(Archive, ObjectTagsThatNameNoRuleAreRefused) {
    using enum CArchiveException::Cause;
    // A complete rule named A without extensions. Reading it gives the class number 1 and the
    // object number 2, which the rows marked with a plus refer to. The blank at the end separates
    // it from the tag added behind it.
    const char* const rule = "FF FF 01 00 05 00 43 52 75 6C 65 00 00 00 00 01 41 ";
    // The name is compared by case, so "cRule" is refused. The number of an object read before
    // causes no fault, but gives no second rule either. A number of the wrong kind is badIndex
    // both ways: a class number without the top bit, an object number with it.
    const TagCase cases[] = {
        {"OtherName", "FF FF 01 00 05 00 63 72 75 6C 65 00 00 00 00 01 41", {badClass}, 0},
        {"OtherSchema", "FF FF 02 00 05 00 43 52 75 6C 65 00 00 00 00 01 41", {badSchema}, 0},
        {"ClassNumberNotRead", "01 80 00 00 00 00 01 41", {badIndex}, 0},
        {"NullTag", "00 00", {none}, 0},
        {"ObjectReadBefore", "+02 00", {none, none}, 1},
        {"ClassNumberAsObject", "+01 00", {none, badIndex}, 1},
        {"ObjectNumberAsClass", "+02 80", {none, badIndex}, 1},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string hex = c.hex;
        if (hex.front() == '+') hex = rule + hex.substr(1);
        const std::string bytes = FromHex(hex);
        CArchive ar(bytes);
        int rulesRead = 0;
        for (const CArchiveException::Cause expected : c.causes) {
            // Reset for each read, so that a cause caught earlier can't pass for the result of a
            // later read.
            CArchiveException::Cause cause = none;
            try {
                if (ar.ReadObject<CRule>()) ++rulesRead;
            } catch (const CArchiveException& error) {
                cause = error.m_cause;
            }
            EXPECT_EQ(cause, expected);
        }
        EXPECT_EQ(rulesRead, c.rulesRead);
    }
}

}  // namespace
}  // namespace folvex
