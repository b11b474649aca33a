// Screenshots of the real window, for looking at the layout:
//
//   folvex-screenshots DIR          builds the main sheet as start-up does,
//                                   shows each page in turn and writes
//                                   DIR/page-<n>-<caption>.png
//   folvex-screenshots --screen F   writes the whole screen (for instance
//                                   the X server that Folvex runs on) to F
//
// Run it on a real X server (xvfb-run); the settings go to a scratch file.

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "platform/gui/PropertyPage.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace {

void Settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

int GrabScreen(const QString& path) {
    Settle();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    return screen.save(path) ? 0 : 1;
}

int GrabPages(const QString& folder) {
    QTemporaryDir scratch;
    folvex::CMainApp app;
    QDir().mkpath(folder);
    folvex::CMyPropertySheet sheet(nullptr, (scratch.path() + "/Folvex.cfg").toStdString());
    std::string title;
    folvex::LoadString(folvex::IDS_TITLE, title);
    sheet.m_psh.dwFlags |= folvex::PSH_NOAPPLYNOW;
    sheet.m_psh.strCaption = title;
    app.m_pMainWnd = &sheet;
    sheet.SetTitleText(title);
    sheet.Create();
    int failures = 0;
    for (int page = 0; page < sheet.GetPageCount(); ++page) {
        sheet.SetActivePage(page);
        Settle();
        const QString caption = QString::fromStdString(sheet.GetPage(page)->GetCaption()).toLower();
        const QString path = QString("%1/page-%2-%3.png").arg(folder).arg(page + 1).arg(caption);
        if (!sheet.GetSafeHwnd()->grab().save(path)) ++failures;
        std::printf("%s\n", path.toLocal8Bit().constData());
    }
    sheet.EndDialog(folvex::IDOK);
    app.m_pMainWnd = nullptr;
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc == 3 && QString(argv[1]) == "--screen") return GrabScreen(argv[2]);
    if (argc == 2) return GrabPages(argv[1]);
    std::fprintf(stderr, "usage: folvex-screenshots DIR | --screen FILE\n");
    return 2;
}
