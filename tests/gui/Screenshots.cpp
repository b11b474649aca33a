// Screenshots of the real window, for looking at the layout:
//
//   folvex-screenshots DIR [SUFFIX] [--dark]
//                                   builds the main sheet as start-up does,
//                                   shows each page in turn and writes
//                                   DIR/page-<n>-<caption><SUFFIX>.png, then
//                                   the clone dialog as DIR/clone<SUFFIX>.png,
//                                   then a list being made (its count in the
//                                   status line) as DIR/job-running<SUFFIX>.png
//                                   and the finished list's status line as
//                                   DIR/job-done<SUFFIX>.png;
//                                   --dark gives the application a dark
//                                   palette first
//   folvex-screenshots --screen F   writes the whole screen (for instance
//                                   the X server that Folvex runs on) to F
//
// Run it on a real X server (xvfb-run). The pages show sample settings from
// a scratch file.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "gui/DarkPalette.h"
#include "gui/GatedDiskSource.h"
#include "pages/CloneDlg.h"
#include "pages/PageMake.h"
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

using folvex::test::UseDarkPalette;

int GrabPages(const QString& folder, const QString& suffix) {
    QTemporaryDir scratch;
    QDir().mkpath(folder);
    const std::string settings = (scratch.path() + "/Folvex.cfg").toStdString();
    WriteSampleSettings(settings);
    QApplication::setWindowIcon(folvex::CMainApp::LoadAppIcon());
    folvex::CMyPropertySheet sheet(settings);
    sheet.show();
    int failures = 0;
    const auto save = [&](QWidget& window, const QString& name) {
        Settle();
        const QString path = QString("%1/%2%3.png").arg(folder, name, suffix);
        if (!window.grab().save(path)) ++failures;
        std::printf("%s\n", path.toLocal8Bit().constData());
    };
    for (int page = 0; page < sheet.GetPageCount(); ++page) {
        sheet.SetActivePage(page);
        const QString caption = sheet.GetTabControl()->tabText(page).toLower();
        save(sheet, QString("page-%1-%2").arg(page + 1).arg(caption));
    }
    folvex::CCloneDlg clone(&sheet);
    clone.m_strNewName = "Copy of Pictures";
    QTimer::singleShot(0, &clone, [&] {
        save(clone, "clone");
        clone.reject();
    });
    clone.exec();

    // A list of a sample tree, halted part way through (the walk slowed so
    // the count has moved), then let run to its end.
    const QString tree = scratch.path() + "/Photos";
    for (int year = 2000; year < 2012; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const QString monthFolder =
                QString("%1/%2/%3").arg(tree).arg(year).arg(month, 2, 10, QChar('0'));
            QDir().mkpath(monthFolder);
            for (const char* name : {"a.jpg", "b.png", "notes.txt"}) {
                QFile file(monthFolder + "/" + name);
                file.open(QIODevice::WriteOnly);
            }
        }
    }
    sheet.SetActivePage(folvex::CMyPropertySheet::pageMake);
    folvex::CPageMake& page = *sheet.GetPageMake();
    folvex::test::GatedDiskSource gate(100, 4);
    page.SetFolderSource(&gate);
    page.findChild<QLineEdit*>("folder")->setText(tree);
    page.findChild<QPushButton*>("makeList")->click();
    while (!gate.Reached()) Settle();
    save(sheet, "job-running");
    gate.Open();
    while (page.IsJobRunning()) Settle();
    save(sheet, "job-done");
    page.SetFolderSource(nullptr);
    sheet.done(QDialog::Accepted);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc == 3 && QString(argv[1]) == "--screen") return GrabScreen(argv[2]);
    QStringList args = QApplication::arguments().mid(1);
    if (args.removeAll("--dark") > 0) UseDarkPalette();
    if (args.size() == 1 || args.size() == 2) return GrabPages(args[0], args.value(1));
    std::fprintf(stderr, "usage: folvex-screenshots DIR [SUFFIX] [--dark] | --screen FILE\n");
    return 2;
}
