#include "sheet/RulesPageModel.h"

#include <memory>

#include "rules/ForbiddenChars.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"

namespace folvex {

namespace {

// Extensions are shown as "*." followed by the extension.
constexpr char kExtPrefix[] = "*.";

}  // namespace

std::array<bool, kRulesControlCount> RulesEnabledControls(int nState) {
    using enum RulesControl;
    const bool bUserRule = nState == kRulesUserRule || nState == kRulesEditing;
    const bool bEditing = nState == kRulesEditing;
    std::array<bool, kRulesControlCount> enabled{};
    const auto set = [&](RulesControl control, bool bOn) {
        enabled[static_cast<std::size_t>(control)] = bOn;
    };
    for (RulesControl control : {presetGroup, ruleName, addRule, ruleList}) set(control, !bEditing);
    for (RulesControl control : {editRule, cloneRule, deleteRule})
        set(control, bUserRule && !bEditing);
    for (RulesControl control : {propertiesGroup, ext, addExt, deleteExt, saveEdit, cancelEdit})
        set(control, bEditing);
    set(extList, bUserRule);
    return enabled;
}

RulesPageModel::RulesPageModel(CSheetData& sheet, Prompter& prompter)
    : m_sheet(sheet), m_prompter(prompter) {}

RulesPageState RulesPageModel::State() const {
    RulesPageState state;
    for (const char* name : kBuiltInRuleNames) state.rules.emplace_back(name);
    const CRuleList& rules = *m_sheet.GetRuleList();
    for (int i = 0; i < rules.GetCount(); ++i) state.rules.push_back(rules.GetAt(i)->GetName());
    const int nSel = m_sheet.GetRuleSel();
    // An index that names no entry selects nothing.
    state.ruleSel = nSel >= 0 && nSel < static_cast<int>(state.rules.size()) ? nSel : -1;
    state.extensions = m_extEntries;
    state.extSelected = m_extSelected;
    state.ruleName = m_strRuleName;
    state.ext = m_strExt;
    state.nState = m_sheet.GetSetData().m_nState;
    state.enabled = RulesEnabledControls(state.nState);
    return state;
}

bool RulesPageModel::NameTaken(const std::string& name) const {
    // The built-in names are entries too, so they are refused as well.
    for (const char* builtIn : kBuiltInRuleNames)
        if (SameNameNoCase(name, builtIn)) return true;
    const CRuleList& rules = *m_sheet.GetRuleList();
    for (int i = 0; i < rules.GetCount(); ++i)
        if (SameNameNoCase(name, rules.GetAt(i)->GetName())) return true;
    return false;
}

void RulesPageModel::Enter() {
    const int nSel = m_sheet.GetRuleSel();
    const int nEntries = 2 + m_sheet.GetRuleList()->GetCount();
    m_sheet.SelectRuleSel(nSel >= 0 && nSel < nEntries ? nSel : -1);
    RefreshRule();
}

void RulesPageModel::Leave() {
    m_sheet.UseRuleSel();
    // "Save" is enabled exactly while a user rule is being edited.
    if (RulesEnabledControls(
            m_sheet.GetSetData().m_nState)[static_cast<std::size_t>(RulesControl::saveEdit)])
        SaveEdit();
}

void RulesPageModel::UpdateState() {
    const int nSel = m_sheet.GetRuleSel();
    int& nState = m_sheet.GetSetData().m_nState;
    if (nSel < 0) {
        nState = kRulesNoRule;
    } else if (nSel < 2) {
        nState = kRulesBuiltIn;
    } else {
        nState = m_bEditing ? kRulesEditing : kRulesUserRule;
    }
}

void RulesPageModel::RefreshRule() {
    UpdateState();
    m_extEntries.clear();
    m_extSelected.clear();
    const int nSel = m_sheet.GetRuleSel();
    m_nLastSel = nSel;
    // Checked before the subtraction: an index may come from a file.
    if (nSel < 2) return;
    if (const CRule* rule = m_sheet.GetRuleList()->GetAt(nSel - 2)) {
        for (int i = 0; i < rule->GetCount(); ++i)
            m_extEntries.push_back(kExtPrefix + rule->GetExtension(i));
        m_extSelected.assign(m_extEntries.size(), false);
    }
}

void RulesPageModel::SelectRuleForEditing(int nRule) {
    // The list is disabled while editing.
    if (m_bEditing && m_sheet.GetRuleSel() >= 2) return;
    const int nEntries = 2 + m_sheet.GetRuleList()->GetCount();
    m_sheet.SelectRuleSel(nRule >= 0 && nRule < nEntries ? nRule : -1);
    if (m_sheet.GetRuleSel() != m_nLastSel) RefreshRule();
}

void RulesPageModel::SetRuleName(const std::string& text) { m_strRuleName = text; }

RulesReply RulesPageModel::AddRule() {
    if (!m_strRuleName.empty()) {
        if (NameTaken(m_strRuleName)) {
            m_prompter.Show({"This name already exists.", MessageKind::note});
        } else {
            // The new rule is selected, so that "Edit" and the next click
            // work on it rather than on the rule selected before.
            m_sheet.GetRuleList()->AddTail(std::make_unique<CRule>(m_strRuleName));
            SelectRuleForEditing(1 + m_sheet.GetRuleList()->GetCount());
        }
    }
    m_strRuleName.clear();
    return {RulesControl::ruleName};
}

RulesReply RulesPageModel::RemoveRule() {
    const int nSel = m_sheet.GetRuleSel();
    if (nSel < 0) return {};
    if (nSel < 2) {
        m_prompter.Show({"Can not delete default rules", MessageKind::warning});
        return {};
    }
    if (!m_prompter.Show({"Delete this rule?", MessageKind::question})) return {};
    if (!m_sheet.GetRuleList()->RemoveAt(nSel - 2)) {
        m_prompter.Show({"Delete failed", MessageKind::warning});
        return {};
    }
    // The entry above: "Dirs Only" when the first user rule went.
    m_sheet.SelectRuleSel(nSel - 1);
    RefreshRule();
    return {};
}

RulesReply RulesPageModel::ResetExtEdit() {
    m_strExt.clear();
    return {RulesControl::ext};
}

RulesReply RulesPageModel::BeginEdit() {
    if (m_sheet.GetRuleSel() < 0) return {};
    m_bEditing = !m_bEditing;
    m_arrBackup.insert(m_arrBackup.end(), m_extEntries.begin(), m_extEntries.end());
    UpdateState();
    return ResetExtEdit();
}

RulesReply RulesPageModel::SetExtension(const std::string& text) {
    m_strExt = text;
    // Enter in the extension edit inserts a line break; it adds the
    // extension as "Add" does.
    if (m_strExt.find('\n') == std::string::npos) return {};
    for (auto lf = m_strExt.find('\n'); lf != std::string::npos; lf = m_strExt.find('\n')) {
        if (lf + 1 == m_strExt.size()) {
            // Enter at the end: blanks typed before it go too.
            const auto last = m_strExt.find_last_not_of(" \t\r\n");
            m_strExt.erase(last == std::string::npos ? 0 : last + 1);
        } else {
            // A line break inside the text (Enter before its end, or pasted
            // lines): the break goes, and the text on both sides stays. A
            // pasted break may be a lone line feed.
            const bool crBefore = lf > 0 && m_strExt[lf - 1] == '\r';
            m_strExt.erase(crBefore ? lf - 1 : lf, crBefore ? 2 : 1);
        }
    }
    return AddExtension();
}

RulesReply RulesPageModel::AddExtension() {
    if (m_sheet.GetRuleSel() < 2) return {};
    if (!m_strExt.empty()) {
        const std::string entry = kExtPrefix + m_strExt;
        bool bListed = false;
        for (const std::string& listed : m_extEntries)
            bListed = bListed || SameNameNoCase(listed, entry);
        if (bListed) {
            m_prompter.Show({"This type already exists.", MessageKind::note});
        } else if (m_strExt.find_first_of(kFileNameForbiddenChars) != std::string::npos) {
            // Typing cannot bring these in; pasting can.
            m_prompter.Show(
                {std::string(kFileNameForbiddenChars) + " can not be used as file names",
                 MessageKind::warning});
        } else {
            m_extEntries.push_back(entry);
            m_extSelected.push_back(false);
        }
    }
    return ResetExtEdit();
}

void RulesPageModel::SelectExtensions(const std::vector<int>& rows) {
    m_extSelected.assign(m_extEntries.size(), false);
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_extSelected.size()))
            m_extSelected[static_cast<std::size_t>(row)] = true;
}

void RulesPageModel::RemoveExtensions() {
    if (m_sheet.GetRuleSel() < 2) return;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < m_extEntries.size(); ++i)
        if (!m_extSelected[i]) kept.push_back(m_extEntries[i]);
    m_extEntries = std::move(kept);
    m_extSelected.assign(m_extEntries.size(), false);
}

void RulesPageModel::SaveEdit() {
    const int nSel = m_sheet.GetRuleSel();
    if (CRule* rule = nSel >= 2 ? m_sheet.GetRuleList()->GetAt(nSel - 2) : nullptr) {
        rule->RemoveAllExtensions();
        for (const std::string& entry : m_extEntries) {
            const auto start = entry.find_first_not_of("*.");
            rule->AddExtension(start == std::string::npos ? std::string() : entry.substr(start));
        }
    } else {
        // The rule went meanwhile: the list shows what it was before editing.
        m_extEntries = m_arrBackup;
        m_extSelected.assign(m_extEntries.size(), false);
    }
    m_arrBackup.clear();
    m_bEditing = !m_bEditing;
    UpdateState();
}

void RulesPageModel::CancelEdit() {
    m_extEntries = m_arrBackup;
    m_extSelected.assign(m_extEntries.size(), false);
    m_bEditing = !m_bEditing;
    m_arrBackup.clear();
    UpdateState();
}

void RulesPageModel::CloneRule() {
    const int nSel = m_sheet.GetRuleSel();
    if (nSel < 2) return;
    const CRule* source = m_sheet.GetRuleList()->GetAt(nSel - 2);
    if (source == nullptr) return;
    std::string name = "Copy of " + source->GetName();
    for (;;) {
        if (!m_prompter.AskCloneName(name)) return;
        if (!NameTaken(name)) break;
        // The dialog comes back with the refused name in it.
        m_prompter.Show({"This name already exists.", MessageKind::note});
    }
    // Appended: the selection stays on the source.
    auto copy = std::make_unique<CRule>(*source);
    copy->SetName(name);
    m_sheet.GetRuleList()->AddTail(std::move(copy));
}

}  // namespace folvex
