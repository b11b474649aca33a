#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace folvex {

class CFilterEdit;
class CRule;
class CRuleList;
class CSetPageData;
class CSheetData;

// The Rules page (page 1 of the main sheet): creates, clones and deletes
// user rules in the sheet's rule list and edits their extension lists.
// Rules come and go at once; an extension list is edited as a working copy
// in the extension list box and reaches the rule only by "Save" (or by
// leaving the page while editing). The selection of the rule list box is a
// rule index and becomes the sheet's current rule at every exchange.
//
// m_nRuleSel and m_nState (the sheet's CSetPageData) are the page's
// settings-file fields 7 and 8.
class CPageSet : public QWidget {
  public:
    explicit CPageSet(CSheetData& sheetData, QWidget* parent = nullptr);
    ~CPageSet() override;

    CSetPageData& Data() const { return m_data; }

    // Members to controls, the controls' own notifications held back, and
    // back.
    void ShowMembers();
    void TakeControls();

    // The sheet shows the page: the rule list and the selection, which the
    // Make page may have pushed meanwhile, are brought up to date.
    void OnSetActive();
    // The sheet leaves the page: an edit in progress is kept.
    bool OnKillActive();

  private:
    void BuildControls();
    void ConnectControls();

    // The message table's handlers.
    void OnAddRule();
    void OnDeleteRule();
    void OnAddExt();
    void OnDeleteExt();
    void OnEditRule();
    void OnCloneRule();
    void OnSelchangeRuleList();
    void OnUpdateExtEdit();
    void OnCancelEdit();
    void OnSaveEdit();

    // The rule list box: the two built-in rules, then the user rules in list
    // order.
    void FillRuleList();
    // The extension list box and the controls' state for the selected rule.
    void RefreshRule();
    void UpdateState();
    void EnableControls(int nState);

    // The selected entry of the rule list box; -1 for none.
    int SelectedRule() const;
    // The user rule that a rule index names; nullptr for -1, 0, 1 and for
    // positions the list does not have.
    CRule* RuleAt(int nRule) const;
    // Empties the extension list box and fills it with these entries.
    void FillExtList(const std::vector<std::string>& entries);
    std::vector<std::string> ExtListEntries() const;
    // The end of "Add" (extension) and of "Edit": the edit emptied, with
    // the focus.
    void ResetExtEdit();

    CSheetData& m_sheetData;
    CSetPageData& m_data;
    // The sheet's rule list: the page adds, removes and reads rules through
    // it but owns none.
    CRuleList& m_ruleList;

    QGroupBox* m_groupPreset = nullptr;
    CFilterEdit* m_editRuleName = nullptr;
    QPushButton* m_btnAddRule = nullptr;
    QPushButton* m_btnDeleteRule = nullptr;
    QListWidget* m_listRules = nullptr;
    QGroupBox* m_groupProperties = nullptr;
    CFilterEdit* m_editExt = nullptr;
    QPushButton* m_btnAddExt = nullptr;
    QPushButton* m_btnDeleteExt = nullptr;
    QListWidget* m_listExt = nullptr;
    QPushButton* m_btnEditRule = nullptr;
    QPushButton* m_btnCloneRule = nullptr;
    QPushButton* m_btnSaveEdit = nullptr;
    QPushButton* m_btnCancelEdit = nullptr;

    std::string m_strRuleName;  // the name of a new rule
    std::string m_strExt;       // the extension to add, without "*."
    // The entries of the extension list box ("*." included) when editing
    // began.
    std::vector<std::string> m_arrBackup;
    std::vector<std::string> m_arrSave;  // scratch list of "Save"
    int m_nLastSel = -2;                 // the rule index the extension list was filled for
    bool m_bEditing = false;
};

}  // namespace folvex
