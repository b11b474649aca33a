#include <QApplication>

#include "app/MainApp.h"

namespace {
// The one application object, made before the GUI library starts.
folvex::CMainApp theApp;
}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    theApp.InitInstance();
    return 0;
}
