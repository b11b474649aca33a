#pragma once

#include <QFont>
#include <memory>
#include <string>

#include "platform/gui/Controls.h"
#include "platform/gui/PropertySheet.h"
#include "rules/SettingsFile.h"

namespace folvex {

class CPageAbout;
class CPageHelp;
class CPageMake;
class CPageSet;
class CRule;
class CRuleList;
class CSheetData;

// The main window: the pages Make, Rules, About and Help, an "Exit" button
// at the right end of the tab row in place of the standard buttons, the
// program title painted engraved into the empty button row, and the user
// manual on every help request. It owns the pages and the user rules, reads
// the settings file when it is built and writes it when it goes.
class CMyPropertySheet : public CPropertySheet {
  public:
    explicit CMyPropertySheet(CWnd* pParentWnd = nullptr,
                              std::string settingsPath = DefaultSettingsPath());
    ~CMyPropertySheet() override;

    void SetTitleText(const std::string& title) { m_strTitle = title; }
    // height is the cell height in pixels, weight 100..900.
    void CreateTitleFont(const std::string& face, int height, int weight, bool bItalic,
                         bool bUnderline);
    // The busy state: false disables the Exit button and the Close command
    // while a list is being made, true enables both again.
    void EnableExit(bool bEnable);

    // The rule index and the rule list (see CSheetData).
    int GetListMode() const;
    CRule* GetCurRule() const;
    void SetCurRule(int nRule);
    int GetCurRuleIndex() const;
    // Page 1, the Rules page, selects the current rule at its next exchange.
    void PushCurRule(int nPage);
    CRuleList* GetRuleList();

    // Opens the user manual beside the executable; both arguments are
    // ignored and a missing manual is not reported.
    void WinHelp(unsigned long dwData, unsigned nCmd = HELP_CONTEXT) override;

    CPageMake* GetPageMake() const { return m_pPageMake; }
    CPageSet* GetPageSet() const { return m_pPageSet; }
    CPageAbout* GetPageAbout() const { return m_pPageAbout; }
    CPageHelp* GetPageHelp() const { return m_pPageHelp; }
    const QFont& GetTitleFont() const { return m_fontTitle; }

  protected:
    bool OnInitDialog() override;
    void OnPaint() override;
    void MessageMap() override;

  private:
    void OnExit();

    CPageMake* m_pPageMake = nullptr;
    CPageSet* m_pPageSet = nullptr;
    CPageAbout* m_pPageAbout = nullptr;
    CPageHelp* m_pPageHelp = nullptr;
    // The user rules (m_ruleList) and the current rule index (m_nCurRule),
    // with the settings record around them.
    std::unique_ptr<CSheetData> m_pData;
    QFont m_fontTitle;
    std::string m_strTitle;
    QFont m_fontExit;
    CButton* m_pExitButton = nullptr;
    CSettingsFile m_settingsFile;
};

}  // namespace folvex
