// Two runs that loaded the same settings and both save: the merge keeps
// what each changed, the later save wins where both changed one thing, and
// rule indices follow their rules through added and removed rules.

#include <gtest/gtest.h>

#include <functional>

#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::Hex;
using test::MakeRule;

using Change = std::function<void(CSheetData&)>;

// The worked example with `change` made to it, as a record.
std::string Record(const Change& change) {
    // Each call starts from a fresh worked example, so the two sides of a merge share nothing but
    // their starting values.
    CSheetData sheet;
    test::FillWorkedExample(sheet);
    change(sheet);
    return WriteSettings(sheet);
}

void NoChange(CSheetData&) {}

// Removes the first rule of that name and leaves the sheet's rule indices alone. A change that
// needs them moved has to set them itself, as the cases below do.
void RemoveRule(CSheetData& sheet, const std::string& name) {
    CRuleList& list = *sheet.GetRuleList();
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetAt(i)->GetName() == name) {
            list.RemoveAt(i);
            return;
        }
    }
    // A misspelt name would otherwise leave the record unchanged and blur what the case proves.
    // FAIL returns from the function, which is why both helpers return void.
    FAIL() << "no rule " << name;
}

// Replaces the whole extension list in the given order but keeps the rule object and its place in
// the list, so indices that name the rule stay valid.
void SetExtensions(CSheetData& sheet, const std::string& name,
                   std::initializer_list<const char*> extensions) {
    CRuleList& list = *sheet.GetRuleList();
    for (int i = 0; i < list.GetCount(); ++i) {
        CRule& rule = *list.GetAt(i);
        if (rule.GetName() != name) continue;
        rule.RemoveAllExtensions();
        for (const char* extension : extensions) rule.AddExtension(extension);
        return;
    }
    FAIL() << "no rule " << name;
}

// Record applies each of the three changes to its own copy of the worked example. `expected`
// therefore spells out the full merged result from the start, not a step on top of `mine` or
// `theirs`.
struct MergeCase {
    const char* what;
    Change mine;
    Change theirs;
    Change expected;  // made to the worked example by hand
};

// Worked example: levels 3 (limited), Make rule 2 (Web), Rules page
// selection 2 in state 9, current rule 2; rules Web {htm css}, Docs {txt}.
const MergeCase kCases[] = {
    {"different fields: both stay",
     [](CSheetData& s) { s.GetMakeData().m_strFolder = "/home/a"; },
     [](CSheetData& s) { s.GetMakeData().m_nLevels = 7; },
     [](CSheetData& s) {
         s.GetMakeData().m_strFolder = "/home/a";
         s.GetMakeData().m_nLevels = 7;
     }},
    {"one field changed by both: the later save's",
     [](CSheetData& s) { s.GetMakeData().m_strListPath = "/mine.txt"; },
     [](CSheetData& s) {
         s.GetMakeData().m_strListPath = "/theirs.txt";
         // Only their side touches this flag, so it has to come through even though the list path
         // beside it goes to mine.
         s.GetMakeData().m_bUseDefault = false;
     },
     [](CSheetData& s) {
         s.GetMakeData().m_strListPath = "/mine.txt";
         s.GetMakeData().m_bUseDefault = false;
     }},
    {"rules added on both sides: theirs, then mine",
     [](CSheetData& s) { s.GetRuleList()->AddTail(MakeRule("Mine", {"c"})); },
     [](CSheetData& s) { s.GetRuleList()->AddTail(MakeRule("Theirs", {"h"})); },
     [](CSheetData& s) {
         s.GetRuleList()->AddTail(MakeRule("Theirs", {"h"}));
         s.GetRuleList()->AddTail(MakeRule("Mine", {"c"}));
     }},
    {"they removed the rule before mine: my choices follow Docs",
     [](CSheetData& s) {
         // In my list Docs is index 3. Their list has lost Web, so Docs is index 2 there, and both
         // of my choices must be translated from 3 to 2. Copied as they are, they would point past
         // the end.
         s.SetCurRule(3);
         s.GetMakeData().m_nRule = 3;
     },
     [](CSheetData& s) {
         RemoveRule(s, "Web");
         s.GetMakeData().m_nRule = 0;
         s.SetCurRule(2);  // Docs, now at the head of their list
     },
     [](CSheetData& s) {
         RemoveRule(s, "Web");
         s.GetMakeData().m_nRule = 2;
         s.SetCurRule(2);
         // Their Rules page's selection, 2, names Docs in their list too.
     }},
    {"I removed Web, they changed Docs: both",
     [](CSheetData& s) {
         RemoveRule(s, "Web");
         s.GetMakeData().m_nRule = 0;
         s.GetSetData().m_nRuleSel = 0;
         s.GetSetData().m_nState = 2;
         s.SetCurRule(0);
     },
     [](CSheetData& s) { SetExtensions(s, "Docs", {"txt", "md"}); },
     [](CSheetData& s) {
         // Taking either list whole would lose something: theirs still has Web, and mine has Docs
         // without "md".
         RemoveRule(s, "Web");
         SetExtensions(s, "Docs", {"txt", "md"});
         s.GetMakeData().m_nRule = 0;
         s.GetSetData().m_nRuleSel = 0;
         s.GetSetData().m_nState = 2;
         s.SetCurRule(0);
     }},
    {"they removed Docs, which I changed: mine stays, at the end",
     [](CSheetData& s) { SetExtensions(s, "Docs", {"rst"}); },
     [](CSheetData& s) {
         RemoveRule(s, "Docs");
         s.GetRuleList()->AddTail(MakeRule("Theirs", {"h"}));
     },
     [](CSheetData& s) {
         RemoveRule(s, "Docs");
         s.GetRuleList()->AddTail(MakeRule("Theirs", {"h"}));
         // Docs comes back behind the rule they added, giving Web, Theirs, Docs, because their
         // list is the starting order and my changed rule is appended.
         s.GetRuleList()->AddTail(MakeRule("Docs", {"rst"}));
     }},
    {"both changed Web's extensions: mine",
     [](CSheetData& s) { SetExtensions(s, "Web", {"html"}); },
     [](CSheetData& s) { SetExtensions(s, "Web", {"js"}); },
     [](CSheetData& s) { SetExtensions(s, "Web", {"html"}); }},
    {"their selection moved, mine did not: theirs, with its state",
     NoChange,
     [](CSheetData& s) {
         // Selection and state change together here, from 2 and 9 to 3 and 5. A result with one
         // from each side would describe a page neither run had.
         s.GetSetData().m_nRuleSel = 3;
         s.GetSetData().m_nState = 5;
     },
     [](CSheetData& s) {
         s.GetSetData().m_nRuleSel = 3;
         s.GetSetData().m_nState = 5;
     }},
    {"I chose Docs, they removed it: their choice",
     [](CSheetData& s) { s.GetMakeData().m_nRule = 3; },
     [](CSheetData& s) {
         RemoveRule(s, "Docs");
         s.GetMakeData().m_nRule = 1;
     },
     [](CSheetData& s) {
         // My index 3 has no rule left to follow once Docs is gone, since the merged list holds
         // just Web at index 2. Their value 1 is used although mine is the later save.
         RemoveRule(s, "Docs");
         s.GetMakeData().m_nRule = 1;
     }},
};

TEST(SettingsMergeTest, EachSideKeepsWhatItChanged) {
    const std::string base = Record(NoChange);
    for (const MergeCase& c : kCases) {
        // The argument order matters: the common base first, then the later save, then the record
        // already stored. Swapping the last two would reverse every case where both sides changed
        // one thing.
        const std::string merged = MergeSettings(base, Record(c.mine), Record(c.theirs));
        EXPECT_EQ(Hex(merged), Hex(Record(c.expected))) << c.what;
    }
}

TEST(SettingsMergeTest, UnsoundOrUnchangedOtherSideGivesMine) {
    const std::string base = Record(NoChange);
    const std::string mine = Record([](CSheetData& s) { s.GetMakeData().m_nLevels = 9; });
    EXPECT_EQ(Hex(MergeSettings(base, mine, base)), Hex(mine));
    // The first string's length byte sits at offset 16, so a cut at 20 bytes ends inside that
    // string and the record cannot be read. My record must then come back whole.
    EXPECT_EQ(Hex(MergeSettings(base, mine, base.substr(0, 20))), Hex(mine));
    const std::string theirs = Record([](CSheetData& s) { s.GetMakeData().m_nLevels = 4; });
    // The mirror case: my side equals the base, so their record must come through byte for byte.
    EXPECT_EQ(Hex(MergeSettings(base, base, theirs)), Hex(theirs));
}

}  // namespace
}  // namespace folvex
