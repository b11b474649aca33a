#include "pages/PageAbout.h"

#include "app/MainApp.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/Icons.h"
#include "platform/gui/WinApp.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace folvex {

namespace {

constexpr COLORREF kLinkBlue = 0x00FF0000;

// The freeware declaration, led by the title; without a title it is the
// declaration alone.
std::string Declaration(const std::string& title) {
    std::string text = title.empty() ? std::string("This program") : title;
    text +=
        " is freeware.\n\nYou may use and copy it freely and free of charge, if every copy is "
        "whole "
        "and unchanged.\n\nIt comes without any warranty.";
    return text;
}

}  // namespace

CPageAbout::CPageAbout() : CPropertyPage(IDD_PAGE_ABOUT) {}

void CPageAbout::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_ABOUT_ICON, m_iconAbout);
    DDX_Control(pDX, IDC_FEEDBACK, m_linkFeedback);
    DDX_Text(pDX, IDC_DECLARATION, m_strDeclaration);
    DDX_Text(pDX, IDC_VERSION, m_strVersion);
    DDX_Text(pDX, IDC_SYS_VERSION, m_strSysVersion);
}

bool CPageAbout::OnInitDialog() {
    CPropertyPage::OnInitDialog();

    std::string title;
    const bool hasTitle = LoadString(IDS_TITLE, title);
    m_strVersion = hasTitle ? title : std::string("Folvex");

    m_strSysVersion.clear();
    const auto* app = dynamic_cast<const CMainApp*>(AfxGetApp());
    if (app == nullptr || !app->GetSystemVersion(m_strSysVersion))
        m_strSysVersion = "Unkown version";

    m_strDeclaration = Declaration(hasTitle ? title : std::string());

    std::string target;
    LoadString(IDS_FEEDBACK_LINK, target);
    if (hasTitle) target += title;
    m_linkFeedback.SetLink(true, target)
        .SetLinkColor(kLinkBlue)
        .SetUnderline(true)
        .SetLinkCursor(LoadCursor(IDC_HAND_CURSOR));

    UpdateData(false);
    return true;
}

}  // namespace folvex
