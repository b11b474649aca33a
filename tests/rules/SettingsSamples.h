/*
 * Gives tests one settings record in two forms, as raw bytes and as a filled sheet, so that
 * reading and writing can each be checked against the other. The bytes are kept as annotated hex
 * text and converted on every call. The two forms must be changed together, since nothing here
 * derives one from the other. Small formatters turn rules into short strings that are easy to
 * compare and to read in a failure message.
 */
#pragma once

// Settings records shared by the rules tests.

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rules/Rule.h"
#include "rules/SheetData.h"

namespace folvex::test {

// "01 00 FF" -> the three bytes; blanks are ignored.
inline std::string FromHex(std::string_view hex) {
    std::string bytes;
    // The first digit of a pair while it waits for the second, else -1. Blanks are skipped before
    // this is looked at, so they may even split a pair.
    int high = -1;
    for (const char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        // Letters count from 10 in either case: 'f' gives 15, while 'G' gives 16 and is refused
        // below.
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        if (digit < 0 || digit > 15) throw std::invalid_argument("not hex");
        if (high < 0) {
            high = digit;
        } else {
            bytes += static_cast<char>(high << 4 | digit);
            high = -1;
        }
    }
    // A digit still waiting here has no partner and would otherwise be dropped silently.
    if (high >= 0) throw std::invalid_argument("odd hex");
    return bytes;
}

// The 91-byte worked example of the settings file.
inline const char* const kWorkedExampleHex =
    "01 00 00 00  03 00 00 00  01 00 00 00  02 00 00 00"  // fields 1-4
    "06 64 3A 5C 73 72 63"                                // d:\src
    "0B 63 3A 5C 74 72 65 65 2E 74 78 74"                 // c:\tree.txt
    "02 00 00 00  09 00 00 00"                            // fields 7, 8
    "02 00"                                               // two rules
    "FF FF 01 00 05 00 43 52 75 6C 65"                    // new class CRule, schema 1
    "02 00 00 00 03 57 65 62 03 68 74 6D 03 63 73 73"     // Web: htm css
    "01 80"                                               // class 1
    "01 00 00 00 04 44 6F 63 73 03 74 78 74"              // Docs: txt
    "02 00 00 00";                                        // current rule 2

inline std::string WorkedExampleBytes() { return FromHex(kWorkedExampleHex); }

// The caller owns the rule until it moves it into a list.
inline std::unique_ptr<CRule> MakeRule(const std::string& name,
                                       std::initializer_list<const char*> extensions) {
    auto rule = std::make_unique<CRule>(name);
    for (const char* extension : extensions) rule->AddExtension(extension);
    return rule;
}

// Expects a fresh sheet: the rules are appended, so any already there would stay in front and the
// current rule 2 would not be Docs.
inline void FillWorkedExample(CSheetData& sheet) {
    CMakePageData& make = sheet.GetMakeData();
    // The values 1, 3, 1 and 2 are those of fields 1 to 4 in the hex text.
    make.m_bUseDefault = true;
    make.m_nLevels = 3;
    make.m_nLevelMode = 1;
    make.m_nRule = 2;
    make.m_strFolder = "d:\\src";
    make.m_strListPath = "c:\\tree.txt";
    sheet.GetSetData().m_nRuleSel = 2;
    sheet.GetSetData().m_nState = 9;
    sheet.GetRuleList()->AddTail(MakeRule("Web", {"htm", "css"}));
    sheet.GetRuleList()->AddTail(MakeRule("Docs", {"txt"}));
    sheet.SetCurRule(2);
}

// The rule names of the list, in order, joined by '|'.
inline std::string RuleNames(const CSheetData& sheet) {
    // The worked example gives "Web|Docs", and an empty list an empty string.
    std::string names;
    const CRuleList& list = *sheet.GetRuleList();
    for (int i = 0; i < list.GetCount(); ++i) {
        if (i > 0) names += '|';
        names += list.GetAt(i)->GetName();
    }
    return names;
}

// A rule as "name:ext,ext".
inline std::string Describe(const CRule& rule) {
    // The colon stays even without extensions, so an empty rule reads "Web:".
    std::string text = rule.GetName() + ":";
    for (int i = 0; i < rule.GetCount(); ++i) text += (i > 0 ? "," : "") + rule.GetExtension(i);
    return text;
}

}  // namespace folvex::test
