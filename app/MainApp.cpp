#include "app/MainApp.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "app/MyPropertySheet.h"
#include "platform/SystemVersion.h"
#include "platform/gui/Icons.h"
#include "res/Resource.h"
#include "rules/SettingsFile.h"

namespace folvex {

bool CMainApp::InitInstance() {
    QApplication::setWindowIcon(LoadAppIcon());
    {
        // Construction reads the settings file, destruction writes it.
        CMyPropertySheet sheet(
            m_strSettingsPath.empty() ? DefaultSettingsPath() : m_strSettingsPath,
            [this](std::string& text) { return GetSystemVersion(text); });
        m_pMainWnd = &sheet;
        sheet.exec();
        m_pMainWnd = nullptr;
    }
    return false;
}

QIcon CMainApp::LoadAppIcon() { return QIcon(QPixmap::fromImage(LoadPicture(IDI_APP))); }

bool CMainApp::GetSystemVersion(std::string& text) const { return folvex::GetSystemVersion(text); }

}  // namespace folvex
