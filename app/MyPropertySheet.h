#pragma once

#include <QDialog>
#include <QFont>
#include <memory>
#include <string>

#include "pages/PageAbout.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "sheet/SheetSession.h"

class QPushButton;
class QTabWidget;

namespace folvex {

class CEngravedTitle;
class CStatusLine;
class CPageHelp;
class CPageMake;
class CPageSet;

// The main window: the pages Make, Rules, About and Help under a row of
// tabs, an "Exit" button at the right end of the tab row, a status line
// under the pages (a list job's progress and outcome), the program title
// engraved into the row below it, and the user manual on F1. It is a view
// of the sheet session, which holds the sheet data (the pages' settings and
// the user rules), reads the settings file when the window is built, runs
// the list job and writes the settings when the run ends (Exit, the close
// box, Esc, a quit request), telling the user when that write fails.
class CMyPropertySheet : public QDialog, private SheetView {
  public:
    enum Page { pageMake, pageSet, pageAbout, pageHelp };

    explicit CMyPropertySheet(std::string settingsPath = DefaultSettingsPath(),
                              SystemVersionSource systemVersion = nullptr,
                              QWidget* parent = nullptr);
    ~CMyPropertySheet() override;

    void SetTitleText(const std::string& title);
    // height is the cell height in pixels, weight 100..900.
    void CreateTitleFont(const std::string& face, int height, int weight, bool bItalic,
                         bool bUnderline);
    // The busy state: false disables the Exit button and refuses every
    // close request while a list is being made, true allows both again.
    void EnableExit(bool bEnable);
    bool IsExitEnabled() const { return !m_bBusy; }

    int GetPageCount() const;
    int GetActiveIndex() const { return m_nActivePage; }
    // False when the current page refuses to be left.
    bool SetActivePage(int nPage);
    QWidget* GetPage(int nPage) const;

    // True once Exit, the close box or Esc has ended the run.
    bool HasEnded() const { return m_bEnded; }

    CSheetData& GetData() { return m_session.Data(); }
    CRuleList* GetRuleList() { return m_session.Data().GetRuleList(); }
    SheetSession& Session() { return m_session; }
    CPageMake* GetPageMake() const { return m_pPageMake.get(); }
    CPageSet* GetPageSet() const { return m_pPageSet.get(); }
    CPageAbout* GetPageAbout() const { return m_pPageAbout.get(); }
    CPageHelp* GetPageHelp() const { return m_pPageHelp.get(); }
    QTabWidget* GetTabControl() const { return m_pTabs; }
    QPushButton* GetExitButton() const { return m_pExitButton; }
    CStatusLine* GetStatusLine() const { return m_pStatusLine; }
    const QFont& GetTitleFont() const { return m_fontTitle; }
    // Where the title is painted, in the sheet's coordinates.
    QRect GetTitleRect() const;

    // Opens the user manual; when nothing can open it, says where it is.
    void OnHelp();

    // The system asks the program to end (logout, kill): the run ends as
    // the close box ends it; while a list is being made, the walk stops at
    // its next folder, the list file keeps what was written, and the run
    // ends when the job has.
    void RequestQuit();
    bool IsQuitRequested() const { return m_bQuitRequested; }

    const CSettingsFile& GetSettingsFile() const { return m_session.SettingsFile(); }

    // Esc, the close box and the window manager's close request end here.
    void reject() override;
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // SheetView
    void Wake() override;
    void ShowBusy(bool bBusy) override;
    void ShowStatus(const StatusLineState& state) override;
    void ShowMakePage(const MakeReply& reply) override;
    void ShowMessage(const std::string& text) override;
    bool OpenFile(const std::string& path, std::function<void()> refused) override;
    bool ShowInFolder(const std::string& path, std::function<void()> refused) override;

    void OnTabChanged(int nIndex);
    void OnExit();
    // "Catalog...": the catalog window, a program of its own.
    void OnCatalog();
    bool LeavePage(int nPage);
    void EnterPage(int nPage);

    // The settings of the Make and Rules pages, the user rules and the
    // current rule index, and the list job; the pages work on it and
    // outlive none of it.
    SheetSession m_session;
    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pExitButton = nullptr;
    QPushButton* m_pCatalogButton = nullptr;
    CEngravedTitle* m_pTitle = nullptr;
    CStatusLine* m_pStatusLine = nullptr;
    std::unique_ptr<CPageMake> m_pPageMake;
    std::unique_ptr<CPageSet> m_pPageSet;
    std::unique_ptr<CPageAbout> m_pPageAbout;
    std::unique_ptr<CPageHelp> m_pPageHelp;
    std::unique_ptr<QObject> m_pHelpKeyFilter;
    QFont m_fontTitle;
    int m_nActivePage = -1;
    bool m_bBusy = false;
    bool m_bEnded = false;
    bool m_bQuitRequested = false;
};

}  // namespace folvex
