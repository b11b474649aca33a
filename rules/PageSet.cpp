/*
 * Edits the user's rules, each a name with a list of extensions. The rule list shows built-in
 * names at indices 0 and 1 and from 2 on the rules of m_pRuleList, which the sheet supplies, so
 * both must change together and keep the same order. A new selection goes through RefreshRule,
 * which reads it, sets the state and the controls and fills the extension list. Editing changes
 * the extension list box alone; Save then copies it to the rule, and Cancel brings back
 * m_arrBackup.
 */
#include "rules/PageSet.h"

#include <memory>

#include "app/MyPropertySheet.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/WinApp.h"
#include "res/Resource.h"
#include "rules/CloneDlg.h"
#include "rules/ForbiddenChars.h"
#include "rules/Rule.h"

namespace folvex {

namespace {

// Extensions are shown as "*." followed by the extension.
constexpr char kExtPrefix[] = "*.";

}  // namespace

CPageSet::CPageSet() : CPropertyPage(IDD_PAGE_SET) {}

CPageSet::~CPageSet() = default;

void CPageSet::MessageMap() {
    MapClicked(IDC_ADD_RULE, &CPageSet::OnAddRule);
    MapClicked(IDC_DELETE_RULE, &CPageSet::OnDeleteRule);
    MapClicked(IDC_ADD_EXT, &CPageSet::OnAddExt);
    MapClicked(IDC_DELETE_EXT, &CPageSet::OnDeleteExt);
    MapClicked(IDC_EDIT_RULE, &CPageSet::OnEditRule);
    MapClicked(IDC_CLONE_RULE, &CPageSet::OnCloneRule);
    MapSelChange(IDC_RULE_LIST, &CPageSet::OnSelchangeRuleList);
    MapUpdate(IDC_EXT, &CPageSet::OnUpdateExtEdit);
    MapClicked(IDC_CANCEL_EDIT, &CPageSet::OnCancelEdit);
    MapClicked(IDC_SAVE_EDIT, &CPageSet::OnSaveEdit);
}

void CPageSet::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CANCEL_EDIT, m_btnCancelEdit);
    DDX_Control(pDX, IDC_SAVE_EDIT, m_btnSaveEdit);
    DDX_Control(pDX, IDC_PRESET_GROUP, m_groupPreset);
    DDX_Control(pDX, IDC_DELETE_RULE, m_btnDeleteRule);
    DDX_Control(pDX, IDC_CLONE_RULE, m_btnCloneRule);
    DDX_Control(pDX, IDC_ADD_RULE, m_btnAddRule);
    DDX_Control(pDX, IDC_RULE_NAME, m_editRuleName);
    DDX_Control(pDX, IDC_EDIT_RULE, m_btnEditRule);
    DDX_Control(pDX, IDC_PROPERTIES_GROUP, m_groupProperties);
    DDX_Control(pDX, IDC_EXT, m_editExt);
    DDX_Control(pDX, IDC_DELETE_EXT, m_btnDeleteExt);
    DDX_Control(pDX, IDC_ADD_EXT, m_btnAddExt);
    DDX_Control(pDX, IDC_EXT_LIST, m_listExt);
    DDX_Control(pDX, IDC_RULE_LIST, m_listRules);
    DDX_Text(pDX, IDC_RULE_NAME, m_strRuleName);
    DDX_Text(pDX, IDC_EXT, m_strExt);
    // Exchanged before the sheet is told, so that SetCurRule gets the index just read; -1 means no
    // selection.
    DDX_LBIndex(pDX, IDC_RULE_LIST, m_nRuleSel);
    // In both directions: a rule picked here is the current rule at once.
    if (CMyPropertySheet* sheet = GetMySheet()) sheet->SetCurRule(m_nRuleSel);
}

bool CPageSet::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The list must be filled first: FillRuleList ends by selecting m_nRuleSel, and RefreshRule
    // begins by reading the selection back.
    FillRuleList();
    RefreshRule();
    m_editRuleName.SetForbiddenChars(kFileNameForbiddenChars);
    m_editExt.SetForbiddenChars(kExtensionForbiddenChars);
    return true;
}

void CPageSet::OnShowWindow(bool bShow, unsigned nStatus) {
    CPropertyPage::OnShowWindow(bShow, nStatus);
    // The Save button is enabled only while a user rule is being edited, so its state tells
    // whether there is an edit to keep.
    if (bShow) {
        // The exchange of the activation has just selected m_nRuleSel,
        // which the Make page may have pushed meanwhile.
        RefreshRule();
    } else if (m_btnSaveEdit.IsWindowEnabled()) {
        // Leaving the page keeps an edit in progress.
        OnSaveEdit();
    }
}

CMyPropertySheet* CPageSet::GetMySheet() const {
    return dynamic_cast<CMyPropertySheet*>(GetSheet());
}

// Finds the rule behind a list index: 2 is the first of m_pRuleList, 3 the second. Built-in
// entries, no selection (-1) and a missing list give nullptr.
CRule* CPageSet::RuleAt(int nRule) const {
    // Checked before the subtraction: an index may come from a file.
    if (m_pRuleList == nullptr || nRule < 2) return nullptr;
    return m_pRuleList->GetAt(nRule - 2);
}

void CPageSet::FillRuleList() {
    m_listRules.ResetContent();
    for (const char* name : kBuiltInRuleNames) m_listRules.AddString(name);
    CMyPropertySheet* sheet = GetMySheet();
    m_pRuleList = sheet != nullptr ? sheet->GetRuleList() : nullptr;
    if (m_pRuleList != nullptr) {
        for (int i = 0; i < m_pRuleList->GetCount(); ++i)
            m_listRules.AddString(m_pRuleList->GetAt(i)->GetName());
    }
    // ResetContent dropped the selection; this sets it again from m_nRuleSel.
    UpdateData(false);
}

void CPageSet::RefreshRule() {
    UpdateData(true);
    UpdateState();
    EnableControls(m_nState);
    m_listExt.ResetContent();
    // Lets OnSelchangeRuleList tell a new choice from a click on the same entry.
    m_nLastSel = m_nRuleSel;
    if (m_nRuleSel == -1) return;
    // Built-in entries have no CRule, so their extension list stays empty.
    if (const CRule* rule = RuleAt(m_nRuleSel)) {
        for (int i = 0; i < rule->GetCount(); ++i)
            m_listExt.AddString(std::string(kExtPrefix) + rule->GetExtension(i));
    }
    UpdateData(false);
}

// State 2 is no selection, 0 a built-in rule, 9 a user rule at rest and 5 a user rule being
// edited. The result comes from m_nRuleSel and m_bEditing, so this runs after either has changed
// and before EnableControls.
void CPageSet::UpdateState() {
    if (m_nRuleSel < 0) {
        m_nState = 2;
    } else if (m_nRuleSel < 2) {
        m_nState = 0;
    } else {
        m_nState = m_bEditing ? 5 : 9;
    }
}

void CPageSet::EnableControls(int nState) {
    bool bUserRule = false;
    bool bEditing = false;
    switch (nState) {
        case 0:
        case 2:
            break;
        case 5:
        case 9:
            // The flag, not the number, tells editing from choosing.
            bUserRule = true;
            bEditing = m_bEditing;
            break;
        default:
            return;
    }
    // The rule list is disabled during an edit, so the user cannot move the selection away from
    // the rule that Save will write to.
    const bool bChoosing = !bEditing;
    for (CWnd* control : {static_cast<CWnd*>(&m_groupPreset), static_cast<CWnd*>(&m_editRuleName),
                          static_cast<CWnd*>(&m_btnAddRule), static_cast<CWnd*>(&m_listRules)})
        control->EnableWindow(bChoosing);
    for (CButton* button : {&m_btnEditRule, &m_btnCloneRule, &m_btnDeleteRule})
        button->EnableWindow(bUserRule && !bEditing);
    for (CWnd* control : {static_cast<CWnd*>(&m_groupProperties), static_cast<CWnd*>(&m_editExt),
                          static_cast<CWnd*>(&m_btnAddExt), static_cast<CWnd*>(&m_btnDeleteExt),
                          static_cast<CWnd*>(&m_btnSaveEdit), static_cast<CWnd*>(&m_btnCancelEdit)})
        control->EnableWindow(bUserRule && bEditing);
    m_listExt.EnableWindow(bUserRule);
}

std::vector<std::string> CPageSet::ExtListEntries() const {
    std::vector<std::string> entries;
    const int count = m_listExt.GetCount();
    for (int i = 0; i < count; ++i) {
        std::string text;
        m_listExt.GetText(i, text);
        entries.push_back(text);
    }
    return entries;
}

void CPageSet::FillExtList(const std::vector<std::string>& entries) {
    m_listExt.ResetContent();
    for (const std::string& entry : entries) m_listExt.AddString(entry);
}

void CPageSet::ResetExtEdit() {
    m_editExt.SetFocus();
    m_strExt.clear();
    UpdateData(false);
}

void CPageSet::OnSelchangeRuleList() {
    UpdateData(true);
    if (m_nRuleSel != m_nLastSel) RefreshRule();
}

void CPageSet::OnAddRule() {
    UpdateData(true);
    if (!m_strRuleName.empty() && m_pRuleList != nullptr) {
        // The built-in names are entries too, so they are refused as well.
        if (m_listRules.FindStringExact(-1, m_strRuleName) != LB_ERR) {
            MessageBox("This name already exists.");
        } else {
            // Both appends go to the end, which keeps the list index and the rule index two apart.
            m_listRules.AddString(m_strRuleName);
            m_pRuleList->AddTail(std::make_unique<CRule>(m_strRuleName));
        }
    }
    // The name is cleared after a refusal too.
    m_editRuleName.SetFocus();
    m_strRuleName.clear();
    UpdateData(false);
}

void CPageSet::OnDeleteRule() {
    const int nSel = m_listRules.GetCurSel();
    if (nSel < 0) return;
    if (nSel < 2) {
        AfxMessageBox("Can not delete default rules", MB_OK);
        return;
    }
    if (AfxMessageBox("Delete this rule?", MB_YESNO) != IDYES) return;
    // List index 3 removes rule 1. The call returns the rule itself, which is destroyed below, and
    // the list box changes only once the removal has worked.
    std::unique_ptr<CRule> rule =
        m_pRuleList != nullptr ? m_pRuleList->RemoveAt(nSel - 2) : nullptr;
    if (!rule) {
        AfxMessageBox("Delete failed", MB_OK);
        return;
    }
    rule.reset();
    m_listRules.DeleteString(nSel);
    // The entry above: "Dirs Only" when the first user rule went.
    m_listRules.SetCurSel(nSel - 1);
    // m_nRuleSel still holds the old index; RefreshRule reads the new selection into it.
    RefreshRule();
}

void CPageSet::OnEditRule() {
    if (m_listRules.GetCurSel() < 0) return;
    // The Edit button is disabled during an edit, so a click on it turns the flag on.
    m_bEditing = !m_bEditing;
    const std::vector<std::string> entries = ExtListEntries();
    // Keeps the entries that Cancel goes back to. Save and Cancel both clear m_arrBackup, so this
    // append starts from an empty one.
    m_arrBackup.insert(m_arrBackup.end(), entries.begin(), entries.end());
    UpdateState();
    EnableControls(m_nState);
    ResetExtEdit();
}

void CPageSet::OnAddExt() {
    UpdateData(true);
    if (m_listRules.GetCurSel() < 2) return;
    if (!m_strExt.empty()) {
        // Entries are compared with their prefix, so "txt" is looked for as "*.txt". A new one
        // goes into the list box only; the rule gets it at Save.
        const std::string entry = std::string(kExtPrefix) + m_strExt;
        if (m_listExt.FindStringExact(-1, entry) != LB_ERR) {
            MessageBox("This type already exists.");
        } else if (m_strExt.find_first_of(kFileNameForbiddenChars) != std::string::npos) {
            // Typing cannot bring these in; pasting can.
            AfxMessageBox(std::string(kFileNameForbiddenChars) + " can not be used as file names",
                          MB_OK);
        } else {
            m_listExt.AddString(entry);
        }
    }
    ResetExtEdit();
}

void CPageSet::OnUpdateExtEdit() {
    // Enter in the extension edit inserts a line break; it adds the
    // extension as "Add" does.
    UpdateData(true);
    // Ordinary typing holds no line feed and ends here.
    if (m_strExt.find('\n') == std::string::npos) return;
    // Each pass removes at least one line feed, so the loop ends. "txt \r\n" becomes "txt" in the
    // first branch and "a\r\nb" becomes "ab" in the second; blanks alone before a final break
    // leave an empty text.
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
    // The cleaned text must be in the edit before OnAddExt runs, which begins by reading the edit
    // again.
    UpdateData(false);
    OnAddExt();
}

void CPageSet::OnDeleteExt() {
    UpdateData(true);
    if (m_listRules.GetCurSel() < 2) return;
    if (m_listExt.GetSelCount() <= 0) return;
    const int count = m_listExt.GetCount();
    if (count <= 0) return;
    // The selected indices are gathered before anything is deleted, so an LB_ERR leaves the list
    // whole. With 1 and 3 selected, the deletions happen at 1 and then at 3 - 1 = 2.
    std::vector<int> selected;
    for (int i = 0; i < count; ++i) {
        const int state = m_listExt.GetSel(i);
        if (state == LB_ERR) return;
        if (state > 0) selected.push_back(i);
    }
    // Each deletion moves the later entries one up.
    for (std::size_t j = 0; j < selected.size(); ++j)
        m_listExt.DeleteString(selected[j] - static_cast<int>(j));
}

void CPageSet::OnSaveEdit() {
    const std::vector<std::string> entries = ExtListEntries();
    m_arrSave.insert(m_arrSave.end(), entries.begin(), entries.end());
    if (CRule* rule = RuleAt(m_nRuleSel)) {
        // The rule is emptied first, so extensions deleted from the list box leave the rule too.
        rule->RemoveAllExtensions();
        for (const std::string& entry : m_arrSave) {
            // Cuts off the shown prefix: "*.cpp" gives "cpp".
            const auto start = entry.find_first_not_of("*.");
            rule->AddExtension(start == std::string::npos ? std::string() : entry.substr(start));
        }
    } else {
        // The rule went meanwhile: the list shows what it was before editing.
        FillExtList(m_arrBackup);
    }
    m_arrSave.clear();
    m_arrBackup.clear();
    // Save is reached only during an edit, so this turns the flag off. UpdateState reads the flag
    // and must come after.
    m_bEditing = !m_bEditing;
    UpdateState();
    EnableControls(m_nState);
}

void CPageSet::OnCancelEdit() {
    // The rule needs no repair, as an edit stays in the list box until Save. The backup must be
    // shown before it is cleared below.
    FillExtList(m_arrBackup);
    m_bEditing = !m_bEditing;
    m_arrBackup.clear();
    m_arrSave.clear();
    UpdateState();
    EnableControls(m_nState);
}

void CPageSet::OnCloneRule() {
    // Built-in entries have no CRule to copy.
    if (m_nRuleSel < 2) return;
    CCloneDlg dlg;
    std::string source;
    m_listRules.GetText(m_nRuleSel, source);
    dlg.m_strNewName = "Copy of " + source;
    // Asks again until the name is not in the list or the user cancels.
    for (;;) {
        if (dlg.DoModal() != IDOK) return;
        if (m_listRules.FindStringExact(-1, dlg.m_strNewName) == LB_ERR) break;
        // The dialog comes back with the refused name in it.
        MessageBox("This name already exists.");
    }
    const CRule* sourceRule = RuleAt(m_nRuleSel);
    // Tested before anything is added, so a missing rule leaves the list box and m_pRuleList in
    // step. A rule found also proves that m_pRuleList is set for the AddTail below.
    if (sourceRule == nullptr) return;
    m_listRules.AddString(dlg.m_strNewName);
    auto copy = std::make_unique<CRule>(*sourceRule);
    copy->SetName(dlg.m_strNewName);
    m_pRuleList->AddTail(std::move(copy));
}

}  // namespace folvex
