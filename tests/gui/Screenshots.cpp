// Screenshots of the real window, for looking at the layout:
//
//   folvex-screenshots DIR          builds the main sheet as start-up does,
//                                   shows each page in turn and writes
//                                   DIR/page-<n>-<caption>.png
//   folvex-screenshots --screen F   writes the whole screen (for instance
//                                   the X server that Folvex runs on) to F
//
// Run it on a real X server (xvfb-run). The pages show sample settings from
// a scratch file.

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
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"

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

// Settings as a user might have them: a folder, a limit of three levels and
// a rule of their own, chosen on both pages.
void WriteSampleSettings(const std::string& path) {
    folvex::CSheetData data;
    folvex::CMakePageData& make = data.GetMakeData();
    make.m_strFolder = QDir::homePath().toStdString();
    make.m_nLevelMode = 1;
    make.m_nLevels = 3;
    make.m_nRule = 2;
    data.GetSetData().m_nRuleSel = 2;
    auto rule = std::make_unique<folvex::CRule>("Pictures");
    for (const char* extension : {"jpg", "png", "gif"}) rule->AddExtension(extension);
    data.GetRuleList()->AddTail(std::move(rule));
    data.SetCurRule(2);
    folvex::CSettingsFile(path).Save(data);
}

int GrabPages(const QString& folder) {
    QTemporaryDir scratch;
    folvex::CMainApp app;
    QDir().mkpath(folder);
    const std::string settings = (scratch.path() + "/Folvex.cfg").toStdString();
    WriteSampleSettings(settings);
    folvex::CMyPropertySheet sheet(nullptr, settings);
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
