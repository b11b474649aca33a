// folvex-list --rule NAME with the user rules of the Folvex.cfg beside the
// executable: the program is copied into a folder of its own with a
// settings file next to it.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>
#include <filesystem>

#include "job/ListJob.h"
#include "platform/HostPath.h"
#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "rules/SheetData.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::MakeFolder;
using test::ReadFile;
using test::WriteFile;

class RuleOptionTest : public testing::Test {
  protected:
    void SetUp() override {
        MakeFolder(m_dir / "bin");
        std::filesystem::copy_file(FOLVEX_LIST_EXE,
                                   m_dir / "bin/folvex-list" + test::kProgramSuffix);
        MakeFolder(m_dir / "Demo/Sub");
        for (const char* file : {"a.htm", "b.txt", "c.css", "Sub/d.htm", "Sub/e.txt", "Sub/f.c"}) {
            WriteFile(m_dir / "Demo/" + file, "");
        }
    }

    std::string Cfg() const { return m_dir / "bin/Folvex.cfg"; }
    // The settings file as the program names it: in its module folder,
    // which Windows gives in lower case.
    std::string ShownCfg() const {
        std::string folder = m_dir / "bin";
        if (kPathSeparator == '\\') {
            for (char& c : folder)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return folder + kPathSeparator + "Folvex.cfg";
    }

    test::ProcessResult Run(const std::string& rule, const std::string& listFile) {
        return test::RunProcess({m_dir / "bin/folvex-list" + test::kProgramSuffix, "--quiet", "--rule",
                                 rule, m_dir / "Demo", "-o", listFile});
    }

    test::TempDir m_dir;
};

TEST_F(RuleOptionTest, UserRulesAndBuiltInNamesMatchWithoutCase) {
    WriteFile(Cfg(), test::WorkedExampleBytes());  // Web: htm css; Docs: txt
    struct Case {
        const char* option;
        int mode;
        const char* rule;
        std::vector<std::string> extensions;
    };
    const Case cases[] = {
        {"Web", 2, "Web", {"htm", "css"}}, {"wEB", 2, "Web", {"htm", "css"}},
        {"DOCS", 2, "Docs", {"txt"}},      {"all dirs and files", 0, "", {}},
        {"Dirs Only", 1, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const auto run = Run(c.option, m_dir / "cli.txt");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_TRUE(
            WriteTreeList(m_dir / "Demo", m_dir / "job.txt", c.mode, c.rule, c.extensions, 0, 0)
                .Succeeded());
        EXPECT_EQ(test::AfterFirstLine(ReadFile(m_dir / "cli.txt")),
                  test::AfterFirstLine(ReadFile(m_dir / "job.txt")));
    }
}

TEST_F(RuleOptionTest, UnknownRuleListsTheRulesThereAre) {
    auto run = Run("Images", m_dir / "l.txt");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "folvex-list: unknown rule: Images\nrules: \"All Dirs and Files\", \"Dirs Only\"\n"
              "(no settings file " +
                  ShownCfg() + ")\n");

    WriteFile(Cfg(), test::WorkedExampleBytes());
    run = Run("Images", m_dir / "l.txt");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "folvex-list: unknown rule: Images\n"
              "rules: \"All Dirs and Files\", \"Dirs Only\", \"Web\", \"Docs\"\n"
              "(user rules from " +
                  ShownCfg() + ")\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "l.txt"));
}

// --config reads the rules from another file than the one beside the
// program; that one is not looked at.
TEST_F(RuleOptionTest, ConfigOptionNamesTheSettingsFile) {
    WriteFile(m_dir / "other.cfg", test::WorkedExampleBytes());
    auto run = test::RunProcess({m_dir / "bin/folvex-list" + test::kProgramSuffix, "--quiet", "--config",
                                 m_dir / "other.cfg", "--rule", "web", m_dir / "Demo", "-o",
                                 m_dir / "cli.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(WriteTreeList(m_dir / "Demo", m_dir / "job.txt", 2, "Web", {"htm", "css"}, 0, 0)
                    .Succeeded());
    EXPECT_EQ(test::AfterFirstLine(ReadFile(m_dir / "cli.txt")),
              test::AfterFirstLine(ReadFile(m_dir / "job.txt")));

    run = test::RunProcess({m_dir / "bin/folvex-list" + test::kProgramSuffix, "--quiet",
                            "--config=" + (m_dir / "none.cfg"), "--rule", "web", m_dir / "Demo",
                            "-o", m_dir / "l.txt"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "folvex-list: unknown rule: web\nrules: \"All Dirs and Files\", \"Dirs Only\"\n"
              "(no settings file " +
                  (m_dir / "none.cfg") + ")\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "none.cfg"));
}

// A settings file that cannot be read is named with the reason, so the
// user can tell it from one without the rule.
TEST_F(RuleOptionTest, UnreadableSettingsFileIsNamedWithTheCause) {
    MakeFolder(m_dir / "folder.cfg");
    const auto run = test::RunProcess({m_dir / "bin/folvex-list" + test::kProgramSuffix, "--quiet",
                                       "--config", m_dir / "folder.cfg", "--rule", "web",
                                       m_dir / "Demo", "-o", m_dir / "l.txt"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "folvex-list: unknown rule: web\nrules: \"All Dirs and Files\", \"Dirs Only\"\n"
              "(" +
                  (m_dir / "folder.cfg") + " could not be read: it is not a regular file)\n");
}

// folvex-list reads the settings file as far as it is sound and never
// writes it: no save, no backup, not even of a damaged file.
TEST_F(RuleOptionTest, SettingsFileIsReadAndNeverWritten) {
    const std::string damaged = test::WorkedExampleBytes().substr(0, 80);  // ends in "Docs"
    WriteFile(Cfg(), damaged);
    const auto writtenBefore = std::filesystem::last_write_time(test::FsPath(Cfg()));
#ifndef _WIN32
    ::chmod(Cfg().c_str(), 0444);
    struct stat before {};
    ASSERT_EQ(::stat(Cfg().c_str(), &before), 0);
#endif

    auto run = Run("web", m_dir / "l.txt");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    run = Run("docs", m_dir / "l.txt");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("rules: \"All Dirs and Files\", \"Dirs Only\", \"Web\"\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("read up to a damaged part"), std::string::npos) << run.err;

    EXPECT_EQ(std::filesystem::last_write_time(test::FsPath(Cfg())), writtenBefore);
#ifndef _WIN32  // the same file, not one renamed over it
    struct stat after {};
    ASSERT_EQ(::stat(Cfg().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
#endif
    EXPECT_EQ(ReadFile(Cfg()), damaged);
    EXPECT_EQ(test::FolderNames(m_dir / "bin"),
              (std::vector<std::string>{"Folvex.cfg",
                                        "folvex-list" + std::string(test::kProgramSuffix)}));
}

#ifndef _WIN32
// Not on Windows: the user's settings folder of a POSIX home.
// An installed copy (a doc folder beside bin/) reads the starting settings
// beside it while the user has no settings file, and makes nothing for
// that: no configuration folder, no copy. (--rule used to create
// ~/.config/folvex/ and copy the starting settings there.)
TEST_F(RuleOptionTest, AnInstalledCopyReadsWithoutMakingFiles) {
    MakeFolder(m_dir / "share/doc/folvex");
    MakeFolder(m_dir / "home");
    WriteFile(Cfg(), test::WorkedExampleBytes());  // Web: htm css; Docs: txt
    const auto run = [&](const char* rule) {
        return test::RunProcess({"/usr/bin/env", "-u", "XDG_CONFIG_HOME",
                                 "HOME=" + (m_dir / "home"), m_dir / "bin/folvex-list", "--quiet",
                                 "--rule", rule, m_dir / "Demo", "-o", m_dir / "l.txt"});
    };
    auto done = run("web");
    ASSERT_EQ(done.exitCode, 0) << done.err;
    EXPECT_NE(ReadFile(m_dir / "l.txt").find("using the rule [Web]"), std::string::npos);
    EXPECT_EQ(test::FolderNames(m_dir / "home"), std::vector<std::string>{});
    EXPECT_EQ(test::FolderNames(m_dir / "bin"),
              (std::vector<std::string>{"Folvex.cfg", "folvex-list"}));

    // The user's own file, once the window has made one, is the one read.
    MakeFolder(m_dir / "home/.config/folvex");
    CSheetData defaults;  // no user rules
    WriteFile(m_dir / "home/.config/folvex/Folvex.cfg", WriteSettings(defaults));
    done = run("web");
    EXPECT_EQ(done.exitCode, 2);
    EXPECT_NE(done.err.find("(user rules from " + (m_dir / "home/.config/folvex/Folvex.cfg") + ")"),
              std::string::npos)
        << done.err;

    // Neither file: the message names the user's file, which is still not made.
    std::filesystem::remove_all(m_dir / "home/.config");
    std::filesystem::remove(Cfg());
    done = run("web");
    EXPECT_EQ(done.exitCode, 2);
    EXPECT_NE(
        done.err.find("(no settings file " + (m_dir / "home/.config/folvex/Folvex.cfg") + ")"),
        std::string::npos)
        << done.err;
    EXPECT_EQ(test::FolderNames(m_dir / "home"), std::vector<std::string>{});
}

#endif

#ifndef _WIN32
// Not on Windows: a pseudo-terminal and a fork.
// --list-rules shows a rule name with a bidirectional control escaped on a
// terminal, as every name shown there; the completion, which reads it
// through a pipe, gets the name as it is. (The name reached the terminal
// raw and reordered what it showed.)
TEST_F(RuleOptionTest, RuleNamesReachATerminalEscaped) {
    std::string bytes = test::WorkedExampleBytes();
    const std::size_t web = bytes.find("Web");
    ASSERT_NE(web, std::string::npos);
    bytes.replace(web, 3, "\xE2\x80\xAE");  // the same length: U+202E
    WriteFile(Cfg(), bytes);
    const std::string program = m_dir / "bin/folvex-list";
    const test::ProcessResult piped = test::RunProcess({program, "--list-rules"});
    EXPECT_EQ(piped.out, "All Dirs and Files\nDirs Only\n\xE2\x80\xAE\nDocs\n");
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execl(program.c_str(), program.c_str(), "--list-rules", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    std::erase(shown, '\r');
    EXPECT_EQ(shown, "All Dirs and Files\nDirs Only\n\\xE2\\x80\\xAE\nDocs\n");
}
#endif

}  // namespace
}  // namespace folvex
