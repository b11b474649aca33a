#pragma once

#include <memory>
#include <string>
#include <vector>

namespace folvex {

class CArchive;
class CRule;

// The level limits the Make page accepts.
inline constexpr int kMinLevels = 1;
inline constexpr int kMaxLevels = 10;

// The persisted members of the Make page; the page keeps them in step with
// its controls. Values read from the settings file are stored unchanged,
// but for a level limit outside its range (see ReadSettings); the page
// checks the rest when it shows them.
class CMakePageData {
  public:
    // Settings-file fields 1 to 6, in this order.
    void Serialize(CArchive& ar);

    bool m_bUseDefault = true;  // 32-bit 0 or 1 in the file
    int m_nLevels = 1;
    int m_nLevelMode = 0;  // 0 all levels, 1 limited levels
    int m_nRule = -1;      // rule index of the combo box
    std::string m_strFolder;
    std::string m_strListPath;
};

// The persisted members of the Rules page.
class CSetPageData {
  public:
    // Settings-file fields 7 and 8, in this order.
    void Serialize(CArchive& ar);
    // The page selects this index at its next data exchange.
    void SetRuleSel(int nRule) { m_nRuleSel = nRule; }

    int m_nRuleSel = -1;  // rule index of the rule list box
    int m_nState = 2;     // control state: 0, 2, 5 or 9
};

// The user rules in display order. The list owns its rules, holds each once
// and never a null one; positions count from 0 at the head and are rule
// index - 2. Removing a rule moves every later one a position forward.
class CRuleList {
  public:
    CRuleList();
    CRuleList(const CRuleList&) = delete;
    CRuleList& operator=(const CRuleList&) = delete;
    ~CRuleList();

    int GetCount() const { return static_cast<int>(m_rules.size()); }
    bool IsEmpty() const { return m_rules.empty(); }
    // The rule at a position, or nullptr when there is none.
    CRule* GetAt(int nPos) const;
    // Appends at the tail and returns the rule; a null rule is not taken.
    CRule* AddTail(std::unique_ptr<CRule> rule);
    // Takes the rule at a position out of the list and hands it over;
    // nullptr when there is none.
    std::unique_ptr<CRule> RemoveAt(int nPos);
    void RemoveAll();

    // Settings-file fields 9 and 10: an object count, then each rule behind
    // its object tag. Reading appends each rule once it is read whole; null
    // tags and references to a rule read before add nothing.
    void Serialize(CArchive& ar);

  private:
    std::vector<std::unique_ptr<CRule>> m_rules;
};

// The Qt-free part of the main sheet: the user rules, the current rule
// index, and the settings record that holds them with the persisted members
// of the Make and Rules pages.
class CSheetData {
  public:
    CSheetData();
    CSheetData(const CSheetData&) = delete;
    CSheetData& operator=(const CSheetData&) = delete;
    ~CSheetData();

    // The pages work on these; they outlive no sheet data.
    CMakePageData& GetMakeData() { return m_makeData; }
    const CMakePageData& GetMakeData() const { return m_makeData; }
    CSetPageData& GetSetData() { return m_setData; }
    const CSetPageData& GetSetData() const { return m_setData; }

    // The pages add, remove and read rules through this pointer.
    CRuleList* GetRuleList() { return &m_ruleList; }
    const CRuleList* GetRuleList() const { return &m_ruleList; }

    // The three rule indices: the Make page's rule box (m_nRule), the
    // Rules page's rule list (m_nRuleSel) and the current rule the list job
    // uses (m_nCurRule). Pages change them only through these, so the
    // current rule always follows the page that acted last.
    int GetMakeRule() const { return m_makeData.m_nRule; }
    int GetRuleSel() const { return m_setData.m_nRuleSel; }
    int GetCurRuleIndex() const { return m_nCurRule; }
    // A choice in the Make page's rule box: the current rule, and the Rules
    // page selects it when it is shown next.
    void ChooseMakeRule(int nRule);
    // A choice in the Rules page's list: the current rule at once; the Make
    // page keeps its own.
    void SelectRuleSel(int nRule);
    // The Make page is shown or left: its rule is the current one again.
    void UseMakeRule() { m_nCurRule = m_makeData.m_nRule; }
    // The Rules page is shown or left: its selection is the current rule.
    void UseRuleSel() { m_nCurRule = m_setData.m_nRuleSel; }

    // The user rule that m_nCurRule names; nullptr for -1, 0, 1, below -1,
    // and for positions the list does not have.
    CRule* GetCurRule() const;
    // -1 below 0, m_nCurRule for 0 and 1, 2 from 2 up whether or not that
    // rule exists.
    int GetListMode() const;
    void SetCurRule(int nRule) { m_nCurRule = nRule; }
    // Page 1 (Rules): its m_nRuleSel takes m_nCurRule. Other pages: nothing.
    void PushCurRule(int nPage);

    // The whole settings record: Make page (fields 1-6), Rules page (7-8),
    // rule list (9-10), m_nCurRule (11).
    void Serialize(CArchive& ar);

  private:
    CMakePageData m_makeData;
    CSetPageData m_setData;
    CRuleList m_ruleList;
    int m_nCurRule = -1;
};

}  // namespace folvex
