// The desktop's side of the dialog seam, with an opener of the test's own
// in front of the real one: a file type without a program is a refusal
// that comes once the opener has run, and the file reaches the opener as
// the path it is, Chinese names and blanks included.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/MakePageFixture.h"
#include "platform/gui/DialogSeam.h"
#include "support/TempDir.h"

namespace folvex::test {
namespace {

// A folder of programs before the real ones on PATH: an opener that writes
// its argument to a log and ends with FAKE_OPENER_STATUS, and a session-bus
// call that always fails, so a file manager's request falls back to the
// opener.
class FakeDesktop {
  public:
    FakeDesktop()
        : m_bin(m_dir / "bin"),
          m_log(m_dir / "opened.log"),
          m_path("PATH",
                 m_bin + ":" + (std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")) {
        MakeFolder(m_bin);
        Script("xdg-open",
               "printf '%s\\n' \"$1\" >> '" + m_log + "'\nexit ${FAKE_OPENER_STATUS:-0}\n");
        Script("dbus-send", "exit 1\n");
    }

    // The opener's arguments so far, one a line.
    std::string Opened() const {
        return std::filesystem::exists(FsPath(m_log)) ? ReadFile(m_log) : std::string();
    }
    const std::string& Folder() const { return m_dir.path(); }

  private:
    void Script(const std::string& name, const std::string& body) {
        const std::string path = m_bin + "/" + name;
        WriteFile(path, "#!/bin/sh\n" + body);
        std::filesystem::permissions(FsPath(path), std::filesystem::perms::owner_all);
    }

    TempDir m_dir;
    std::string m_bin;
    std::string m_log;
    ScopedEnv m_path;
};

// Guards against "Open list", "Show in folder" and the manual doing nothing
// when the desktop's opener finds no program for the file.
TEST(DesktopSeamTest, AnOpenerThatFindsNoProgramIsARefusal) {
    FakeDesktop desktop;
    // 列表 2002.txt, in a folder with a blank in its name.
    const std::string folder = desktop.Folder() + "/my lists";
    const std::string list = folder + "/\xE5\x88\x97\xE8\xA1\xA8 2002.txt";
    MakeFolder(folder);
    WriteFile(list, "list");
    struct Row {
        const char* name;
        const char* status;
        bool showInFolder;
        std::string opened;  // what the opener was given
        bool refused;
    };
    const Row rows[] = {
        {"opened", "0", false, list, false},
        {"no program for the type", "3", false, list, true},
        {"the program failed", "4", false, list, true},
        {"folder shown", "0", true, folder, false},
        {"folder refused", "3", true, folder, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedEnv status("FAKE_OPENER_STATUS", row.status);
        const std::string before = desktop.Opened();
        int refusals = 0;
        const auto refused = [&refusals] { ++refusals; };
        const bool asked = row.showInFolder ? Seam().ShowInFileManagerWatched(list, refused)
                                            : Seam().ShellOpenWatched(list, refused);
        EXPECT_TRUE(asked) << "the opener could be started";
        QElapsedTimer clock;
        clock.start();
        while (desktop.Opened().size() == before.size() && clock.elapsed() < 20000) QTest::qWait(5);
        ASSERT_EQ(desktop.Opened(), before + row.opened + "\n");
        // Its end reaches the window through the event loop.
        if (row.refused) {
            EXPECT_TRUE(QTest::qWaitFor([&refusals] { return refusals > 0; }, 20000));
        } else {
            QTest::qWait(300);
        }
        EXPECT_EQ(refusals, row.refused ? 1 : 0);
    }
}

// Without the opener the desktop is asked its own way; here nothing can
// open the file, which is said at once.
TEST(DesktopSeamTest, WithoutAnOpenerTheRefusalComesAtOnce) {
    TempDir dir;
    const ScopedEnv path("PATH", dir / "nothing");
    int refusals = 0;
    EXPECT_FALSE(Seam().ShellOpenWatched(dir / "list.txt", [&refusals] { ++refusals; }));
    QTest::qWait(50);
    EXPECT_EQ(refusals, 0) << "told by the answer, not twice";
}

}  // namespace
}  // namespace folvex::test
