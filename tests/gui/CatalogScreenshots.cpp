// Screenshots of the catalog window, for looking at the layout:
//
//   folvex-catalog-screenshots DIR [--dark]
//       makes the catalog of two sample drives with Chinese names in a
//       scratch folder, takes the camera card away, searches 全家福 and
//       writes DIR/catalog-window.png, then the backup drive's map as
//       DIR/catalog-map.png (-dark before .png with --dark, under a dark
//       palette as a dark desktop theme gives one)
//
// Runs on Qt's offscreen platform or on an X server (xvfb-run); the names
// need a CJK font (fonts-wqy-microhei).

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPalette>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "catalogapp/CatalogWindow.h"
#include "gui/DarkPalette.h"
#include "platform/gui/Icons.h"
#include "res/Resource.h"
#include "support/CatalogFixture.h"
#include "support/TempDir.h"

namespace {

using folvex::test::UseDarkPalette;

template <typename Done>
void WaitFor(Done done) {
    for (int i = 0; i < 6000 && !done(); ++i) QTest::qWait(5);
    QTest::qWait(100);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: folvex-catalog-screenshots DIR [--dark]\n");
        return 2;
    }
    const bool dark = argc > 2 && std::strcmp(argv[2], "--dark") == 0;
    if (dark) UseDarkPalette();
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(folvex::LoadPicture(folvex::IDI_APP))));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    folvex::test::TempDir scratch;
    const std::string media = scratch / "media";
    folvex::test::MakeFolder(media);
    // More on the backup drive, for a map with something to show.
    const std::string backup = media + "/backup";
    const char* folders[] = {"照片/2023-春节", "照片/2024-06", "视频/婚礼", "视频/旅行",
                             "文档/工作",      "音乐/专辑",    "软件",      "备份/压缩包"};
    const char* kinds[] = {".jpg", ".jpg", ".mp4", ".mkv", ".docx", ".flac", ".exe", ".zip"};
    for (int f = 0; f < 8; ++f) {
        for (int i = 0; i < 3 + f % 4; ++i) {
            const std::size_t size = static_cast<std::size_t>((f + 2) * (i + 1)) * 97 * 1024;
            folvex::test::MakeDatedFile(
                backup + "/" + folders[f] + "/文件" + std::to_string(i) + kinds[f], size,
                folvex::test::kCatalogBase);
        }
    }
    folvex::test::CatalogFixture fixture;
    if (!folvex::test::MakeCatalogFixture(media, scratch / "catalog.db", fixture)) return 1;
    std::filesystem::rename(folvex::test::FsPath(fixture.card),
                            folvex::test::FsPath(media + "/card-away"));

    folvex::CatalogWindow window(scratch / "catalog.db");
    window.resize(1000, 560);
    window.show();
    WaitFor([&] { return !window.Model().ReadingDrives(); });
    auto* search = window.findChild<QLineEdit*>("search");
    search->setText(QString::fromUtf8("全家福"));
    QTest::qWait(folvex::CatalogWindow::kDebounceMilliseconds + 50);
    WaitFor([&] { return !window.Model().Searching(); });
    window.Model().SortBy(folvex::CatalogColumn::drive, true);
    auto* hits = window.findChild<QTreeView*>("hits");
    hits->setCurrentIndex(hits->model()->index(1, 0));
    hits->setFocus();
    QTest::qWait(100);
    const QString path = folder + (dark ? "/catalog-window-dark.png" : "/catalog-window.png");
    if (!window.grab().save(path)) return 1;
    std::printf("%s\n", path.toLocal8Bit().constData());

    // The map of the backup drive, gone down into its pictures' folder's
    // parent: the drive itself.
    auto* drives = window.findChild<QTreeWidget*>("drives");
    drives->setCurrentItem(drives->topLevelItem(0));
    window.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
    WaitFor([&] { return !window.Model().ReadingMap(); });
    const QString map = folder + (dark ? "/catalog-map-dark.png" : "/catalog-map.png");
    if (!window.grab().save(map)) return 1;
    std::printf("%s\n", map.toLocal8Bit().constData());
    return 0;
}
