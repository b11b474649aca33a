// Not a test: Folvex's start-up as the program runs it, on the settings file
// given as the first argument, that presses "Make list" once the window
// shows. A test sends it a quit signal while the list is being made. Every
// message it would have shown goes to standard error instead.

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "gui/RecordingSeam.h"
#include "pages/PageMake.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) return 2;
    folvex::test::RecordingSeam seam;
    folvex::CMainApp app;
    app.m_strSettingsPath = argv[1];
    QTimer::singleShot(0, [&] {
        if (app.m_pMainWnd == nullptr) return;
        auto* button = app.m_pMainWnd->GetPageMake()->findChild<QPushButton*>("makeList");
        if (button != nullptr) button->click();
    });
    app.InitInstance();
    for (const auto& request : seam.Requests()) std::fprintf(stderr, "%s\n", request.text.c_str());
    return seam.Requests().empty() ? 0 : 1;
}
