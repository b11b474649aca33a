/*
 * Holds the settings and user rules in memory and moves them to or from an archive. Each Serialize
 * works in both directions, so its storing and loading branches must keep the same fields in the
 * same order. User rules start at index 2, and an index is stored and read without a check against
 * the list.
 */
#include "rules/SheetData.h"

#include "platform/Archive.h"
#include "rules/Rule.h"

namespace folvex {

void CMakePageData::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(m_bUseDefault ? 1 : 0) << m_nLevels << m_nLevelMode
           << m_nRule << m_strFolder << m_strListPath;
        return;
    }
    std::int32_t useDefault = 0;
    ar >> useDefault;
    m_bUseDefault = useDefault != 0;
    ar >> m_nLevels >> m_nLevelMode >> m_nRule >> m_strFolder >> m_strListPath;
}

void CSetPageData::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_nRuleSel << m_nState;
    } else {
        ar >> m_nRuleSel >> m_nState;
    }
}

CRuleList::CRuleList() = default;
CRuleList::~CRuleList() = default;

CRule* CRuleList::GetAt(int nPos) const {
    if (nPos < 0 || nPos >= GetCount()) return nullptr;
    return m_rules[static_cast<std::size_t>(nPos)].get();
}

CRule* CRuleList::AddTail(std::unique_ptr<CRule> rule) {
    if (!rule) return nullptr;
    m_rules.push_back(std::move(rule));
    return m_rules.back().get();
}

std::unique_ptr<CRule> CRuleList::RemoveAt(int nPos) {
    if (nPos < 0 || nPos >= GetCount()) return nullptr;
    const auto at = m_rules.begin() + nPos;
    // Moved out first, because erase destroys whatever the slot still owns.
    std::unique_ptr<CRule> rule = std::move(*at);
    m_rules.erase(at);
    return rule;
}

void CRuleList::RemoveAll() { m_rules.clear(); }

void CRuleList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<std::uint32_t>(m_rules.size()));
        for (const auto& rule : m_rules) ar.WriteObject(*rule);
        return;
    }
    const std::uint32_t count = ar.ReadCount();
    // Every entry starts with a tag of at least two bytes.
    ar.CheckCount(count, 2);
    // The list is not cleared first: rules read here join those already in it.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::unique_ptr<CRule> rule = ar.ReadObject<CRule>()) AddTail(std::move(rule));
    }
}

CSheetData::CSheetData() = default;

CSheetData::~CSheetData() = default;

CRule* CSheetData::GetCurRule() const {
    // Checked before the subtraction: a file may hold any 32-bit index.
    if (m_nCurRule < 2) return nullptr;
    // Index 4 asks for position 2, which gives nullptr when the list has only two rules.
    return m_ruleList.GetAt(m_nCurRule - 2);
}

int CSheetData::GetListMode() const {
    if (m_nCurRule < 0) return -1;
    return m_nCurRule < 2 ? m_nCurRule : 2;
}

void CSheetData::ChooseMakeRule(int nRule) {
    m_makeData.m_nRule = nRule;
    m_nCurRule = nRule;
    // Must follow the assignment above, since it copies m_nCurRule to the Rules page.
    PushCurRule(1);
}

void CSheetData::SelectRuleSel(int nRule) {
    m_setData.m_nRuleSel = nRule;
    m_nCurRule = nRule;
}

void CSheetData::PushCurRule(int nPage) {
    if (nPage == 1) m_setData.SetRuleSel(m_nCurRule);
}

// When reading throws partway, the later parts keep their earlier values; a fault in the rule list
// leaves m_nCurRule as it was.
void CSheetData::Serialize(CArchive& ar) {
    m_makeData.Serialize(ar);
    m_setData.Serialize(ar);
    m_ruleList.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nCurRule;
    } else {
        ar >> m_nCurRule;
    }
}

}  // namespace folvex
