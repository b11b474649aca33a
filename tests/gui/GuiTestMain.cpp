// The main of every GUI test program: the tests run headless on Qt's
// offscreen platform, inside one QApplication.

#include <gtest/gtest.h>

#include <QApplication>

// The system libraries under Qt (fonts, the main loop, the session bus) keep
// caches for the whole process; they are not this program's leaks. Qt's own
// libraries are not excused: a leak of ours made in a Qt callback has them
// on its stack.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libglib\n"
           "leak:libdbus\n";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
