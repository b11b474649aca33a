// The system's quit signals: SIGTERM, SIGHUP and SIGINT reach the event loop
// as one call each, and a running Folvex ends its run as the close box does,
// its settings saved.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/QuitSignals.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

struct SignalCase {
    const char* name;
    int signal;
};

class QuitSignalTest : public ::testing::TestWithParam<SignalCase> {};

void (*HandlerOf(int signal))(int) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// The handler only wakes the event loop; the call comes from there, once
// per signal, and the signal's earlier action is back afterwards.
TEST_P(QuitSignalTest, EachSignalCallsOnceOnTheEventLoopAndTheOldActionReturns) {
    const int signal = GetParam().signal;
    void (*before)(int) = HandlerOf(signal);
    int calls = 0;
    {
        QuitSignals quitSignals([&] { ++calls; });
        ASSERT_TRUE(quitSignals.IsActive());
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_EQ(calls, 0) << "called from the handler itself";
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
        ASSERT_EQ(::raise(signal), 0);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 5000);
    }
    EXPECT_EQ(HandlerOf(signal), before);
}

// A Folvex started beside its own settings file (a portable copy), left
// idle, then sent the signal: it ends normally and has written its
// settings. The file it starts from carries bytes after the record, which a
// save does not write back, so an untouched file shows.
std::string SettingsWithOneRule() {
    CSheetData data;
    data.GetMakeData().m_strFolder = "/srv/photos";
    auto rule = std::make_unique<CRule>("Web");
    rule->AddExtension("htm");
    data.GetRuleList()->AddTail(std::move(rule));
    return WriteSettings(data);
}

// True once `pid` catches `signal`: the window has taken over the quit
// signals and will answer them.
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1U;
    }
    return false;
}

// Waits up to `seconds` for the child; its wait status, or -1.
int WaitFor(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Starts a program headless; its pid, or -1.
pid_t Start(std::vector<std::string> argv) {
    // The leak check of a whole window run belongs to the in-process tests,
    // whose system-library caches are excused.
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0"};
    for (char** var = environ; *var != nullptr; ++var) {
        const std::string text = *var;
        if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("ASAN_OPTIONS=", 0) != 0)
            env.push_back(text);
    }
    std::vector<char*> envp;
    for (auto& text : env) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Guards against a logout or kill that ends the window without saving the
// run's settings.
TEST_P(QuitSignalTest, IdleWindowEndsNormallyAndSavesItsSettings) {
    test::TempDir dir;
    std::string exe = dir / "Folvex";
    std::filesystem::copy_file(FOLVEX_EXE, exe);
    const std::string cfg = dir / "Folvex.cfg";
    const std::string record = SettingsWithOneRule();
    test::WriteFile(cfg, record + "bytes after the record");

    const pid_t pid = Start({exe});
    ASSERT_GT(pid, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Catches(pid, GetParam().signal) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Catches(pid, GetParam().signal)) << "the window did not start";
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);

    const int status = WaitFor(pid, 60);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Written anew: the bytes after the record are gone, the rule is kept.
    const std::string written = test::ReadFile(cfg);
    EXPECT_EQ(written.find("bytes after the record"), std::string::npos);
    CSheetData saved;
    ASSERT_TRUE(ReadSettings(written, saved)) << test::Hex(written);
    EXPECT_EQ(saved.GetMakeData().m_strFolder, "/srv/photos");
    ASSERT_EQ(saved.GetRuleList()->GetCount(), 1);
    EXPECT_EQ(saved.GetRuleList()->GetAt(0)->GetName(), "Web");
}

// A window that shows a message box (here: its settings file is locked by
// another program, so the run is read-only) ends at the signal: the box
// closes as OK would, then the window as its close box does. (It used to
// run on until OK was pressed.)
TEST_P(QuitSignalTest, WindowWithAMessageBoxOpenEndsAtTheSignal) {
    test::TempDir dir;
    std::string exe = dir / "Folvex";
    std::filesystem::copy_file(FOLVEX_EXE, exe);
    const std::string cfg = dir / "Folvex.cfg";
    const std::string record = SettingsWithOneRule();
    test::WriteFile(cfg, record);
    test::FlockHolder other(cfg);
    ASSERT_TRUE(other.Held());

    const pid_t pid = Start({exe});
    ASSERT_GT(pid, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Catches(pid, GetParam().signal) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Catches(pid, GetParam().signal)) << "the window did not start";
    // The box opens right after the signals are taken over; a signal that
    // comes before it must end the run all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);

    const int status = WaitFor(pid, 60);
    ASSERT_NE(status, -1) << "still running behind its message box";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFile(cfg), record) << "a read-only run saved";
}

// Guards against a quit signal that kills a busy window mid-list or is held
// off until the list is done: the walk stops at its next folder, the list
// file keeps what was written (the beginning of the whole list), the
// settings are saved and the process ends at once.
TEST(BusyQuitSignalTest, SigtermWhileMakingAListEndsSoonWithAPrefixOfTheList) {
    test::TempDir dir;
    const std::string tree = dir / "tree";
    test::MakeFolder(tree);
    for (int i = 0; i < 60; ++i) {
        const std::string top = tree + "/d" + std::to_string(100 + i);
        test::MakeFolder(top);
        for (int j = 0; j < 60; ++j) {
            const std::string below = top + "/s" + std::to_string(100 + j);
            test::MakeFolder(below);
            test::WriteFile(below + "/file.txt", "");
        }
    }
    const std::string whole = dir / "whole.txt";
    const std::string list = dir / "list.txt";
    CSheetData data;
    data.GetMakeData().m_strFolder = tree;
    data.GetMakeData().m_strListPath = list;
    data.GetMakeData().m_bUseDefault = false;
    data.GetMakeData().m_nRule = 0;
    const std::string cfg = dir / "Folvex.cfg";
    test::WriteFile(cfg, WriteSettings(data));

    const pid_t pid = Start({FOLVEX_BUSY_EXE, cfg});
    ASSERT_GT(pid, 0);
    // The list file grows once the walk is under way.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::error_code error;
    while (std::filesystem::file_size(list, error) == 0 || error) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "no list was begun";
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended before the signal";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int status = WaitFor(pid, 60);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sent);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a message was shown";
    // A generous bound for a loaded machine; the walk stops at its next folder.
    EXPECT_LT(took.count(), 3000);

    const auto cli = test::RunProcess({FOLVEX_LIST_EXE, "--quiet", tree, "-o", whole});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    const std::string full = test::AfterFirstLine(test::ReadFile(whole));
    const std::string part = test::AfterFirstLine(test::ReadFile(list));
    EXPECT_LT(part.size(), full.size()) << "the walk did not stop";
    EXPECT_GT(part.size(), 0u);
    EXPECT_TRUE(full.starts_with(part)) << "kept " << part.size() << " of " << full.size();

    CSheetData saved;
    EXPECT_TRUE(ReadSettings(test::ReadFile(cfg), saved));
    EXPECT_EQ(saved.GetMakeData().m_strListPath, list);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP},
                                           SignalCase{"SIGINT", SIGINT}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace folvex
