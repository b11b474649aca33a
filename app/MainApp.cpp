#include "app/MainApp.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "app/MyPropertySheet.h"
#include "platform/ProgramFiles.h"
#include "platform/SystemVersion.h"
#include "platform/gui/DialogSeam.h"
#include "platform/gui/Icons.h"
#include "platform/gui/QuitSignals.h"
#include "res/Resource.h"
#include "rules/SettingsFile.h"

namespace folvex {

bool CMainApp::InitInstance() {
    const bool bInstalled = IsInstalled();
    // The desktop entry ties the window to its launcher and its themed icon.
    if (bInstalled) QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setWindowIcon(WindowIcon(bInstalled));
    {
        // Construction reads the settings file; the end of the run writes it.
        CMyPropertySheet sheet(
            m_strSettingsPath.empty() ? DefaultSettingsPath() : m_strSettingsPath,
            [this](std::string& text) { return GetSystemVersion(text); });
        m_pMainWnd = &sheet;
        // A logout or a kill ends the run as the close box does.
        // A message box or dialog open at that moment closes first, as Cancel
        // (OK) would; then the sheet ends as its close box ends it.
        QuitSignals quitSignals([&sheet] {
            EndModalDialogs(&sheet);
            sheet.RequestQuit();
        });
        sheet.show();
        if (!sheet.GetSettingsFile().WillSave())
            ShowMessage(&sheet, sheet.GetSettingsFile().ReadOnlyMessage());
        // A request that came while the message was open has ended the run.
        if (!sheet.HasEnded()) sheet.exec();
        m_pMainWnd = nullptr;
    }
    return false;
}

QIcon CMainApp::LoadAppIcon() { return QIcon(QPixmap::fromImage(LoadPicture(IDI_APP))); }

QIcon CMainApp::WindowIcon(bool bInstalled) {
    if (!bInstalled) return LoadAppIcon();
    return QIcon::fromTheme(QString::fromLatin1(kDesktopId), LoadAppIcon());
}

bool CMainApp::GetSystemVersion(std::string& text) const { return folvex::GetSystemVersion(text); }

bool CMainApp::IsInstalled() const { return RunsInstalled(); }

}  // namespace folvex
