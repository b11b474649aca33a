#include "pages/PageHelp.h"

#include "platform/ModuleFolder.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/Icons.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace folvex {

namespace {
constexpr COLORREF kLinkBlue = 0x00FF0000;
}

CPageHelp::CPageHelp() : CPropertyPage(IDD_PAGE_HELP) { LoadString(IDS_HELP_TEXT, m_strHelp); }

void CPageHelp::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_MANUAL_LINK, m_linkManual);
    DDX_Text(pDX, IDC_HELP_TEXT, m_strHelp);
}

bool CPageHelp::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // Taken when the page is first shown, from the executable's folder, so
    // the link works whichever folder the program was started from.
    m_linkManual.SetLink(true, ModuleFolder() + "User Manual.htm")
        .SetLinkColor(kLinkBlue)
        .SetUnderline(true)
        .SetLinkCursor(LoadCursor(IDC_HAND_CURSOR));
    return true;
}

}  // namespace folvex
