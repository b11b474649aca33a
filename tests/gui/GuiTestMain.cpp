// The main of every GUI test program: the tests run headless on Qt's
// offscreen platform, inside one QApplication.

#include <gtest/gtest.h>

#include <QApplication>

// The desktop libraries under the window (fonts, GL) keep caches for the
// whole process; they are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Core\n"
           "leak:libQt6Widgets\n"
           "leak:libglib\n"
           "leak:libEGL\n"
           "leak:libGLX\n"
           "leak:libdbus\n";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
