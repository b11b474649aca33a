#pragma once

#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/Wnd.h"

class QTabWidget;
class QPushButton;

namespace folvex {

class CPropertyPage;

// The parts of the sheet's header that the program sets before the window
// is made.
struct PropSheetHeader {
    std::uint32_t dwFlags = 0;
    std::string strCaption;
};

// A window with a row of tabs, one page under each, and the standard button
// row (OK, Cancel, Apply unless PSH_NOAPPLYNOW, Help when PSH_HASHELP) at the
// bottom. F1 anywhere in it without Shift, Ctrl or Alt is the help command.
class CPropertySheet : public CWnd {
  public:
    // The caption comes from string nIDCaption unless the header's caption is
    // set before the window is made.
    explicit CPropertySheet(int nIDCaption, CWnd* pParentWnd = nullptr, int iSelectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetActiveIndex() const { return m_nActivePage; }
    CPropertyPage* GetActivePage() const;
    // False when the current page refuses to be left.
    bool SetActivePage(int nPage);

    // Makes the window and runs it modally; returns the value given to
    // EndDialog, IDCANCEL for a window closed by its close box or Esc.
    int DoModal();
    // Makes the window and shows it without a modal run.
    bool Create();
    void EndDialog(int nResult);
    // The end value of the last run; 0 while it has not ended.
    int GetResult() const { return m_nResult; }
    void DestroyWindow();

    QTabWidget* GetTabControl() const;
    CWnd* GetDlgItem(int nID) const override;

    PropSheetHeader m_psh;

  protected:
    // Activates the start page. Derived sheets call it first.
    virtual bool OnInitDialog();
    // Paints over the sheet's background, in the window's paint event.
    virtual void OnPaint() {}

    bool OnCommand(int nID, int nCode) override;

  private:
    class SheetWindow;
    friend class SheetWindow;

    void CreateSheetWindow();
    bool ActivatePage(int nPage);
    void OnTabChanged(int nIndex);
    // Esc, the close box and the window manager's close request.
    void OnCloseRequest();
    void OnHelpKey();

    CWnd* m_pParentWndGiven = nullptr;
    std::string m_strCaptionFromId;
    int m_nStartPage = 0;
    std::vector<CPropertyPage*> m_pages;
    std::vector<QWidget*> m_pageAreas;
    int m_nActivePage = -1;
    bool m_bChangingPage = false;
    int m_nResult = 0;
    SheetWindow* m_pWindow = nullptr;
    QTabWidget* m_pTabs = nullptr;
    // The standard buttons, by id: IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP.
    std::vector<std::unique_ptr<CButton>> m_buttons;
    std::unique_ptr<QObject> m_pHelpKeyFilter;
};

}  // namespace folvex
