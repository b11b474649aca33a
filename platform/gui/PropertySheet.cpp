/*
 * Builds a fixed-size tabbed dialog from Qt widgets and carries it from creation to teardown,
 * modally or not. CreateSheetWindow lays out the tabs, an empty area per page and the button row;
 * a page's own window is made only when ActivatePage first reaches it. Tab clicks, SetActivePage
 * and the start page all go through ActivatePage, where the page being left may refuse. Button
 * clicks arrive in OnCommand and close requests in OnCloseRequest, and both can lead to EndDialog,
 * which stores the result and stops the modal loop. DestroyWindow takes the window apart again, so
 * one sheet object can be shown repeatedly.
 */
#include "platform/gui/PropertySheet.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTabWidget>
#include <algorithm>

#include "platform/gui/Dialog.h"
#include "platform/gui/PropertyPage.h"
#include "platform/gui/WinApp.h"
#include "res/StringTable.h"

namespace folvex {

class CPropertySheet::SheetWindow : public QDialog {
  public:
    SheetWindow(CPropertySheet& owner, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
          m_owner(owner) {}

    // Esc, the close box and the window manager's close request all end here.
    void reject() override { m_owner.OnCloseRequest(); }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QDialog::paintEvent(event);
        m_owner.OnPaint();
    }

  private:
    CPropertySheet& m_owner;
};

namespace {

// F1 without Shift, Ctrl or Alt, whatever widget of the sheet has the focus.
class HelpKeyFilter : public QObject {
  public:
    HelpKeyFilter(QWidget* sheetWindow, std::function<void()> onHelp)
        : m_sheetWindow(sheetWindow), m_onHelp(std::move(onHelp)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1) return false;
        if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter is installed on the whole application, so it also sees keys meant for other
        // windows and for objects that are not widgets. Those must pass on unconsumed.
        if (widget == nullptr || widget->window() != m_sheetWindow) return false;
        m_onHelp();
        return true;
    }

  private:
    QWidget* m_sheetWindow;
    std::function<void()> m_onHelp;
};

}  // namespace

CPropertySheet::CPropertySheet(int nIDCaption, CWnd* pParentWnd, int iSelectPage)
    : m_pParentWndGiven(pParentWnd), m_nStartPage(iSelectPage) {
    LoadString(nIDCaption, m_strCaptionFromId);
    // This is decided once, at construction. The flag only takes effect in CreateSheetWindow, so
    // m_psh can still be changed until then.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->HasHelpCommand())
        m_psh.dwFlags |= PSH_HASHELP;
}

// While a window exists, DestroyWindow calls into the pages through plain pointers, so they must
// still be alive at this point.
CPropertySheet::~CPropertySheet() { DestroyWindow(); }

// The sheet borrows the page and never deletes it. Pages must be added before the window is made:
// CreateSheetWindow builds the tabs from m_pages, and from then on m_pages, m_pageAreas and the
// tabs share one index.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
    if (nPage < 0 || nPage >= GetPageCount()) return nullptr;
    return m_pages[static_cast<std::size_t>(nPage)];
}

// With no page active the index is -1, which GetPage answers with null.
CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_nActivePage); }

bool CPropertySheet::SetActivePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return false;
    // Without a window the index is only remembered for OnInitDialog, and no page is asked.
    if (m_pWindow == nullptr) {
        m_nStartPage = nPage;
        return true;
    }
    return ActivatePage(nPage);
}

int CPropertySheet::DoModal() {
    CreateSheetWindow();
    m_pWindow->exec();
    const int result = m_nResult != 0 ? m_nResult : IDCANCEL;
    DestroyWindow();
    return result;
}

bool CPropertySheet::Create() {
    CreateSheetWindow();
    m_pWindow->show();
    return true;
}

void CPropertySheet::EndDialog(int nResult) {
    m_nResult = nResult;
    // done() hides the window and ends exec() but deletes nothing, so this may be called from
    // inside a click on one of the sheet's own buttons.
    if (m_pWindow != nullptr) m_pWindow->done(nResult);
}

QTabWidget* CPropertySheet::GetTabControl() const { return m_pTabs; }

CWnd* CPropertySheet::GetDlgItem(int nID) const {
    for (const auto& button : m_buttons)
        if (button->GetDlgCtrlID() == nID) return button.get();
    return CWnd::GetDlgItem(nID);
}

void CPropertySheet::CreateSheetWindow() {
    DestroyWindow();
    EnsureMessageMap();
    m_nResult = 0;
    m_pWindow = new SheetWindow(
        *this, m_pParentWndGiven != nullptr ? m_pParentWndGiven->GetSafeHwnd() : nullptr);
    // The base class now owns the window and deletes it in DestroyOwnedWindow; m_pWindow is a
    // second, typed pointer to it.
    AttachOwnedWindow(m_pWindow, m_pParentWndGiven);
    m_pWindow->setWindowTitle(
        ToQt(!m_psh.strCaption.empty() ? m_psh.strCaption : m_strCaptionFromId));

    // The sheet is laid out in the dialog units of its font, like its pages:
    // a margin of 4 units, the tabs as large as the largest page, and the
    // button row under them, right-aligned, with buttons of 50 x 14 units.
    const DialogUnits units = DialogUnitsOf(m_pWindow->font());
    QSize pageSize(0, 0);
    // Width and height grow separately: templates of 200 x 100 and 150 x 120 units give every page
    // 200 x 120. A page without a template adds nothing.
    for (const CPropertyPage* page : m_pages) {
        if (const DialogTemplate* tmpl = page->GetTemplate())
            pageSize = pageSize.expandedTo(QSize(units.X(tmpl->cx), units.Y(tmpl->cy)));
    }
    m_pTabs = new QTabWidget(m_pWindow);
    m_pTabs->setFocusPolicy(Qt::StrongFocus);
    for (const CPropertyPage* page : m_pages) {
        auto* area = new QWidget;
        area->setMinimumSize(pageSize);
        m_pTabs->addTab(area, ToQt(page->GetCaption()));
        m_pageAreas.push_back(area);
    }
    const QSize tabsSize = m_pTabs->minimumSizeHint().expandedTo(m_pTabs->sizeHint());
    m_pTabs->setGeometry(units.X(4), units.Y(4), tabsSize.width(), tabsSize.height());
    // Connected only after the tabs are in, because adding the first tab makes it current and
    // emits currentChanged, which would activate a page before the sheet is complete.
    QObject::connect(m_pTabs, &QTabWidget::currentChanged, this,
                     [this](int index) { OnTabChanged(index); });

    struct StandardButton {
        int id;
        const char* text;
    };
    std::vector<StandardButton> row = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    if ((m_psh.dwFlags & PSH_NOAPPLYNOW) == 0) row.push_back({ID_APPLY_NOW, "&Apply"});
    if ((m_psh.dwFlags & PSH_HASHELP) != 0) row.push_back({IDHELP, "Help"});
    const QSize buttonSize(units.X(50), units.Y(14));
    const int gap = units.X(4);
    const int count = static_cast<int>(row.size());
    // QRect::right() is the last pixel inside, hence the + 1. With the tabs ending at x = 406,
    // three buttons of 75 and gaps of 6, left is 406 - 225 - 12 = 169, and the last button ends at
    // 406 again.
    int left = m_pTabs->geometry().right() + 1 - count * buttonSize.width() - (count - 1) * gap;
    const int top = m_pTabs->geometry().bottom() + 1 + units.Y(4);
    for (const StandardButton& standard : row) {
        auto button = std::make_unique<CButton>();
        std::uint32_t style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        if (standard.id == IDOK) style |= BS_DEFPUSHBUTTON;
        // Apply starts disabled. OnCommand has no case of its own for it, so a click is answered
        // only by a message table entry.
        if (standard.id == ID_APPLY_NOW) style |= WS_DISABLED;
        button->Create(standard.text, style, QRect(QPoint(left, top), buttonSize), this,
                       standard.id);
        m_buttons.push_back(std::move(button));
        left += buttonSize.width() + gap;
    }
    m_pWindow->setFixedSize(m_pTabs->geometry().right() + 1 + units.X(4),
                            top + buttonSize.height() + units.Y(4));

    m_pHelpKeyFilter = std::make_unique<HelpKeyFilter>(m_pWindow, [this] { OnHelpKey(); });
    qApp->installEventFilter(m_pHelpKeyFilter.get());

    // This comes last because ActivatePage needs the tabs and page areas, and derived sheets can
    // then reach the buttons through GetDlgItem.
    OnInitDialog();
}

void CPropertySheet::DestroyWindow() {
    if (m_pWindow == nullptr) return;
    m_pHelpKeyFilter.reset();
    // The page windows lie inside the tab areas, so the pages let go of them before the widget
    // tree is deleted. Resetting the flag makes the next activation count as a first one again.
    for (CPropertyPage* page : m_pages) {
        page->DestroyWindow();
        page->m_bFirstSetActive = true;
    }
    m_buttons.clear();
    m_pageAreas.clear();
    m_pTabs = nullptr;
    m_nActivePage = -1;
    // Cleared before the deletion, so that EndDialog or SetActivePage called during it finds no
    // window.
    m_pWindow = nullptr;
    DestroyOwnedWindow();
}

bool CPropertySheet::OnInitDialog() {
    // An index of 7 with three pages becomes 2, and a negative one 0. The inner max keeps the
    // upper bound from being -1 in an empty sheet, since std::clamp needs its bounds in order.
    const int start = std::clamp(m_nStartPage, 0, std::max(GetPageCount() - 1, 0));
    if (GetPageCount() > 0) ActivatePage(start);
    return true;
}

bool CPropertySheet::ActivatePage(int nPage) {
    if (nPage < 0 || nPage >= GetPageCount()) return false;
    if (nPage == m_nActivePage) return true;
    CPropertyPage* previous = GetActivePage();
    // After a tab click the tab widget has already moved on, so a refusal has to put the old tab
    // back. The flag keeps OnTabChanged from taking that correction for another click; its earlier
    // value is restored so that nested calls do not clear it too soon.
    if (previous != nullptr && previous->GetSafeHwnd() != nullptr && !previous->OnKillActive()) {
        const bool changing = m_bChangingPage;
        m_bChangingPage = true;
        m_pTabs->setCurrentIndex(m_nActivePage);
        m_bChangingPage = changing;
        return false;
    }

    CPropertyPage* page = m_pages[static_cast<std::size_t>(nPage)];
    QWidget* area = m_pageAreas[static_cast<std::size_t>(nPage)];
    if (page->GetSafeHwnd() == nullptr) {
        auto* window = new QWidget(area);
        window->hide();
        page->CreateFromTemplate(window, this);
    }
    // During this call m_nActivePage still names the page being left, and the new page is not yet
    // shown.
    page->OnSetActive();
    m_nActivePage = nPage;

    const bool changing = m_bChangingPage;
    m_bChangingPage = true;
    // Moves the tab when the change came from code; after a tab click it is already there.
    m_pTabs->setCurrentIndex(nPage);
    m_bChangingPage = changing;

    if (previous != nullptr && previous->GetSafeHwnd() != nullptr) {
        previous->GetSafeHwnd()->hide();
        previous->OnShowWindow(false, 0);
    }
    page->GetSafeHwnd()->show();
    page->OnShowWindow(true, 0);
    return true;
}

void CPropertySheet::OnTabChanged(int nIndex) {
    if (m_bChangingPage) return;
    ActivatePage(nIndex);
}

void CPropertySheet::OnCloseRequest() {
    // Close stays on the system menu while busy but does nothing.
    if (CMenu* menu = GetSystemMenu(false); !menu->IsItemEnabled(SC_CLOSE)) return;
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnHelpKey() {
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->HasHelpCommand()) app->OnHelp();
}

bool CPropertySheet::OnCommand(int nID, int nCode) {
    // The message table goes first, so a derived sheet can replace a standard button's action by
    // mapping its id. While notifications are locked out this returns true, and the standard
    // buttons do nothing either.
    if (CWnd::OnCommand(nID, nCode)) return true;
    if (nCode != BN_CLICKED) return false;
    switch (nID) {
        case IDOK:
            // Only the active page is asked, as the others were asked when they were left. A
            // refusal still counts as handled and leaves the sheet open; Cancel asks no page.
            if (CPropertyPage* page = GetActivePage(); page != nullptr && !page->OnKillActive())
                return true;
            EndDialog(IDOK);
            return true;
        case IDCANCEL:
            EndDialog(IDCANCEL);
            return true;
        case IDHELP:
            OnHelpKey();
            return true;
        default:
            return false;
    }
}

}  // namespace folvex
