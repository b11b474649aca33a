// The rule record, the rule list and the rule index of the main sheet.

#include <gtest/gtest.h>

#include <climits>

#include "rules/Rule.h"
#include "rules/SettingsSamples.h"
#include "rules/SheetData.h"

namespace folvex {
namespace {

using test::Describe;
using test::MakeRule;
using test::RuleNames;

TEST(Rule, ConstructorsStartEmpty) {
    const CRule plain;
    EXPECT_EQ(Describe(plain), ":");
    EXPECT_EQ(plain.GetCount(), 0);
    const CRule named("Web");
    EXPECT_EQ(Describe(named), "Web:");
    EXPECT_STREQ(CRule::kArchiveClass.name, "CRule");
    EXPECT_EQ(CRule::kArchiveClass.schema, 1);
}

// Guards against a clone that shares its extension storage with its source.
TEST(Rule, CopyIsIndependentOfItsSource) {
    auto source = MakeRule("Web", {"htm", "css", "js"});
    CRule copy(*source);
    EXPECT_EQ(Describe(copy), "Web:htm,css,js");

    copy.SetName("Copy of Web");
    copy.AddExtension("png");
    EXPECT_EQ(Describe(copy), "Copy of Web:htm,css,js,png");
    EXPECT_EQ(Describe(*source), "Web:htm,css,js");

    copy.RemoveAllExtensions();
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(Describe(*source), "Web:htm,css,js");

    source->AddExtension("svg");
    source.reset();
    EXPECT_EQ(Describe(copy), "Copy of Web:");
}

TEST(Rule, ExtensionsKeepTheirOrderAndCount) {
    CRule rule("Docs");
    for (const char* extension : {"txt", "", "TXT", "txt"})
        EXPECT_TRUE(rule.AddExtension(extension));
    EXPECT_EQ(rule.GetCount(), 4);
    EXPECT_EQ(Describe(rule), "Docs:txt,,TXT,txt");
    // Positions outside 0 .. GetCount() - 1 give an empty text, never a crash.
    for (const int outside : {-1, 4, INT_MAX, INT_MIN}) EXPECT_EQ(rule.GetExtension(outside), "");
    rule.RemoveAllExtensions();
    EXPECT_EQ(Describe(rule), "Docs:");
    EXPECT_EQ(rule.GetExtension(0), "");
}

// Rule indices are positions: deleting a rule shifts the later ones, and no
// stored index is adjusted.
TEST(RuleList, IndicesArePositions) {
    CSheetData sheet;
    CRuleList* list = sheet.GetRuleList();
    for (const char* name : {"A", "B", "C", "D"}) list->AddTail(MakeRule(name, {}));
    EXPECT_EQ(list->AddTail(nullptr), nullptr);
    EXPECT_EQ(RuleNames(sheet), "A|B|C|D");

    sheet.SetCurRule(4);  // "C"
    ASSERT_NE(sheet.GetCurRule(), nullptr);
    EXPECT_EQ(sheet.GetCurRule()->GetName(), "C");

    const std::unique_ptr<CRule> removed = list->RemoveAt(3 - 2);  // rule index 3: "B"
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetName(), "B");
    EXPECT_EQ(RuleNames(sheet), "A|C|D");
    EXPECT_EQ(sheet.GetCurRuleIndex(), 4);
    EXPECT_EQ(sheet.GetCurRule()->GetName(), "D");  // the rule that stood at index 5

    sheet.SetCurRule(5);  // was the last rule: names nothing now
    EXPECT_EQ(sheet.GetCurRule(), nullptr);
    EXPECT_EQ(sheet.GetListMode(), 2);

    for (const int outside : {-1, 3, INT_MAX, INT_MIN}) {
        EXPECT_EQ(list->RemoveAt(outside), nullptr);
        EXPECT_EQ(list->GetAt(outside), nullptr);
    }
    EXPECT_EQ(RuleNames(sheet), "A|C|D");
    list->RemoveAll();
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(sheet.GetCurRule(), nullptr);
}

struct IndexCase {
    int index;
    int listMode;
    const char* rule;  // nullptr: GetCurRule gives NULL
};

TEST(SheetData, ListModeAndCurrentRuleOfEveryIndex) {
    CSheetData sheet;
    sheet.GetRuleList()->AddTail(MakeRule("Web", {"htm"}));
    sheet.GetRuleList()->AddTail(MakeRule("Docs", {"txt"}));
    const IndexCase cases[] = {
        {INT_MIN, -1, nullptr}, {-5, -1, nullptr},     {-1, -1, nullptr}, {0, 0, nullptr},
        {1, 1, nullptr},        {2, 2, "Web"},         {3, 2, "Docs"},    {4, 2, nullptr},
        {7, 2, nullptr},        {INT_MAX, 2, nullptr},
    };
    EXPECT_EQ(sheet.GetCurRuleIndex(), -1);
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.index);
        sheet.SetCurRule(c.index);
        EXPECT_EQ(sheet.GetCurRuleIndex(), c.index);
        EXPECT_EQ(sheet.GetListMode(), c.listMode);
        const CRule* rule = sheet.GetCurRule();
        if (c.rule == nullptr) {
            EXPECT_EQ(rule, nullptr);
        } else {
            ASSERT_NE(rule, nullptr);
            EXPECT_EQ(rule->GetName(), c.rule);
        }
    }
}

// A choice pushed from the Make page reaches the Rules page's own index;
// nothing else moves it.
TEST(SheetData, PushCurRuleReachesOnlyTheRulesPage) {
    CSheetData sheet;
    CMakePageData& make = sheet.GetMakeData();
    CSetPageData& set = sheet.GetSetData();

    make.m_nRule = 1;
    sheet.SetCurRule(make.m_nRule);
    for (const int page : {0, 2, 3, -1}) sheet.PushCurRule(page);
    EXPECT_EQ(set.m_nRuleSel, -1);
    sheet.PushCurRule(1);
    EXPECT_EQ(set.m_nRuleSel, 1);

    // A pick on the Rules page becomes current, but the Make page keeps its own.
    set.m_nRuleSel = 3;
    sheet.SetCurRule(set.m_nRuleSel);
    EXPECT_EQ(make.m_nRule, 1);
    sheet.SetCurRule(make.m_nRule);
    EXPECT_EQ(sheet.GetListMode(), 1);
    EXPECT_EQ(set.m_nRuleSel, 3);
}

}  // namespace
}  // namespace folvex
