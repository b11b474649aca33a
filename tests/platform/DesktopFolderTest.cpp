#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/DesktopFolder.h"
#include "support/FakeHome.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

TEST(UserDirs, NamesTheDesktopFolder) {
    struct Case {
        std::string text;
        std::optional<std::string> desktop;
    };
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u/Desktop"},
        {"# written by the user-dirs tool\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
         "  XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"  \r\n",
         "/home/u/Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"${HOME}/Bureau\"\n", "/home/u/Bureau"},
        {"XDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk"},
        {"XDG_DESKTOP_DIR='/data/single'\n", "/data/single"},
        {"XDG_DESKTOP_DIR=/data/bare\n", "/data/bare"},
        // "$HOME" alone means the desktop is the home folder.
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\" \\$1\"\n", "/home/u/My \"Desk\" $1"},
        {"XDG_DESKTOP_DIR=\"$HOME/First\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n", "/home/u/Second"},
        {"XDG_DESKTOP_DIR=\"$HOMEDIR/x\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"Desktop\"\n", std::nullopt},
        {"# XDG_DESKTOP_DIR=\"$HOME/Commented\"\n", std::nullopt},
        {"XDG_DESKTOP_DIRS=\"$HOME/Other\"\n", std::nullopt},
        {"XDG_DESKTOP_DIR=\"$HOME/unterminated\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopFromUserDirs(c.text, "/home/u"), c.desktop) << c.text;
    }
}

// Points HOME and XDG_CONFIG_HOME into a temporary folder for one test.
class DesktopFolderEnvironment : public testing::Test {
  protected:
    void WriteUserDirs(const std::string& text) {
        test::WriteFile(m_dir / "config/user-dirs.dirs", text);
    }

    test::TempDir m_dir;
    test::FakeHome m_home{m_dir.path()};
};

TEST_F(DesktopFolderEnvironment, NamedExistingDesktop) {
    test::MakeFolder(m_dir / "home/Arbeitsfläche");
    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Arbeitsfläche/\"\n");
    std::string desktop;
    EXPECT_TRUE(LoadDesktopFolder(desktop));
    EXPECT_EQ(desktop, m_dir / "home/Arbeitsfläche");
}

TEST_F(DesktopFolderEnvironment, FallsBackToTheHomeFolder) {
    std::string desktop;
    // No user-dirs file.
    EXPECT_FALSE(LoadDesktopFolder(desktop));
    EXPECT_EQ(desktop, m_dir / "home");

    // A desktop that is named but does not exist.
    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Missing\"\n");
    desktop.clear();
    EXPECT_FALSE(LoadDesktopFolder(desktop));
    EXPECT_EQ(desktop, m_dir / "home");

    // A file without the entry, and a home given with trailing slashes.
    WriteUserDirs("XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    ::setenv("HOME", (m_dir / "home//").c_str(), 1);
    EXPECT_FALSE(LoadDesktopFolder(desktop));
    EXPECT_EQ(desktop, m_dir / "home");
}

// The XDG default stands when user-dirs.dirs names no desktop: a list from
// a read-only drive went to the home folder although ~/Desktop existed.
TEST_F(DesktopFolderEnvironment, WithoutANamedDesktopTheDesktopFolderInHome) {
    struct Case {
        const char* name;
        std::optional<std::string> userDirs;
        bool desktopExists;
        const char* expected;
        bool found;
    };
    const Case cases[] = {
        {"no user-dirs file", std::nullopt, true, "home/Desktop", true},
        {"a file without the entry", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", true, "home/Desktop", true},
        {"a desktop that is not an absolute path", "XDG_DESKTOP_DIR=\"Desk\"\n", true,
         "home/Desktop", true},
        {"no user-dirs file and no Desktop", std::nullopt, false, "home", false},
        // A named desktop that is missing falls to the home folder, not to
        // ~/Desktop: the user moved the desktop away from there.
        {"a named desktop that is missing", "XDG_DESKTOP_DIR=\"$HOME/Gone\"\n", true, "home",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::FakeHome home(dir.path());
        if (c.desktopExists) test::MakeFolder(dir / "home/Desktop");
        if (c.userDirs) test::WriteFile(dir / "config/user-dirs.dirs", *c.userDirs);
        std::string desktop;
        EXPECT_EQ(LoadDesktopFolder(desktop), c.found);
        EXPECT_EQ(desktop, dir / c.expected);
    }
}

TEST_F(DesktopFolderEnvironment, ConfigFolderDefaultsToDotConfig) {
    ::unsetenv("XDG_CONFIG_HOME");
    test::MakeFolder(m_dir / "home/.config");
    test::MakeFolder(m_dir / "home/Desk");
    test::WriteFile(m_dir / "home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    std::string desktop;
    EXPECT_TRUE(LoadDesktopFolder(desktop));
    EXPECT_EQ(desktop, m_dir / "home/Desk");
}

}  // namespace
}  // namespace folvex
