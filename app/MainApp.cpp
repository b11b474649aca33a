#include "app/MainApp.h"

#include "app/MyPropertySheet.h"
#include "platform/SystemVersion.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rules/SettingsFile.h"

namespace folvex {

bool CMainApp::InitInstance() {
    {
        // Construction reads the settings file.
        CMyPropertySheet sheet(
            nullptr, m_strSettingsPath.empty() ? DefaultSettingsPath() : m_strSettingsPath);
        std::string title;
        if (!LoadString(IDS_TITLE, title)) title = "Folvex";
        sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
        // The caption bar shows the title, never the construction caption.
        sheet.m_psh.strCaption = title;
        m_pMainWnd = &sheet;
        sheet.SetTitleText(title);
        LoadAppIcon();
        sheet.DoModal();
        // Destruction writes the settings file.
        m_pMainWnd = nullptr;
    }
    return false;
}

void CMainApp::LoadAppIcon() { m_hAppIcon = LoadIcon(IDI_APP); }

bool CMainApp::GetSystemVersion(std::string& text) const { return folvex::GetSystemVersion(text); }

}  // namespace folvex
