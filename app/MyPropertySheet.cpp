#include "app/MyPropertySheet.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTabWidget>

#include "app/MainApp.h"
#include "pages/PageAbout.h"
#include "pages/PageHelp.h"
#include "pages/PageMake.h"
#include "platform/ModuleFolder.h"
#include "platform/gui/DialogSeam.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/WinApp.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rules/PageSet.h"
#include "rules/SheetData.h"

namespace folvex {

CMyPropertySheet::CMyPropertySheet(CWnd* pParentWnd, std::string settingsPath)
    : CPropertySheet(IDS_SHEET_CAPTION, pParentWnd, 0), m_settingsFile(std::move(settingsPath)) {
    m_pPageMake = new CPageMake;
    m_pPageSet = new CPageSet;
    m_pPageAbout = new CPageAbout;
    m_pPageHelp = new CPageHelp;
    m_pData = std::make_unique<CSheetData>(*m_pPageMake, *m_pPageSet);
    // A missing or unreadable file leaves the defaults; nothing is reported.
    m_settingsFile.Load(*m_pData);
    AddPage(m_pPageMake);
    AddPage(m_pPageSet);
    AddPage(m_pPageAbout);
    AddPage(m_pPageHelp);
    m_pExitButton = new CButton;
}

CMyPropertySheet::~CMyPropertySheet() {
    // A sheet still showing (one made by Create) goes first, while its pages
    // exist.
    DestroyWindow();
    delete m_pExitButton;
    m_pExitButton = nullptr;
    // Written while the pages and the rules still exist; a file that cannot
    // be written is not reported.
    m_settingsFile.Save(*m_pData);
    delete m_pPageMake;
    delete m_pPageSet;
    delete m_pPageAbout;
    delete m_pPageHelp;
    m_pPageMake = nullptr;
    m_pPageSet = nullptr;
    m_pPageAbout = nullptr;
    m_pPageHelp = nullptr;
    m_pData.reset();
}

void CMyPropertySheet::MessageMap() { MapClicked(IDC_EXIT, &CMyPropertySheet::OnExit); }

void CMyPropertySheet::CreateTitleFont(const std::string& face, int height, int weight,
                                       bool bItalic, bool bUnderline) {
    QFont font;
    QStringList families{ToQt(face)};
    // Hosts without the face get one of its metric twins before anything
    // wider: the title is sized for it.
    if (face == "Arial")
        families << "Liberation Sans"
                 << "Arimo"
                 << "Nimbus Sans"
                 << "DejaVu Sans Condensed";
    font.setFamilies(families);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(bItalic);
    font.setUnderline(bUnderline);
    // The height is the cell height, ascent plus descent, as the desktop's
    // font request means it.
    int pixelSize = height;
    font.setPixelSize(pixelSize);
    while (pixelSize > 1 && QFontMetrics(font).height() > height) font.setPixelSize(--pixelSize);
    m_fontTitle = font;
}

bool CMyPropertySheet::OnInitDialog() {
    const bool result = CPropertySheet::OnInitDialog();

    const auto* app = dynamic_cast<const CMainApp*>(AfxGetApp());
    CWnd* mainWnd = AfxGetMainWnd();
    (mainWnd != nullptr ? mainWnd : this)
        ->SetIcon(app != nullptr ? app->GetAppIcon() : nullptr, true);

    CreateTitleFont("Arial", 24, 700, true, false);

    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CWnd* help = GetDlgItem(IDHELP);
    if (ok != nullptr) {
        ok->EnableWindow(false);
        ok->ShowWindow(SW_HIDE);
        // 12 pixels narrower and 3 shorter than OK, at the right end of the
        // tab row.
        const QRect okRect = ok->GetSafeHwnd()->geometry();
        const QRect tabs = GetTabControl()->geometry();
        QRect exitRect(0, 0, okRect.width() - 12, okRect.height() - 3);
        exitRect.moveTopRight(QPoint(tabs.right() - 1, tabs.top()));
        m_pExitButton->Create("Exit", WS_CHILD | WS_VISIBLE, exitRect, this, IDC_EXIT);
        // The templates' "MS Sans Serif" 8 stands for the dialog font here.
        m_fontExit = GetSafeHwnd()->font();
        m_pExitButton->SetFont(m_fontExit, true);
        m_pExitButton->ShowWindow(SW_SHOW);
    }
    if (cancel != nullptr) {
        cancel->ShowWindow(SW_HIDE);
        cancel->EnableWindow(false);
    }
    if (help != nullptr) help->ShowWindow(SW_HIDE);
    return result;
}

void CMyPropertySheet::OnPaint() {
    CPaintDC dc(this);
    if (m_strTitle.empty()) return;
    CWnd* ok = GetDlgItem(IDOK);
    QTabWidget* tabs = GetTabControl();
    if (ok == nullptr || tabs == nullptr) return;
    // OK is hidden but keeps its place, the leftmost slot of the button row:
    // the title fills the bottom left up to 10 pixels past OK's left edge.
    const QRect okRect = ok->GetSafeHwnd()->geometry();
    const QRect text(QPoint(tabs->geometry().left(), okRect.top()),
                     QPoint(okRect.left() + 9, okRect.bottom()));
    const QString title = ToQt(m_strTitle);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    dc.setFont(m_fontTitle);
    // The light copy one pixel right and down of the dark one: engraved.
    const QRect light = text.translated(1, 1);
    dc.setClipRect(light);
    dc.setPen(GetSysColor(COLOR_BTNHIGHLIGHT));
    dc.drawText(light, flags, title);
    dc.setClipRect(text);
    dc.setPen(GetSysColor(COLOR_BTNSHADOW));
    dc.drawText(text, flags, title);
}

void CMyPropertySheet::EnableExit(bool bEnable) {
    if (CWnd* exitButton = GetDlgItem(IDC_EXIT)) exitButton->EnableWindow(bEnable);
    CMenu* menu = GetSystemMenu(false);
    const unsigned close = menu->GetMenuItemID(1);
    menu->EnableMenuItem(close, MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_DISABLED));
}

int CMyPropertySheet::GetListMode() const { return m_pData->GetListMode(); }

CRule* CMyPropertySheet::GetCurRule() const { return m_pData->GetCurRule(); }

void CMyPropertySheet::SetCurRule(int nRule) { m_pData->SetCurRule(nRule); }

int CMyPropertySheet::GetCurRuleIndex() const { return m_pData->GetCurRuleIndex(); }

void CMyPropertySheet::PushCurRule(int nPage) { m_pData->PushCurRule(nPage); }

CRuleList* CMyPropertySheet::GetRuleList() { return m_pData->GetRuleList(); }

void CMyPropertySheet::WinHelp(unsigned long, unsigned) {
    Seam().ShellOpen(ModuleFolder() + "User Manual.htm");
}

void CMyPropertySheet::OnExit() { EndDialog(IDOK); }

}  // namespace folvex
