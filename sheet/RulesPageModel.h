#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "sheet/PageModel.h"

namespace folvex {

class CSheetData;

// The Rules page without a toolkit: what the page shows, which controls are
// enabled, and what each of its buttons does to the sheet's rule list.
//
// For a view writer (Qt page, Win32 dialog procedure):
//  - Build the controls, then the model with the sheet data and a
//    prompter (the view's message boxes and clone dialog).
//  - Page shown: Enter(). Page left: Leave() (saves an edit in progress).
//    The sheet ends without Leave(), so an edit in progress is not saved.
//  - Each notification calls one intent: a click in the rule list
//    SelectRuleForEditing(row); text typed in the rule-name edit
//    SetRuleName(text), in the extension edit SetExtension(text) (a line
//    break in it adds the extension, as Enter should); the selection of the
//    extension list SelectExtensions(rows); the buttons AddRule,
//    RemoveRule, BeginEdit, AddExtension, RemoveExtensions, SaveEdit,
//    CancelEdit, CloneRule.
//  - After every intent, show State() in one function: the entries of both
//    lists, the selections, the two edits' texts (set only when they
//    differ, so the caret stays), and the enabled flag of every control.
//    Then give the focus the reply names. The view keeps nothing of its
//    own and sends no notifications to itself while it shows the state.
//  - Every text the user reads comes from the model, through the prompter.
//  - Typing filters (rules/ForbiddenChars.h): the rule-name edit and the
//    clone dialog's edit drop kFileNameForbiddenChars, the extension edit
//    kExtensionForbiddenChars and makes letters small.

// The page's controls, for the enabled flags and the focus.
enum class RulesControl {
    none,
    presetGroup,      // group "Preset rules"
    ruleName,         // edit: the name of a new rule
    addRule,          // "Add" (rule)
    deleteRule,       // "Delete" (rule)
    ruleList,         // the built-in rules, then the user rules
    propertiesGroup,  // group "Rule's properties"
    ext,              // edit: the extension to add, without "*."
    addExt,           // "Add" (extension)
    deleteExt,        // "Delete" (extension)
    extList,          // the extensions of the selected rule, "*." in front
    editRule,         // "Edit"
    cloneRule,        // "Clone"
    saveEdit,         // "Save"
    cancelEdit,       // "Cancel"
};
inline constexpr std::size_t kRulesControlCount = 15;

using RulesReply = PageReply<RulesControl>;

// The control state the page stores in the settings file.
enum RulesState : int {
    kRulesNoRule = 2,    // no rule selected
    kRulesBuiltIn = 0,   // a built-in rule selected
    kRulesUserRule = 9,  // a user rule selected, not editing
    kRulesEditing = 5,   // a user rule selected, its extensions being edited
};

struct RulesPageState {
    // "All Dirs and Files", "Dirs Only", then the user rules in list order:
    // an entry's position is its rule index.
    std::vector<std::string> rules;
    int ruleSel = -1;  // the selected entry; -1 none
    // The selected rule's extensions as "*." + extension; while editing,
    // the working copy.
    std::vector<std::string> extensions;
    std::vector<bool> extSelected;  // one flag per entry of `extensions`
    std::string ruleName;           // text of the rule-name edit
    std::string ext;                // text of the extension edit
    int nState = kRulesNoRule;
    std::array<bool, kRulesControlCount> enabled{};

    bool IsEnabled(RulesControl control) const {
        return enabled[static_cast<std::size_t>(control)];
    }
};

// Which controls each state enables.
std::array<bool, kRulesControlCount> RulesEnabledControls(int nState);

class RulesPageModel {
  public:
    // The clone dialog: shows `name`; true with the accepted name in it on
    // OK, false on Cancel.
    class Prompter : public PagePrompter {
      public:
        virtual bool AskCloneName(std::string& name) = 0;
    };

    RulesPageModel(CSheetData& sheet, Prompter& prompter);

    RulesPageState State() const;

    // The page is shown: the stored selection (pushed by the Make page or
    // read from the settings file) is selected when it names an entry, and
    // becomes the current rule.
    void Enter();
    // The page is left: an edit in progress is saved.
    void Leave();

    // A click in the rule list (-1: nothing selected). Ignored while
    // editing.
    void SelectRuleForEditing(int nRule);
    void SetRuleName(const std::string& text);
    // A new user rule named by the rule-name edit, unless that name is
    // empty or taken (built-in names included, without regard to case);
    // the new rule is selected.
    RulesReply AddRule();
    // Asks, then deletes the selected user rule; the entry above it is
    // selected.
    RulesReply RemoveRule();
    // Starts editing the selected rule's extensions on a working copy.
    RulesReply BeginEdit();
    // Typing in the extension edit; a line break in the text adds it.
    RulesReply SetExtension(const std::string& text);
    // Adds the extension edit's text to the working copy.
    RulesReply AddExtension();
    // The selected entries of the extension list, by position.
    void SelectExtensions(const std::vector<int>& rows);
    // Removes the selected entries of the working copy.
    void RemoveExtensions();
    // The working copy becomes the rule's extensions; editing ends.
    void SaveEdit();
    // The working copy goes; editing ends.
    void CancelEdit();
    // Asks for a name and appends a copy of the selected user rule.
    void CloneRule();

    bool IsEditing() const { return m_bEditing; }

  private:
    void RefreshRule();
    void UpdateState();
    bool NameTaken(const std::string& name) const;
    RulesReply ResetExtEdit();

    CSheetData& m_sheet;
    Prompter& m_prompter;
    std::string m_strRuleName;
    std::string m_strExt;
    std::vector<std::string> m_extEntries;  // "*." + extension
    std::vector<bool> m_extSelected;
    std::vector<std::string> m_arrBackup;  // the entries when editing began
    int m_nLastSel = -2;                   // the rule index m_extEntries was filled for
    bool m_bEditing = false;
};

}  // namespace folvex
