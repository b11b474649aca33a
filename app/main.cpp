/*
 * Creates the QApplication before CMainApp, whose InitInstance runs the whole session.
 */
#include <QApplication>

#include "app/MainApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    folvex::CMainApp app;
    app.InitInstance();
    return 0;
}
