// The settings record byte for byte: the worked example and the layout's
// edge cases, in both directions.

#include <gtest/gtest.h>

#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::Describe;
using test::FromHex;
using test::Hex;
using test::MakeRule;
using test::RuleNames;

// Called after a read, so it checks values through the getters and never touches bytes. Rule
// indices start at 2 for the first rule in the list: with Web and Docs stored, 2 is Web and 3 is
// Docs.
void ExpectWorkedExampleValues(const CSheetData& sheet) {
    const CMakePageData& make = sheet.GetMakeData();
    EXPECT_TRUE(make.m_bUseDefault);
    EXPECT_EQ(make.m_nLevels, 3);
    EXPECT_EQ(make.m_nLevelMode, 1);
    EXPECT_EQ(make.m_nRule, 2);
    EXPECT_EQ(make.m_strFolder, "d:\\src");
    EXPECT_EQ(make.m_strListPath, "c:\\tree.txt");
    EXPECT_EQ(sheet.GetSetData().m_nRuleSel, 2);
    EXPECT_EQ(sheet.GetSetData().m_nState, 9);
    // Guards the two GetAt calls below. In a helper a failed ASSERT leaves just this function, so
    // the calling test still runs its remaining lines.
    ASSERT_EQ(sheet.GetRuleList()->GetCount(), 2);
    EXPECT_EQ(Describe(*sheet.GetRuleList()->GetAt(0)), "Web:htm,css");
    EXPECT_EQ(Describe(*sheet.GetRuleList()->GetAt(1)), "Docs:txt");
    EXPECT_EQ(sheet.GetCurRuleIndex(), 2);
}

TEST(SettingsLayout, WorkedExampleWritesItsNinetyOneBytes) {
    CSheetData sheet;
    test::FillWorkedExample(sheet);
    const std::string bytes = WriteSettings(sheet);
    // The 91 bytes add up as 32 for a record without rules, 6 and 11 for the two paths, 27 for Web
    // and 15 for Docs. Web costs 12 more because the first rule carries the class header, 11
    // bytes, and has one more extension at 4 bytes, while its name is one shorter and Docs spends
    // 2 bytes on a class tag.
    EXPECT_EQ(bytes.size(), 91u);
    EXPECT_EQ(Hex(bytes), Hex(test::WorkedExampleBytes()));
}

TEST(SettingsLayout, WorkedExampleReadsBackIntoItsValues) {
    CSheetData sheet;
    ASSERT_TRUE(ReadSettings(test::WorkedExampleBytes(), sheet));
    ExpectWorkedExampleValues(sheet);
    // Writing the sheet again catches a field that is read wrongly but that the value checks do
    // not cover.
    EXPECT_EQ(Hex(WriteSettings(sheet)), Hex(test::WorkedExampleBytes()));
}

// An old file's tail behind field 11 is never looked at.
TEST(SettingsLayout, BytesAfterFieldElevenAreIgnored) {
    // The explicit length 3 keeps the zero byte in the first tail; built from the bare literal,
    // the string would end before it. The second tail is longer than the record itself.
    for (const std::string& tail : {std::string("\xFF\xFF\x00", 3), std::string(300, '\x7F')}) {
        CSheetData sheet;
        EXPECT_TRUE(ReadSettings(test::WorkedExampleBytes() + tail, sheet));
        ExpectWorkedExampleValues(sheet);
    }
}

struct EmptyRecordCase {
    std::size_t folderLength;
    std::size_t listPathLength;
};

// No user rules and strings below 255 bytes: 32 bytes plus the strings; the
// count sits at offset 26 when both are empty.
TEST(SettingsLayout, RecordWithoutRules) {
    CSheetData empty;
    // Four 4-byte integers fill offsets 0 to 15, the two empty strings take one length byte each
    // at 16 and 17, two more integers follow, then the 2-byte rule count and the current rule
    // index, here -1.
    const std::string bytes = WriteSettings(empty);
    EXPECT_EQ(Hex(bytes), Hex(FromHex("01 00 00 00  01 00 00 00  00 00 00 00  FF FF FF FF"
                                      "00 00  FF FF FF FF  02 00 00 00  00 00  FF FF FF FF")));
    // Must stop the test on a short record, since substr(26, 2) throws when the offset lies past
    // the end.
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(Hex(bytes.substr(26, 2)), "00 00");

    // 254 is the longest string whose length still fits the single prefix byte, so the fixed part
    // stays 32 bytes. For {100, 3} the record is 135 bytes and the count sits at offset 129.
    const EmptyRecordCase cases[] = {{1, 0}, {0, 7}, {254, 254}, {100, 3}};
    for (const EmptyRecordCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folderLength << "+" << c.listPathLength);
        CSheetData sheet;
        sheet.GetMakeData().m_strFolder.assign(c.folderLength, 'f');
        sheet.GetMakeData().m_strListPath.assign(c.listPathLength, 'l');
        const std::string written = WriteSettings(sheet);
        EXPECT_EQ(written.size(), 32 + c.folderLength + c.listPathLength);
        EXPECT_EQ(Hex(written.substr(26 + c.folderLength + c.listPathLength, 2)), "00 00");

        CSheetData back;
        ASSERT_TRUE(ReadSettings(written, back));
        EXPECT_EQ(back.GetMakeData().m_strFolder, sheet.GetMakeData().m_strFolder);
        EXPECT_EQ(back.GetMakeData().m_strListPath, sheet.GetMakeData().m_strListPath);
        EXPECT_EQ(back.GetRuleList()->GetCount(), 0);
    }
}

// A name of 254 characters gets the one-byte prefix FE. At 255 the byte FF becomes an escape,
// followed by the length as two bytes, low byte first: FF FF 00. The empty extension is a lone 00
// and must still count as an entry.
TEST(SettingsLayout, NamesAndExtensionsAtThePrefixEdges) {
    CSheetData sheet;
    auto rule = std::make_unique<CRule>(std::string(254, 'n'));
    rule->AddExtension(std::string(255, 'e'));
    rule->AddExtension("");
    sheet.GetRuleList()->AddTail(std::move(rule));
    const std::string bytes = WriteSettings(sheet);

    // In order: rule count 1, the new-class tag FF FF, schema 1, a 2-byte name length of 5,
    // "CRule", then the extension count 2 as four bytes. The extension count comes before the
    // rule's name.
    const std::string expectedRule = FromHex("01 00 FF FF 01 00 05 00 43 52 75 6C 65 02 00 00 00") +
                                     FromHex("FE") + std::string(254, 'n') + FromHex("FF FF 00") +
                                     std::string(255, 'e') + FromHex("00") + FromHex("FF FF FF FF");
    // Field 9 starts at offset 26 of a record with empty strings.
    EXPECT_EQ(Hex(bytes.substr(26)), Hex(expectedRule));

    CSheetData back;
    ASSERT_TRUE(ReadSettings(bytes, back));
    ASSERT_EQ(back.GetRuleList()->GetCount(), 1);
    const CRule& read = *back.GetRuleList()->GetAt(0);
    EXPECT_EQ(read.GetName(), std::string(254, 'n'));
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetExtension(0), std::string(255, 'e'));
    EXPECT_EQ(read.GetExtension(1), "");
}

TEST(SettingsLayout, RuleWithoutExtensions) {
    CSheetData sheet;
    sheet.GetRuleList()->AddTail(MakeRule("Docs", {"txt"}));
    sheet.GetRuleList()->AddTail(MakeRule("Empty", {}));
    // Index 3 is the second rule, Empty, so the current-rule check after reading lands on the rule
    // with no extensions.
    sheet.SetCurRule(3);
    const std::string bytes = WriteSettings(sheet);
    // The class header is written once. The second rule refers back to it with 01 80, which is
    // 0x8001: the high bit marks a known class and the rest is its number, 1. Four zero bytes for
    // the extension count then lead straight to the name.
    EXPECT_EQ(Hex(bytes.substr(26)), Hex(FromHex("02 00 FF FF 01 00 05 00 43 52 75 6C 65"
                                                 "01 00 00 00 04 44 6F 63 73 03 74 78 74"
                                                 "01 80 00 00 00 00 05 45 6D 70 74 79"
                                                 "03 00 00 00")));

    CSheetData back;
    ASSERT_TRUE(ReadSettings(bytes, back));
    EXPECT_EQ(RuleNames(back), "Docs|Empty");
    EXPECT_EQ(back.GetCurRule()->GetCount(), 0);
    EXPECT_EQ(back.GetListMode(), 2);
}

// Values are read as they are: the pages judge them when they show them.
TEST(SettingsLayout, ValuesAreStoredUnchecked) {
    CSheetData sheet;
    // A level limit outside 1 to 10 is the one value read as damage
    // (SettingsBadInput.LevelLimitOutsideItsRangeIsDamage).
    sheet.GetMakeData().m_nLevels = 10;
    sheet.GetMakeData().m_nLevelMode = -7;
    sheet.GetMakeData().m_nRule = 9;
    sheet.GetSetData().m_nState = 1234;
    sheet.GetRuleList()->AddTail(MakeRule("One", {}));
    // With one rule in the list the only index that names a rule is 2, so 9 points past the end.
    // It must survive the round trip as a number although GetCurRule then yields null.
    sheet.SetCurRule(9);

    CSheetData back;
    ASSERT_TRUE(ReadSettings(WriteSettings(sheet), back));
    EXPECT_EQ(back.GetMakeData().m_nLevels, 10);
    EXPECT_EQ(back.GetMakeData().m_nLevelMode, -7);
    EXPECT_EQ(back.GetMakeData().m_nRule, 9);
    EXPECT_EQ(back.GetSetData().m_nState, 1234);
    EXPECT_EQ(back.GetCurRuleIndex(), 9);
    EXPECT_EQ(back.GetCurRule(), nullptr);

    // Any non-zero "use default" is on; it is written back as 1.
    std::string bytes = test::WorkedExampleBytes();
    // The flag is the first 4-byte integer with its low byte first, so changing byte 0 turns 1
    // into 5.
    bytes[0] = 5;
    CSheetData five;
    ASSERT_TRUE(ReadSettings(bytes, five));
    EXPECT_TRUE(five.GetMakeData().m_bUseDefault);
    EXPECT_EQ(Hex(WriteSettings(five)), Hex(test::WorkedExampleBytes()));
}

}  // namespace
}  // namespace folvex
