#pragma once

#include <string>

class QIcon;

namespace folvex {

class CMyPropertySheet;

// The application: loads the window icon, builds the main sheet, runs it
// modally and lets the process end.
class CMainApp {
  public:
    virtual ~CMainApp() = default;

    // Start-up (see the .cpp); always false: no message loop follows.
    bool InitInstance();

    // Icon 147, the main window's icon for the whole run; it becomes the
    // application's window icon.
    static QIcon LoadAppIcon();
    // Appends the description of the operating system to text; false, with
    // text unchanged, when none can be had.
    virtual bool GetSystemVersion(std::string& text) const;

    // The settings file of the sheet that start-up builds; empty for the
    // default one.
    std::string m_strSettingsPath;
    // The main sheet while it runs; nullptr before and after.
    CMyPropertySheet* m_pMainWnd = nullptr;
};

}  // namespace folvex
