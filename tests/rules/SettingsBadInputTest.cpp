// Damaged and hostile settings records: the reader stops at the first
// fault, keeps what it read before, and keeps only whole, distinct rules.

#include <gtest/gtest.h>

#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::Describe;
using test::FromHex;
using test::Hex;

// Every value of a sheet as text: fields 1 to 8, each rule, field 11.
std::vector<std::string> Snapshot(const CSheetData& sheet) {
    const CMakePageData& make = sheet.GetMakeData();
    std::vector<std::string> values = {
        std::to_string(make.m_bUseDefault),
        std::to_string(make.m_nLevels),
        std::to_string(make.m_nLevelMode),
        std::to_string(make.m_nRule),
        make.m_strFolder,
        make.m_strListPath,
        std::to_string(sheet.GetSetData().m_nRuleSel),
        std::to_string(sheet.GetSetData().m_nState),
    };
    // The rules stand between field 8 and field 11, so the result holds eight page values, one
    // entry for each rule and one closing entry. TruncationAtEveryLength subtracts 9 from the size
    // to get the number of rules.
    for (int i = 0; i < sheet.GetRuleList()->GetCount(); ++i) {
        values.push_back("rule " + Describe(*sheet.GetRuleList()->GetAt(i)));
    }
    // This has to stay the last entry, because the truncation test reads field 11 with back().
    values.push_back(std::to_string(sheet.GetCurRuleIndex()));
    return values;
}

// Joins the entries from `from` up to but not including `to`, stopping early at the end of the
// values. Equal bounds give an empty text, so a case with 0 or 8 page fields read compares two
// empty texts in one of its two checks.
std::string Join(const std::vector<std::string>& values, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < values.size(); ++i) text += values[i] + "|";
    return text;
}

// Fields 1 to 8 of the worked example (43 bytes).
std::string PageFields() { return test::WorkedExampleBytes().substr(0, 43); }

// Tag FFFF for a new class, schema 1, name length 5, then the letters CRule. The class record
// takes number 1 in the numbering that later tags refer to, and the first rule after it takes 2.
const char* const kClassRecord = "FF FF 01 00 05 00 43 52 75 6C 65";
// An extension count of 2, then the rule's name and its extensions, each string behind a one-byte
// length.
const char* const kWeb = "02 00 00 00 03 57 65 62 03 68 74 6D 03 63 73 73";
const char* const kDocs = "01 00 00 00 04 44 6F 63 73 03 74 78 74";
// Field 11 as a little-endian 32-bit number. It differs from the default of -1, so the result
// shows whether the reader got this far.
const char* const kCurrent = "02 00 00 00";

// One damaged or unusual record with the state the sheet must have after reading it. The bytes are
// a std::string because records contain zero bytes, which would end a C string.
struct BadCase {
    const char* name;
    std::string bytes;
    bool complete;       // read to field 11 without a fault
    int pageFieldsRead;  // fields 1 .. 8 that hold the file's values
    const char* rules;   // "name:ext,ext" joined by '|'
    // Stays at the default of -1 unless field 11 was read whole.
    int curRule;
};

// Puts the parts, given as hex text, behind eight sound page fields, so whatever a case tests lies
// after field 8 and its pageFieldsRead is 8.
std::string Record(std::initializer_list<std::string> parts) {
    std::string bytes = PageFields();
    for (const std::string& part : parts) bytes += FromHex(part);
    return bytes;
}

// A count is checked before the rules: 0x7FFFFFFF or FFFE objects are refused with no rule kept,
// although a whole Web rule follows. A fault in a later tag leaves the rules before it in the
// list.
std::vector<BadCase> BadCases() {
    const std::string web = kWeb;
    const std::string docs = kDocs;
    const std::string cls = kClassRecord;
    const std::string cur = kCurrent;
    // Length 0x40 is 64, matched by 128 hex digits, so the name is all there and the refusal
    // cannot come from missing bytes. The next record does the same with 0x3F, 63 bytes.
    const std::string longName = "FF FF 01 00 40 00" + std::string(128, '4');
    const std::string unknown63 = "FF FF 01 00 3F 00" + std::string(126, '4');
    // Tags are little-endian words: 01 80 is 0x8001, the class numbered 1, while 02 00 is object
    // 2, the rule Web. FF 7F announces a 32-bit tag whose top bit marks a class, so 01 00 00 80 is
    // class 1 again. A null tag or a repeated reference uses up one of the counted objects without
    // adding a rule, which is why a count of 3 gives two rules.
    return {
        {"empty file", "", false, 0, "", -1},
        {"ends in field 1", FromHex("01 00"), false, 0, "", -1},
        {"folder length past the end",
         PageFields().substr(0, 16) + FromHex("FF FF FF F0 FF FF 7F 61"), false, 4, "", -1},
        {"UTF-16 length past the end",
         PageFields().substr(0, 16) + FromHex("FF FE FF FF FF FF FF FF FF 7F 41 00"), false, 4, "",
         -1},
        {"object count past the end", Record({"FF FF FF FF FF 7F", cls, web}), false, 8, "", -1},
        {"object count FFFE", Record({"FE FF", cls, web, "01 80", docs, cur}), false, 8, "", -1},
        {"wrong class name", Record({"01 00 FF FF 01 00 05 00 43 52 75 6C 66", web, cur}), false, 8,
         "", -1},
        {"class name in other case", Record({"01 00 FF FF 01 00 05 00 63 72 75 6C 65", web, cur}),
         false, 8, "", -1},
        {"wrong schema", Record({"01 00 FF FF 02 00 05 00 43 52 75 6C 65", web, cur}), false, 8, "",
         -1},
        {"class name of 64 bytes", Record({"01 00", longName, web, cur}), false, 8, "", -1},
        {"unknown class name of 63 bytes", Record({"01 00", unknown63, web, cur}), false, 8, "",
         -1},
        {"class name length past the end", Record({"01 00 FF FF 01 00 3E 00 43 52"}), false, 8, "",
         -1},
        {"class index before any class record", Record({"01 00 01 80", web, cur}), false, 8, "",
         -1},
        {"class index naming an object", Record({"02 00", cls, web, "02 80", docs, cur}), false, 8,
         "Web:htm,css", -1},
        {"class index not read", Record({"02 00", cls, web, "05 80", docs, cur}), false, 8,
         "Web:htm,css", -1},
        {"class index 0", Record({"02 00", cls, web, "00 80", docs, cur}), false, 8, "Web:htm,css",
         -1},
        {"object number not read", Record({"02 00", cls, web, "05 00", docs, cur}), false, 8,
         "Web:htm,css", -1},
        {"object number naming the class", Record({"02 00", cls, web, "01 00", docs, cur}), false,
         8, "Web:htm,css", -1},
        {"big tag naming an unread class",
         Record({"02 00", cls, web, "FF 7F 09 00 00 80", docs, cur}), false, 8, "Web:htm,css", -1},
        {"big tag naming an unread object",
         Record({"02 00", cls, web, "FF 7F 00 00 01 00", docs, cur}), false, 8, "Web:htm,css", -1},
        {"extension count past the end", Record({"01 00", cls, "FF FF FF 7F 03 57 65 62", cur}),
         false, 8, "", -1},
        {"ends inside the second rule", Record({"02 00", cls, web, "01 80 01 00 00 00 04 44 6F"}),
         false, 8, "Web:htm,css", -1},
        {"ends before field 11", Record({"02 00", cls, web, "01 80", docs, "02 00"}), false, 8,
         "Web:htm,css|Docs:txt", -1},
        // Tag forms this program never writes, read so that the list holds
        // distinct, non-null rules only.
        {"null tag", Record({"03 00", cls, web, "00 00 01 80", docs, cur}), true, 8,
         "Web:htm,css|Docs:txt", 2},
        {"reference to a rule read before", Record({"03 00", cls, web, "02 00 01 80", docs, cur}),
         true, 8, "Web:htm,css|Docs:txt", 2},
        {"big tag for the class", Record({"02 00", cls, web, "FF 7F 01 00 00 80", docs, cur}), true,
         8, "Web:htm,css|Docs:txt", 2},
        {"big tag referring to a rule read before",
         Record({"03 00", cls, web, "FF 7F 02 00 00 00 01 80", docs, cur}), true, 8,
         "Web:htm,css|Docs:txt", 2},
        {"only null tags", Record({"02 00 00 00 00 00", cur}), true, 8, "", 2},
        {"UTF-16 name",
         Record({"01 00", cls, "01 00 00 00 FF FE FF 03 57 00 65 00 62 00 03 68 74 6D", cur}), true,
         8, "Web:htm", 2},
    };
}

TEST(SettingsBadInput, ReaderStopsAtTheFaultAndKeepsWhatItRead) {
    const std::vector<std::string> full = [] {
        CSheetData sheet;
        test::FillWorkedExample(sheet);
        return Snapshot(sheet);
    }();
    // An untouched sheet shows what each field must still hold when the reader stopped before it.
    const std::vector<std::string> defaults = Snapshot(CSheetData());

    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        // A new sheet for each case, since values left by an earlier one would pass for fields
        // that were read.
        CSheetData sheet;
        EXPECT_EQ(ReadSettings(c.bytes, sheet), c.complete) << Hex(c.bytes);
        const std::vector<std::string> got = Snapshot(sheet);
        const auto read = static_cast<std::size_t>(c.pageFieldsRead);
        EXPECT_EQ(Join(got, 0, read), Join(full, 0, read));
        // Stops at 8 because the entries after the page fields are rules and field 11, checked
        // separately below.
        EXPECT_EQ(Join(got, read, 8), Join(defaults, read, 8));
        EXPECT_EQ(test::RuleNames(sheet).empty(), std::string(c.rules).empty());
        std::string rules;
        for (int i = 0; i < sheet.GetRuleList()->GetCount(); ++i) {
            rules += (i > 0 ? "|" : "") + Describe(*sheet.GetRuleList()->GetAt(i));
        }
        EXPECT_EQ(rules, c.rules);
        EXPECT_EQ(sheet.GetCurRuleIndex(), c.curRule);
    }
}

// A level limit the Make page would refuse is damage: the default stands,
// the rest of the file is read, and the caller keeps the file aside.
TEST(SettingsBadInput, LevelLimitOutsideItsRangeIsDamage) {
    for (const std::int32_t level : {0, 11, -3, 0x7FFFFFFF}) {
        SCOPED_TRACE(level);
        std::string bytes = test::WorkedExampleBytes();
        for (int i = 0; i < 4; ++i) {
            // Overwrites field 2, the four little-endian bytes at offset 4. The cast to unsigned
            // makes the shifts work on the bit pattern: -3 becomes FD FF FF FF.
            bytes[4 + static_cast<std::size_t>(i)] =
                static_cast<char>((static_cast<std::uint32_t>(level) >> (8 * i)) & 0xFF);
        }
        CSheetData sheet;
        EXPECT_FALSE(ReadSettings(bytes, sheet));
        EXPECT_EQ(sheet.GetMakeData().m_nLevels, 1);
        // The default mode is 0, so the 1 shows that reading went on after the refused level.
        EXPECT_EQ(sheet.GetMakeData().m_nLevelMode, 1);
        EXPECT_EQ(sheet.GetRuleList()->GetCount(), 2);
        EXPECT_EQ(sheet.GetCurRuleIndex(), 2);
    }
    for (const std::int32_t level : {1, 10}) {
        std::string bytes = test::WorkedExampleBytes();
        // The low byte is enough, as the example stores its level 3 as 03 00 00 00.
        bytes[4] = static_cast<char>(level);
        CSheetData sheet;
        EXPECT_TRUE(ReadSettings(bytes, sheet));
        EXPECT_EQ(sheet.GetMakeData().m_nLevels, level);
    }
}

// Cut anywhere, a valid file gives every field up to the cut and nothing
// after it: each value is the file's or the default, in file order, and
// the rules are the file's first rules, each whole.
TEST(SettingsBadInput, TruncationAtEveryLength) {
    CSheetData source;
    test::FillWorkedExample(source);
    // Too long for a one-byte length, so the cuts also fall inside the longer form of a length.
    source.GetMakeData().m_strFolder = std::string(300, 'f');
    // The name and the extension below lie on either side of a limit: 254 still fits the one-byte
    // length, while 255 is FF, the byte that announces a wider one.
    auto longRule = std::make_unique<CRule>(std::string(255, 'n'));
    longRule->AddExtension(std::string(254, 'e'));
    longRule->AddExtension("");
    source.GetRuleList()->AddTail(std::move(longRule));
    source.GetRuleList()->AddTail(std::make_unique<CRule>("Empty"));

    // The second record adds the long strings and a rule without extensions to the example.
    for (const std::string& bytes : {test::WorkedExampleBytes(), WriteSettings(source)}) {
        CSheetData whole;
        ASSERT_TRUE(ReadSettings(bytes, whole));
        const std::vector<std::string> full = Snapshot(whole);
        const std::vector<std::string> defaults = Snapshot(CSheetData());
        const std::size_t fullRules = full.size() - 9;

        std::size_t lastCount = 0;
        // The full length is left out, because the whole file reads without a fault.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            CSheetData sheet;
            ASSERT_FALSE(ReadSettings(std::string_view(bytes).substr(0, length), sheet));
            const std::vector<std::string> got = Snapshot(sheet);
            // Holds even when one to three of the four bytes of field 11 are there: a partial
            // number is not stored.
            ASSERT_EQ(got.back(), "-1");
            const std::size_t rules = got.size() - 9;
            // Must stop the test on failure, since the loop over the rules below indexes `full`
            // with this count.
            ASSERT_LE(rules, fullRules);

            // Fields 1-8: the file's values up to the fault, then defaults.
            std::size_t fieldsRead = 0;
            while (fieldsRead < 8 && got[fieldsRead] == full[fieldsRead]) ++fieldsRead;
            // A rule in the list means that the reader passed all the page fields.
            if (rules > 0) {
                ASSERT_EQ(fieldsRead, 8u);
            }
            for (std::size_t i = fieldsRead; i < 8; ++i) ASSERT_EQ(got[i], defaults[i]);
            for (std::size_t i = 8; i < 8 + rules; ++i) ASSERT_EQ(got[i], full[i]);

            // A field whose file value equals its default counts as read too early: at length 0
            // this is already 1, because field 1 is 1 in both. The count may therefore run ahead,
            // but it must not fall as the file grows.
            const std::size_t count = fieldsRead + rules;
            ASSERT_GE(count, lastCount);
            lastCount = count;
        }
        // One byte short of the end, only field 11 is missing. For the worked example with its two
        // rules that makes 10.
        EXPECT_EQ(lastCount, 8 + fullRules);
    }
}

}  // namespace
}  // namespace folvex
