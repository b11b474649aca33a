#include "platform/gui/WinApp.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "platform/gui/DialogSeam.h"
#include "platform/gui/Wnd.h"

namespace folvex {

namespace {
CWinApp* g_pApp = nullptr;
}

CWinApp::CWinApp() { g_pApp = this; }

CWinApp::~CWinApp() {
    if (g_pApp == this) g_pApp = nullptr;
}

bool CWinApp::InitInstance() { return false; }

void CWinApp::OnHelp() {
    if (m_pMainWnd != nullptr) m_pMainWnd->WinHelp(0, HELP_CONTEXT);
}

CWinApp* AfxGetApp() { return g_pApp; }

CWnd* AfxGetMainWnd() { return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr; }

std::string AfxGetAppName() {
    // The program has no title string of its own, so the executable's name
    // stands for it, as it lies on disk.
    return FromQt(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

int AfxMessageBox(const std::string& text, unsigned type) {
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    MessageBoxRequest request;
    CWnd* mainWnd = AfxGetMainWnd();
    request.owner = mainWnd != nullptr ? mainWnd->GetSafeHwnd() : nullptr;
    request.text = text;
    request.caption = AfxGetAppName();
    request.type = type;
    return Seam().MessageBox(request);
}

}  // namespace folvex
