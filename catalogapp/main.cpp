// FolvexCatalog: the catalog window on its own.
//
//   FolvexCatalog [--db DB]   DB as folvex-catalog's: an SQLite file (the
//                             default catalog when not given) or a
//                             PostgreSQL address

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPixmap>

#include "catalogapp/CatalogWindow.h"
#include "platform/ProgramFiles.h"
#include "platform/gui/DialogSeam.h"
#include "platform/gui/Icons.h"
#include "platform/gui/QuitSignals.h"
#include "res/Resource.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("FolvexCatalog"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Find a file on any catalogued drive."));
    parser.addHelpOption();
    const QCommandLineOption db(
        QStringLiteral("db"),
        QStringLiteral("The catalog: an SQLite file or a PostgreSQL address."),
        QStringLiteral("DB"));
    parser.addOption(db);
    parser.process(application);

    const QIcon fallback(QPixmap::fromImage(folvex::LoadPicture(folvex::IDI_APP)));
    if (folvex::RunsInstalled()) {
        QGuiApplication::setDesktopFileName(QString::fromLatin1(folvex::kCatalogDesktopId));
        // The catalog's launcher shows Folvex's icon.
        QApplication::setWindowIcon(
            QIcon::fromTheme(QString::fromLatin1(folvex::kDesktopId), fallback));
    } else {
        QApplication::setWindowIcon(fallback);
    }
    folvex::CatalogWindow window(parser.value(db).toStdString());
    folvex::QuitSignals quitSignals([&window] {
        folvex::EndModalDialogs(&window);
        window.close();
    });
    window.show();
    return application.exec();
}
