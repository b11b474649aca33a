// The Rules page's logic without a window: the state table, what each
// button does to the rule list and the working copy of the extensions, the
// messages and the focus, and the rule indices it leaves in the sheet.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rules/Rule.h"
#include "rules/SheetData.h"
#include "sheet/RulesPageModel.h"
#include "support/ScriptedPrompter.h"

namespace folvex {
namespace {

using Strings = std::vector<std::string>;

// A user rule as plain data. Extensions are written bare here ("htm"), as the rule stores them;
// the page's state shows them as "*.htm".
struct RuleSample {
    std::string name;
    Strings extensions;
};

// The tests act on m_model as the window's controls would, then read the result in three places:
// the page's State(), the rules and indices in m_sheet, and the messages recorded by m_prompter.
// Two index scales are in use. A page selection counts the two built-in rules first, while the
// rule list holds user rules only, so selection 2 is list position 0.
class RulesPageModelTest : public testing::Test {
  protected:
    // The sheet as a settings file leaves it, and the page shown.
    void Open(const std::vector<RuleSample>& rules, int nRuleSel = -1) {
        // Enter comes last because it takes up the stored selection and checks it against the
        // rules present. nRuleSel is a page selection: with one sample, 2 selects it, and -1
        // selects nothing.
        for (const RuleSample& sample : rules) AddToSheet(sample);
        m_sheet.GetSetData().m_nRuleSel = nRuleSel;
        m_model.Enter();
    }
    // Puts a rule straight into the sheet without telling the page, so a test can also use it
    // after Enter to change the list behind the model.
    void AddToSheet(const RuleSample& sample) {
        auto rule = std::make_unique<CRule>(sample.name);
        for (const std::string& extension : sample.extensions) rule->AddExtension(extension);
        // The list takes ownership of the rule, so the local pointer is empty afterwards.
        m_sheet.GetRuleList()->AddTail(std::move(rule));
    }

    // User rules only, in list order; the built-in names appear in State().rules but not here.
    Strings RuleNames() const {
        Strings names;
        const CRuleList& rules = *m_sheet.GetRuleList();
        for (int i = 0; i < rules.GetCount(); ++i) names.push_back(rules.GetAt(i)->GetName());
        return names;
    }
    // nPos is a list position, two less than the page selection: the rule at selection 4 is
    // ExtensionsOf(2).
    Strings ExtensionsOf(int nPos) const {
        const CRule* rule = m_sheet.GetRuleList()->GetAt(nPos);
        // The marker keeps a missing rule apart from a rule that has no extensions, which gives an
        // empty list.
        if (rule == nullptr) return {"(no rule)"};
        Strings extensions;
        for (int i = 0; i < rule->GetCount(); ++i) extensions.push_back(rule->GetExtension(i));
        return extensions;
    }
    RulesReply TypeExt(const std::string& text) { return m_model.SetExtension(text); }
    // Types the text and then presses "Add". The reply is the one of the button; that of the
    // typing is dropped. It needs BeginEdit first, as the extension controls are enabled only
    // while editing.
    RulesReply AddExt(const std::string& text) {
        m_model.SetExtension(text);
        return m_model.AddExtension();
    }

    // Members are built in the order they are declared, and m_model is built from the other two,
    // so it has to stay last.
    CSheetData m_sheet;
    test::ScriptedPrompter m_prompter;
    RulesPageModel m_model{m_sheet, m_prompter};
};

// These hold selections 0 and 1, which is why user rules start at 2.
const Strings kBuiltIns = {"All Dirs and Files", "Dirs Only"};

// ---------------------------------------------------------------------------
// The state table: which controls each state enables.

struct EnabledRow {
    RulesControl control;
    // Only for the failure message, as the enum value would not print readably.
    const char* name;
    // One column for each group of states. noUserRule serves both no selection and a selected
    // built-in rule.
    bool noUserRule, userRule, editing;
};
// Editing swaps the two halves of the page: the rule controls go off and the extension controls
// come on. extList is the exception, being enabled for a selected user rule as well, so that its
// extensions can be looked at without editing.
const EnabledRow kEnabledTable[] = {
    {RulesControl::presetGroup, "presetGroup", true, true, false},
    {RulesControl::ruleName, "ruleName", true, true, false},
    {RulesControl::addRule, "addRule", true, true, false},
    {RulesControl::ruleList, "ruleList", true, true, false},
    {RulesControl::editRule, "editRule", false, true, false},
    {RulesControl::cloneRule, "cloneRule", false, true, false},
    {RulesControl::deleteRule, "deleteRule", false, true, false},
    {RulesControl::propertiesGroup, "propertiesGroup", false, false, true},
    {RulesControl::ext, "ext", false, false, true},
    {RulesControl::addExt, "addExt", false, false, true},
    {RulesControl::deleteExt, "deleteExt", false, false, true},
    {RulesControl::saveEdit, "saveEdit", false, false, true},
    {RulesControl::cancelEdit, "cancelEdit", false, false, true},
    {RulesControl::extList, "extList", false, true, true},
};

// Checks the state number and then each control of the table, so a control wrongly left enabled
// fails as surely as one wrongly disabled.
void ExpectEnabledFor(const RulesPageState& state, int nState) {
    EXPECT_EQ(state.nState, nState);
    for (const EnabledRow& row : kEnabledTable) {
        // A state that is neither editing nor user rule falls through to the noUserRule column, as
        // the model is expected to do.
        const bool expected = nState == kRulesEditing    ? row.editing
                              : nState == kRulesUserRule ? row.userRule
                                                         : row.noUserRule;
        EXPECT_EQ(state.IsEnabled(row.control), expected)
            << "control " << row.name << " in state " << nState;
    }
}

// How the page gets into a state, and the state it is then in.
struct StateCase {
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits and underscores.
    const char* name;
    int nStoredSel;  // m_nRuleSel from the settings file
    // Steps taken after the page is shown. Left empty where opening the page is the whole case.
    std::function<void(RulesPageModel&, CSheetData&)> act;
    int nState;
    // The selection expected at the end, on the page and in the sheet alike.
    int ruleSel;
};

// The test opens the page with two user rules, so the valid selections are 0 to 3: two built-in
// rules, then "Web" at 2 and "Docs" at 3. Stored values outside that, such as 9 and -7, end as -1.
const StateCase kStateCases[] = {
    {"NothingSelected", -1, nullptr, kRulesNoRule, -1},
    {"StoredSelectionPastTheEntries", 9, nullptr, kRulesNoRule, -1},
    {"StoredSelectionBelowMinusOne", -7, nullptr, kRulesNoRule, -1},
    {"AllDirsAndFiles", 0, nullptr, kRulesBuiltIn, 0},
    {"DirsOnly", 1, nullptr, kRulesBuiltIn, 1},
    {"UserRule", 2, nullptr, kRulesUserRule, 2},
    {"UserRuleEditing", 2, [](RulesPageModel& m, CSheetData&) { m.BeginEdit(); }, kRulesEditing, 2},
    {"Saved", 2,
     [](RulesPageModel& m, CSheetData&) {
         // Nothing is changed between the two calls; the row is about the state alone, which
         // returns to user rule.
         m.BeginEdit();
         m.SaveEdit();
     },
     kRulesUserRule, 2},
    {"Cancelled", 3,
     [](RulesPageModel& m, CSheetData&) {
         m.BeginEdit();
         m.CancelEdit();
     },
     kRulesUserRule, 3},
    {"UserRuleThenNothing", 2, [](RulesPageModel& m, CSheetData&) { m.SelectRuleForEditing(-1); },
     kRulesNoRule, -1},
    {"UserRuleThenBuiltIn", 3, [](RulesPageModel& m, CSheetData&) { m.SelectRuleForEditing(0); },
     kRulesBuiltIn, 0},
    {"BuiltInThenUserRule", 1, [](RulesPageModel& m, CSheetData&) { m.SelectRuleForEditing(3); },
     kRulesUserRule, 3},
    // The list is disabled while editing: a click cannot reach it.
    {"ClickWhileEditing", 2,
     [](RulesPageModel& m, CSheetData&) {
         m.BeginEdit();
         // The model itself has to ignore the call, as no disabled control stands in front of it
         // here.
         m.SelectRuleForEditing(0);
     },
     kRulesEditing, 2},
    {"LeavingWhileEditingSaves", 2,
     [](RulesPageModel& m, CSheetData&) {
         m.BeginEdit();
         m.Leave();
     },
     kRulesUserRule, 2},
    // The Make page pushed "Dirs Only" while the page was hidden.
    {"PushedSelection", 2,
     [](RulesPageModel& m, CSheetData& sheet) {
         // The push goes to the sheet, not to the page. The page picks it up on the next Enter,
         // which is why the row leaves, pushes and enters again.
         m.Leave();
         sheet.ChooseMakeRule(1);
         m.Enter();
     },
     kRulesBuiltIn, 1},
};

class RulesStateTableTest : public RulesPageModelTest,
                            public testing::WithParamInterface<StateCase> {};

TEST_P(RulesStateTableTest, StateAndEnabledControls) {
    const StateCase& row = GetParam();
    Open({{"Web", {"htm"}}, {"Docs", {"txt"}}}, row.nStoredSel);
    // Calling an empty std::function throws, so rows without steps are passed over here.
    if (row.act) row.act(m_model, m_sheet);
    const RulesPageState state = m_model.State();
    ExpectEnabledFor(state, row.nState);
    EXPECT_EQ(state.ruleSel, row.ruleSel);
    // The state and the selection live in the sheet too, where the settings and the Make page find
    // them. Each must agree with what the page shows, also after a bad stored selection was
    // corrected.
    EXPECT_EQ(m_sheet.GetSetData().m_nState, row.nState) << "the stored state";
    EXPECT_EQ(m_sheet.GetRuleSel(), row.ruleSel);
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), row.ruleSel) << "the selection is the current rule";
    EXPECT_EQ(state.rules, (Strings{"All Dirs and Files", "Dirs Only", "Web", "Docs"}));
    EXPECT_TRUE(m_prompter.Messages().empty());
}

// The generator names each instance after its row, so a failure shows the case and not just a
// number.
INSTANTIATE_TEST_SUITE_P(States, RulesStateTableTest, testing::ValuesIn(kStateCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RulesEnabledControlsTest, OtherNumbersEnableAsNoRule) {
    // A built-in rule can be neither edited, cloned nor deleted, so it enables the same controls
    // as no selection.
    EXPECT_EQ(RulesEnabledControls(kRulesBuiltIn), RulesEnabledControls(kRulesNoRule));
    // 7 is no state of the page.
    EXPECT_EQ(RulesEnabledControls(7), RulesEnabledControls(kRulesNoRule));
    EXPECT_NE(RulesEnabledControls(kRulesUserRule), RulesEnabledControls(kRulesEditing));
}

// ---------------------------------------------------------------------------
// Rules: add, delete, clone.

TEST_F(RulesPageModelTest, NewRuleNamesAreUniqueWithoutRegardToCase) {
    // "Web" is selection 2 and the second rule selection 3. Names are UTF-8, and the check folds
    // case beyond ASCII. Spaces count: " Web" is a different name from "Web".
    Open({{"Web", {"htm"}}, {"\xC3\x84rger", {}}}, 2);
    const struct {
        const char* name;
        bool added;
    } cases[] = {
        {"all dirs and files", false},
        {"DIRS ONLY", false},
        {"web", false},
        {"WEB", false},
        {"\xC3\xA4RGER", false},  // Ä and ä
        {" Web", true},
        {"Docs", true},
        {"docs", false},
        {"Web\xC3\xA4", true},
    };
    // Grows with each accepted row, so later rows are checked against the names added earlier:
    // "docs" is refused only because "Docs" went in just before.
    Strings expected = RuleNames();
    int selected = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.Clear();
        m_model.SetRuleName(c.name);
        const RulesReply reply = m_model.AddRule();
        if (c.added) {
            // The selection below follows from the count: " Web" makes three user rules, so 1 + 3
            // = 4, the third entry after the two built-in ones.
            expected.push_back(c.name);
            EXPECT_TRUE(m_prompter.Messages().empty());
            // The new rule, the last entry, is selected.
            selected = 1 + static_cast<int>(expected.size());
        } else {
            ASSERT_EQ(m_prompter.Texts(), Strings{"This name already exists."});
            EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::note);
        }
        EXPECT_EQ(RuleNames(), expected);
        // Accepted or refused, the name field is emptied and keeps the focus, ready for the next
        // name.
        EXPECT_EQ(reply.focus, RulesControl::ruleName);
        EXPECT_EQ(m_model.State().ruleName, "");
        EXPECT_EQ(m_model.State().ruleSel, selected) << "a refused name keeps the selection";
    }

    // An empty name: nothing, but the focus.
    m_prompter.Clear();
    // No name is typed here; the last AddRule of the loop left the field empty.
    EXPECT_EQ(m_model.AddRule().focus, RulesControl::ruleName);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_EQ(RuleNames(), expected);
}

// Guards against "Edit" after "Add" editing the rule that was selected
// before the new one was added.
TEST_F(RulesPageModelTest, AnAddedRuleIsSelectedAndEditedNext) {
    Open({{"Web", {"htm"}}}, 2);
    ASSERT_EQ(m_model.State().extensions, Strings{"*.htm"});
    m_model.SetRuleName("Docs");
    m_model.AddRule();
    const RulesPageState added = m_model.State();
    EXPECT_EQ(added.ruleSel, 3);
    EXPECT_EQ(added.nState, kRulesUserRule);
    EXPECT_TRUE(added.extensions.empty()) << "the new rule's own extensions: none yet";
    EXPECT_TRUE(added.IsEnabled(RulesControl::editRule));

    // No selection is made between "Add" and "Edit": the edit must land on the rule that AddRule
    // selected.
    m_model.BeginEdit();
    m_model.SetExtension("txt");
    m_model.AddExtension();
    m_model.SaveEdit();
    const CRuleList& rules = *m_sheet.GetRuleList();
    ASSERT_EQ(rules.GetCount(), 2);
    EXPECT_EQ(rules.GetAt(0)->GetCount(), 1);
    EXPECT_EQ(rules.GetAt(0)->GetExtension(0), "htm") << "the rule selected before is untouched";
    ASSERT_EQ(rules.GetAt(1)->GetCount(), 1);
    EXPECT_EQ(rules.GetAt(1)->GetExtension(0), "txt");
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), 3) << "the new rule is the current one";
}

// Guards against the name check looking at what a window shows instead of
// the rule list: a rule that reached the list another way is found too.
TEST_F(RulesPageModelTest, NameCheckReadsTheRuleList) {
    Open({{"Web", {}}});
    // Comes after Enter, so the page has had no chance to take note of this rule when its name is
    // checked.
    AddToSheet({"Late", {}});
    m_model.SetRuleName("LATE");
    m_model.AddRule();
    EXPECT_EQ(m_prompter.Texts(), Strings{"This name already exists."});
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Late"}));
    // The page's state lists the late rule as well, without another Enter.
    EXPECT_EQ(m_model.State().rules, (Strings{"All Dirs and Files", "Dirs Only", "Web", "Late"}));
}

TEST_F(RulesPageModelTest, DeletingRulesMovesTheSelectionUp) {
    // Selection 4 is "Code", the last of three user rules.
    Open({{"Web", {"htm"}}, {"Docs", {"txt"}}, {"Code", {"c", "h"}}}, 4);
    EXPECT_EQ(m_model.State().extensions, (Strings{"*.c", "*.h"}));

    // Without a scripted answer the question counts as answered No, and the list stays whole.
    m_model.RemoveRule();  // answered No
    ASSERT_EQ(m_prompter.Texts(), Strings{"Delete this rule?"});
    EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::question);
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Docs", "Code"}));

    m_prompter.AnswerQuestion(true);
    // "Code" at 4 goes and the selection becomes 3, "Docs", with its extensions shown and the
    // current rule moved along.
    m_model.RemoveRule();
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Docs"}));
    RulesPageState state = m_model.State();
    EXPECT_EQ(state.ruleSel, 3);
    EXPECT_EQ(state.extensions, Strings{"*.txt"});
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), 3);
    ExpectEnabledFor(state, kRulesUserRule);

    m_model.SelectRuleForEditing(2);
    m_prompter.AnswerQuestion(true);
    // The selection moves up by one even though a rule follows: with "Web" gone from 2, "Docs"
    // takes its place there, yet 1, a built-in rule, is selected.
    m_model.RemoveRule();
    EXPECT_EQ(RuleNames(), Strings{"Docs"});
    EXPECT_EQ(m_model.State().ruleSel, 1);

    m_model.SelectRuleForEditing(2);
    m_prompter.AnswerQuestion(true);
    // With the last user rule gone the selection again lands on 1, so the page falls back to the
    // built-in state with no extensions shown.
    m_model.RemoveRule();
    state = m_model.State();
    EXPECT_TRUE(RuleNames().empty());
    EXPECT_EQ(state.rules, kBuiltIns);
    EXPECT_EQ(state.ruleSel, 1);
    EXPECT_TRUE(state.extensions.empty());
    ExpectEnabledFor(state, kRulesBuiltIn);
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), 1);
}

TEST_F(RulesPageModelTest, DeleteRefusesBuiltInsAndMissingRules) {
    // A built-in rule is refused at once: the refusal is the only text, with no question before
    // it.
    Open({{"Web", {}}}, 0);
    m_model.RemoveRule();
    EXPECT_EQ(m_prompter.Texts(), Strings{"Can not delete default rules"});
    EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::warning);

    // The selected rule went between the click and the answer.
    m_model.SelectRuleForEditing(2);
    m_prompter.Clear();
    m_prompter.AnswerQuestion(true);
    // Emptying the list leaves selection 2 pointing at no rule. The question still comes first;
    // that the rule is missing shows only when the deletion is carried out.
    m_sheet.GetRuleList()->RemoveAll();
    m_model.RemoveRule();
    EXPECT_EQ(m_prompter.Texts(), (Strings{"Delete this rule?", "Delete failed"}));
    // A failed deletion leaves the selection where it was.
    EXPECT_EQ(m_sheet.GetRuleSel(), 2);

    // Nothing selected: nothing asked.
    m_model.SelectRuleForEditing(-1);
    m_prompter.Clear();
    m_model.RemoveRule();
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(RulesPageModelTest, CloneCopiesTheSelectedRuleUnderANewName) {
    Open({{"Web", {"htm", "css"}}, {"Docs", {"txt"}}}, 2);
    // The answers are used in order, one for each time the name is asked for. "DOCS" clashes with
    // "Docs" when case is ignored, so CloneRule reports it and asks again.
    m_prompter.AnswerClone("DOCS");
    m_prompter.AnswerClone("Copy of Web");
    m_model.CloneRule();
    // The refused name is shown again.
    EXPECT_EQ(m_prompter.Proposed(), (Strings{"Copy of Web", "DOCS"}));
    EXPECT_EQ(m_prompter.Texts(), Strings{"This name already exists."});
    // The copy goes to the end of the list, not next to its source.
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Docs", "Copy of Web"}));
    EXPECT_EQ(ExtensionsOf(2), (Strings{"htm", "css"}));
    EXPECT_EQ(m_model.State().ruleSel, 2) << "the selection stays on the source";

    // The copy is a rule of its own.
    m_model.SelectRuleForEditing(4);
    // The copy is at list position 2, so the page selects it as 4. Editing it and checking both
    // rules shows that they share no extension list.
    m_model.BeginEdit();
    AddExt("js");
    m_model.SaveEdit();
    EXPECT_EQ(ExtensionsOf(2), (Strings{"htm", "css", "js"}));
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css"}));

    // Cancel: no rule. An empty name is a name, once.
    m_model.SelectRuleForEditing(2);
    m_prompter.Clear();
    // No answer is waiting, which counts as Cancel.
    m_model.CloneRule();
    EXPECT_EQ(RuleNames().size(), 3u);
    // Unlike AddRule, which does nothing with an empty field, cloning accepts an empty name.
    m_prompter.AnswerClone("");
    m_model.CloneRule();
    m_prompter.AnswerClone("");
    // The second empty name clashes with the first and is refused, so the name is asked for again;
    // the nullopt cancels that round.
    m_prompter.AnswerClone(std::nullopt);
    m_model.CloneRule();
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Docs", "Copy of Web", ""}));
    EXPECT_EQ(m_prompter.Texts(), Strings{"This name already exists."});
}

TEST_F(RulesPageModelTest, CloneNeedsAUserRule) {
    // Selection 1 is a built-in rule: the name is not even asked for.
    Open({{"Web", {}}}, 1);
    m_model.CloneRule();
    EXPECT_TRUE(m_prompter.Proposed().empty());
}

// ---------------------------------------------------------------------------
// Extensions: the working copy, Save and Cancel.

TEST_F(RulesPageModelTest, ExtensionsAreCheckedAsTheyAreAdded) {
    // The stored extension is in upper case, so the typed "txt" shows that duplicates are found
    // without regard to case.
    Open({{"Docs", {"TXT"}}}, 2);
    EXPECT_EQ(m_model.BeginEdit().focus, RulesControl::ext);

    EXPECT_EQ(AddExt("txt").focus, RulesControl::ext);
    ASSERT_EQ(m_prompter.Texts(), Strings{"This type already exists."});
    EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::note);
    EXPECT_EQ(m_model.State().ext, "");

    m_prompter.Clear();
    // A dot inside an extension is allowed, while the colon of the next one is refused.
    AddExt("tar.gz");
    AddExt("a:b");
    ASSERT_EQ(m_prompter.Texts(), Strings{"\\/:*?\"<>| can not be used as file names"});
    EXPECT_EQ(m_prompter.Messages()[0].kind, MessageKind::warning);
    EXPECT_EQ(m_model.State().ext, "");
    // An empty extension is passed over in silence: the count of messages stays at the one from
    // "a:b".
    AddExt("");
    EXPECT_EQ(m_prompter.Messages().size(), 1u);
    EXPECT_EQ(m_model.State().extensions, (Strings{"*.TXT", "*.tar.gz"}));

    // Only now does the rule change. The case of the extensions is kept as typed.
    m_model.SaveEdit();
    EXPECT_EQ(ExtensionsOf(0), (Strings{"TXT", "tar.gz"}));
}

TEST_F(RulesPageModelTest, ALineBreakInTheExtensionEditAddsTheExtension) {
    Open({{"Web", {}}}, 2);
    m_model.BeginEdit();
    // The rows run on one page, so the list grows from row to row. Each SetExtension replaces the
    // whole text: "htm" without a break stays in the field and is not joined to the next row.
    // Breaks are taken out wherever they stand, so "jp\r\neg" gives "jpeg", and the blank at the
    // end of "css " is dropped.
    const struct {
        const char* typed;
        const char* entry;  // nullptr: nothing added yet
    } cases[] = {
        {"htm", nullptr},     {"htm\r\n", "*.htm"},   {"css \r\n", "*.css"}, {"jp\r\neg", "*.jpeg"},
        {"ab\ncd", "*.abcd"}, {"x\r\ny\r\n", "*.xy"}, {" \t\r\n", nullptr},
    };
    Strings expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const RulesReply reply = TypeExt(c.typed);
        // In a row without an entry only the list is checked, which must not have changed. The
        // last row has a break but nothing besides blanks, so it adds nothing.
        if (c.entry != nullptr) {
            expected.push_back(c.entry);
            EXPECT_EQ(m_model.State().ext, "");
            EXPECT_EQ(reply.focus, RulesControl::ext);
        }
        EXPECT_EQ(m_model.State().extensions, expected);
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(RulesPageModelTest, SelectedExtensionsAreRemovedTogether) {
    Open({{"Web", {"htm", "html", "css", "js", "png"}}}, 2);
    m_model.BeginEdit();
    // Five extensions have the indices 0 to 4; the 9 is ignored.
    m_model.SelectExtensions({0, 2, 3, 9});
    EXPECT_EQ(m_model.State().extSelected, (std::vector<bool>{true, false, true, true, false}));
    // All chosen entries go in one call. Removed one at a time from the front, index 2 would
    // already mean another extension after index 0 had gone.
    m_model.RemoveExtensions();
    EXPECT_EQ(m_model.State().extensions, (Strings{"*.html", "*.png"}));
    EXPECT_EQ(m_model.State().extSelected, (std::vector<bool>{false, false}));
    // The selection was cleared by the removal, so a second press finds nothing to remove.
    m_model.RemoveExtensions();
    EXPECT_EQ(m_model.State().extensions.size(), 2u);
    m_model.SaveEdit();
    EXPECT_EQ(ExtensionsOf(0), (Strings{"html", "png"}));
}

TEST_F(RulesPageModelTest, CancelRestoresAndSaveStoresInListOrder) {
    Open({{"Web", {"htm", "css", "js"}}}, 2);
    // Takes "htm" and "js" out and puts "png" in, leaving "css" and "png". It runs twice, and the
    // second run gives the same list only if the cancel between them brought all three extensions
    // back.
    const auto editTwoOutOneIn = [&] {
        m_model.BeginEdit();
        m_model.SelectExtensions({0, 2});
        m_model.RemoveExtensions();
        AddExt("png");
        EXPECT_EQ(m_model.State().extensions, (Strings{"*.css", "*.png"}));
    };
    editTwoOutOneIn();
    m_model.CancelEdit();
    // Cancel restores the list on the page; the rule in the sheet had not been touched by the
    // edit.
    EXPECT_EQ(m_model.State().extensions, (Strings{"*.htm", "*.css", "*.js"}));
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css", "js"}));

    editTwoOutOneIn();
    m_model.SaveEdit();
    // The rule takes the list in the order shown: what was kept first, then what was added.
    EXPECT_EQ(ExtensionsOf(0), (Strings{"css", "png"}));

    // A second edit starts from the saved list, not from the first backup.
    m_model.BeginEdit();
    // BeginEdit takes a fresh backup, so this cancel goes back to "css" and "png", not to the
    // three extensions of the start.
    AddExt("gif");
    m_model.CancelEdit();
    EXPECT_EQ(m_model.State().extensions, (Strings{"*.css", "*.png"}));
}

// "Save" when the edited rule went meanwhile: the list shows the backup.
TEST_F(RulesPageModelTest, SavingARuleThatWentShowsTheBackup) {
    Open({{"Web", {"htm"}}}, 2);
    m_model.BeginEdit();
    AddExt("css");
    // Selection 2 now names no rule, so the save has nowhere to put the working copy.
    m_sheet.GetRuleList()->RemoveAll();
    m_model.SaveEdit();
    EXPECT_EQ(m_model.State().extensions, Strings{"*.htm"});
    // The edit ends all the same, so the page is not left stuck in the editing state.
    EXPECT_FALSE(m_model.IsEditing());
}

TEST_F(RulesPageModelTest, LeavingSavesOnlyWhileEditing) {
    Open({{"Web", {"htm"}}}, 2);
    m_model.BeginEdit();
    AddExt("css");
    // Leave does the work of "Save" here; no SaveEdit is called.
    m_model.Leave();
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css"}));

    // Ending without leaving (the sheet closes) keeps the rule as it was.
    m_model.Enter();
    // This edit is ended neither by SaveEdit nor by Leave. Its changes stay in the working copy,
    // so the rule still has both extensions.
    m_model.BeginEdit();
    m_model.SelectExtensions({0});
    m_model.RemoveExtensions();
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css"}));
}

// ---------------------------------------------------------------------------
// The rule indices: the Rules page's selection is the current rule at once;
// the Make page's choice comes over only when pushed.

TEST_F(RulesPageModelTest, SelectionIsTheCurrentRuleAndPushedChoicesAreShown) {
    Open({{"Web", {"htm"}}, {"Docs", {"txt"}}}, 2);
    m_model.Leave();
    // Writing the field alone moves nothing; UseMakeRule then makes the Make page's rule the
    // current one.
    m_sheet.GetMakeData().m_nRule = 0;
    m_sheet.UseMakeRule();
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), 0);
    // Unlike UseMakeRule, this also pushes the choice to the Rules page's selection, which the
    // next Enter shows.
    m_sheet.ChooseMakeRule(3);
    EXPECT_EQ(m_sheet.GetRuleSel(), 3);

    m_model.Enter();
    EXPECT_EQ(m_model.State().ruleSel, 3);
    EXPECT_EQ(m_model.State().extensions, Strings{"*.txt"});
    // Going back to 2 at the end shows that the extensions are read anew for each selection, in
    // both directions.
    for (int row : {2, 3, 2}) {
        m_model.SelectRuleForEditing(row);
        EXPECT_EQ(m_model.State().extensions, row == 2 ? Strings{"*.htm"} : Strings{"*.txt"});
        EXPECT_EQ(m_sheet.GetCurRuleIndex(), row);
        EXPECT_EQ(m_sheet.GetMakeRule(), 3) << "the Make page keeps its own";
    }
    m_model.Leave();
    // The last selection on the Rules page was 2, yet the Make page's own rule is still 3 and
    // becomes current again.
    m_sheet.UseMakeRule();
    EXPECT_EQ(m_sheet.GetCurRuleIndex(), 3);
}

TEST(SameNameNoCaseTest, LettersOfTheirOtherCase) {
    // The names are UTF-8 bytes, and letters are matched by code point. The signs × and ÷ lie 0x20
    // apart, just as Ä and ä do, but are no letters and must differ. Ÿ and ÿ are a pair although
    // their lead bytes differ. Bytes that form no character match only themselves.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Web", "wEB", true},
        {"Web", "Web ", false},
        {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC", true},  // ÄÖÜ äöü
        {"\xC3\x97", "\xC3\xB7", false},                                 // × ÷
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "\xC5\x82\xC3\x93"
         "D\xC5\xB9",
         true},                                          // Łódź
        {"\xCE\xA9", "\xCF\x89", true},                  // Ω ω
        {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91", true},  // ЖЁ жё
        {"\xC5\xB8", "\xC3\xBF", true},                  // Ÿ ÿ
        {"a\xFF", "A\xFF", true},                        // a stray byte
        {"a\xFF", "a\xFE", false},
        {"\xC3", "\xC3\x84", false},
        {"", "", true},
    };
    // Each pair is compared both ways round, since the result must not depend on which name comes
    // first, also where one is the beginning of the other.
    for (const auto& c : cases) {
        EXPECT_EQ(SameNameNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameNameNoCase(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace folvex
