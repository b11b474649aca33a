// Screenshots of the catalog window, for looking at the layout:
//
//   folvex-catalog-screenshots DIR [--dark]
//       makes the catalog of two sample drives with Chinese names in a
//       scratch folder, takes the camera card away, searches 全家福 and
//       writes DIR/catalog-window.png (catalog-window-dark.png with
//       --dark, under a dark palette as a dark desktop theme gives one)
//
// Runs on Qt's offscreen platform or on an X server (xvfb-run); the names
// need a CJK font (fonts-wqy-microhei).

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPalette>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "catalogapp/CatalogWindow.h"
#include "platform/gui/Icons.h"
#include "res/Resource.h"
#include "support/CatalogFixture.h"
#include "support/TempDir.h"

namespace {

void UseDarkPalette() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    QApplication::setPalette(dark);
}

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
    return 0;
}
