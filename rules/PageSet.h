#pragma once

#include <string>
#include <vector>

#include "controls/FilterEdit.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PropertyPage.h"
#include "rules/SheetData.h"

namespace folvex {

class CDataExchange;
class CMyPropertySheet;
class CRule;
class CRuleList;

// The Rules page (template 105, page 1 of the main sheet): creates, clones
// and deletes user rules in the sheet's rule list and edits their extension
// lists. Rules come and go at once; an extension list is edited as a working
// copy in list box 1027 and reaches the rule only by "Save" (or by leaving
// the page while editing). The selection of list box 1014 is a rule index
// and becomes the sheet's current rule at every data exchange.
//
// m_nRuleSel and m_nState (CSetPageData) are the page's settings-file
// fields 7 and 8.
class CPageSet : public CPropertyPage, public CSetPageData {
  public:
    CPageSet();
    ~CPageSet() override;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnShowWindow(bool bShow, unsigned nStatus) override;
    void MessageMap() override;

  private:
    // Button clicks and notifications (the message table).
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

    // List box 1014: the two built-in rules, then the user rules in list
    // order.
    void FillRuleList();
    // List box 1027 and the controls' state for the selected rule.
    void RefreshRule();
    void UpdateState();
    void EnableControls(int nState);

    CMyPropertySheet* GetMySheet() const;
    // The user rule that a rule index names; nullptr for -1, 0, 1 and for
    // positions the list does not have.
    CRule* RuleAt(int nRule) const;
    // Empties list box 1027 and fills it with these entries, in order.
    void FillExtList(const std::vector<std::string>& entries);
    std::vector<std::string> ExtListEntries() const;
    // The end of "Add" (extension) and of "Edit": the edit emptied, with
    // the focus.
    void ResetExtEdit();

    // Control objects, bound in DoDataExchange.
    CButton m_btnCancelEdit;     // 1046
    CButton m_btnSaveEdit;       // 1045
    CButton m_groupPreset;       // 1038
    CButton m_btnDeleteRule;     // 1017
    CButton m_btnCloneRule;      // 1035
    CButton m_btnAddRule;        // 1015
    CFilterEdit m_editRuleName;  // 1013
    CButton m_btnEditRule;       // 1034
    CButton m_groupProperties;   // 1036
    CFilterEdit m_editExt;       // 1032
    CButton m_btnDeleteExt;      // 1029
    CButton m_btnAddExt;         // 1028
    CListBox m_listExt;          // 1027
    CListBox m_listRules;        // 1014

    std::string m_strRuleName;  // edit 1013: the name of a new rule
    std::string m_strExt;       // edit 1032: the extension to add, without "*."
    // The sheet's rule list: the page adds, removes and reads rules through
    // it but owns none.
    CRuleList* m_pRuleList = nullptr;
    // The entries of list box 1027 ("*." included) when editing began.
    std::vector<std::string> m_arrBackup;
    std::vector<std::string> m_arrSave;  // scratch list of "Save"
    int m_nLastSel = -2;                 // the rule index list box 1027 was filled for
    bool m_bEditing = false;
};

}  // namespace folvex
