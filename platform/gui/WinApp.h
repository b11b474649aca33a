#pragma once

#include <string>

#include "platform/gui/WinTypes.h"

namespace folvex {

class CWnd;

// The application object: one per process, made before the GUI starts.
class CWinApp {
  public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up, run once the GUI library is up.
    virtual bool InitInstance();
    // The help command: ends in the main window's WinHelp.
    virtual void OnHelp();
    // Whether the application answers the help command; sheets made while it
    // does get a Help button.
    virtual bool HasHelpCommand() const { return false; }

    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// The caption of the program's message boxes: the executable's file name
// without its extension.
std::string AfxGetAppName();

// The application's message box: owner the main window, caption the
// application name, the exclamation icon when type names none.
int AfxMessageBox(const std::string& text, unsigned type = MB_OK);

}  // namespace folvex
