#pragma once

#include <string>

#include "platform/gui/Icons.h"
#include "platform/gui/WinApp.h"

namespace folvex {

// The application object: builds the main sheet, runs it modally and lets
// the process end.
class CMainApp : public CWinApp {
  public:
    CMainApp() = default;

    // Start-up (see the .cpp); always false: no message loop follows.
    bool InitInstance() override;
    // The help command is bound, so the sheet gets (and hides) a Help button
    // and help requests end in the main window's WinHelp.
    bool HasHelpCommand() const override { return true; }

    // Icon 147, loaded at start-up, the main window's big icon for the whole
    // run.
    HICON GetAppIcon() const { return m_hAppIcon; }
    // The start-up step that loads it.
    void LoadAppIcon();
    // Appends the description of the operating system to text; false, with
    // text unchanged, when none can be had.
    virtual bool GetSystemVersion(std::string& text) const;

    // The settings file of the sheet that start-up builds; empty for the one
    // beside the executable.
    std::string m_strSettingsPath;

  private:
    HICON m_hAppIcon = nullptr;
};

}  // namespace folvex
