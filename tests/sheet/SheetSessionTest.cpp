// The sheet session without a toolkit, as both windows drive it: a list job
// from the Make page to its file with the busy state and the status line on
// the way, a Stop, a save that fails, the desktop refusing to open the list
// or the manual, and the status line of a stopped job at two widths.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/GatedDiskSource.h"
#include "platform/HostPath.h"
#include "platform/ProgramFiles.h"
#include "rules/SaveFailure.h"
#include "sheet/SheetSession.h"
#include "sheet/StatusLineFit.h"
#include "support/FakeDriveSource.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using Strings = std::vector<std::string>;

// The window's side, recorded: each call as a line, in order. Wake comes
// from the job's thread and only wakes the test's loop.
class RecordingView : public SheetView {
  public:
    void Wake() override {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_wakes;
        }
        m_woken.notify_all();
    }
    // Waits for a wake (at most a few seconds); true when one came.
    bool WaitForWake() {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool woken =
            m_woken.wait_for(lock, std::chrono::seconds(20), [this] { return m_wakes > 0; });
        m_wakes = 0;
        return woken;
    }

    void ShowBusy(bool bBusy) override { calls.push_back(bBusy ? "busy" : "idle"); }
    void ShowStatus(const StatusLineState& state) override {
        calls.push_back("status " + state.text);
        status = state;
    }
    void ShowMakePage(const MakeReply& reply) override {
        calls.push_back("page");
        pageReplies.push_back(reply);
    }
    void ShowMessage(const std::string& text) override {
        calls.push_back("message");
        messages.push_back(text);
    }
    bool OpenFile(const std::string& path, std::function<void()> refused) override {
        asked.push_back("open " + path);
        refusedLater = std::move(refused);
        return desktopAnswers;
    }
    bool ShowInFolder(const std::string& path, std::function<void()> refused) override {
        asked.push_back("show " + path);
        refusedLater = std::move(refused);
        return desktopAnswers;
    }

    Strings calls;
    StatusLineState status;
    std::vector<MakeReply> pageReplies;
    Strings messages;
    Strings asked;
    bool desktopAnswers = true;
    std::function<void()> refusedLater;

  private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakes = 0;
};

// One unit per byte: the texts measured here are ASCII.
int ByteWidth(std::string_view text) { return static_cast<int>(text.size()); }

class SheetSessionTest : public testing::Test {
  protected:
    // A folder "tree" with two folders and a file; the drive of the test's
    // folder writable.
    SheetSessionTest() {
        const bool posix = kHostPathRules == PathRules::posix;
        m_model.SetDriveSource(
            std::make_shared<test::FakeDriveSource>(
                std::vector<test::FakeDrive>{{posix ? "/" : m_dir.path().substr(0, 3), driveFixed}},
                kHostPathRules),
            kHostPathRules);
        test::MakeFolder(m_tree);
        test::MakeFolder(m_dir / "tree/a");
        test::MakeFolder(m_dir / "tree/b");
        test::WriteFile(m_dir / "tree/b/x.txt", "x");
        m_session.AttachMakePage(m_model);
    }
    ~SheetSessionTest() override { m_session.DetachMakePage(); }

    // The Make page filled in as a user would: folder, own list path, rule.
    void FillMakePage() {
        m_model.Enter();
        m_model.SetUseDefault(false);
        m_model.SetFolder(m_tree);
        m_model.SetListPath(m_list);
        m_model.ChooseRule(0);
    }
    // The GUI thread's loop: each wake hands the reports over, until the
    // job has ended.
    void PumpUntilIdle() {
        while (m_session.IsBusy()) {
            ASSERT_TRUE(m_view.WaitForWake()) << "the job reports nothing";
            m_session.TakeJobReports();
        }
    }

    test::TempDir m_dir;
    std::string m_tree = m_dir / "tree";
    std::string m_list = m_dir / "list.txt";
    std::string m_settings = m_dir / "Folvex.cfg";
    RecordingView m_view;
    SheetSession m_session{m_settings, m_view};
    test::ScriptedPrompter m_prompter;
    MakePageModel m_model{m_session.Data(), m_prompter};
};

TEST_F(SheetSessionTest, AJobRunsToItsFileWhileTheSheetIsBusy) {
    FillMakePage();
    const MakeReply started = m_session.MakeList();
    EXPECT_TRUE(started.bGoOn);
    EXPECT_TRUE(m_session.IsBusy());
    EXPECT_FALSE(m_model.State().bMakeListEnabled) << "one job at a time";
    ASSERT_EQ(m_view.calls,
              (Strings{"busy", "status Writing the list: 0 folders, 0 files so far"}));
    EXPECT_TRUE(m_view.status.bStopShown);
    EXPECT_FALSE(m_session.MakeList().bGoOn) << "no second job while one runs";

    PumpUntilIdle();
    const std::string written =
        "status List written: " + m_list + " (2 folders, 1 file) in GB18030 with CR LF";
    ASSERT_GE(m_view.calls.size(), 5u);
    const Strings last(m_view.calls.end() - 3, m_view.calls.end());
    EXPECT_EQ(last, (Strings{written, "idle", "page"}));
    for (std::size_t i = 2; i + 3 < m_view.calls.size(); ++i)
        EXPECT_TRUE(m_view.calls[i].starts_with("status Writing the list: ")) << m_view.calls[i];
    EXPECT_TRUE(m_view.status.bListButtonsShown);
    EXPECT_FALSE(m_view.status.bStopShown);
    EXPECT_TRUE(m_model.State().bMakeListEnabled);
    EXPECT_TRUE(m_prompter.Messages().empty()) << "a written list gets no message box";
    EXPECT_TRUE(m_view.messages.empty());

    // The file: the header, then the tree in the window's format.
    const std::string bytes = test::ReadFile(m_list);
    const std::string tree = "tree\r\n\xA9\xC0<a>\r\n\xA9\xB8<b>\r\n  \t\xA9\xB8x.txt\r\n";
    ASSERT_GE(bytes.size(), tree.size());
    EXPECT_EQ(test::Hex(bytes.substr(bytes.size() - tree.size())), test::Hex(tree));
}

// Guards against a Stop that leaves the sheet busy, or a stopped list told
// as written or cut away on the status line.
TEST_F(SheetSessionTest, StopEndsTheWalkAndTheStatusLineKeepsVerbAndName) {
    test::MakeFolder(m_dir / "tree/c");
    test::MakeFolder(m_dir / "tree/d");
    test::GatedDiskSource gate(2);
    m_session.SetFolderSource(&gate);
    FillMakePage();
    ASSERT_TRUE(m_session.MakeList().bGoOn);
    while (!gate.Reached()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    m_session.Stop();
    EXPECT_TRUE(m_view.status.text.starts_with("Stopping: ")) << m_view.status.text;
    EXPECT_FALSE(m_view.status.bStopEnabled) << "Stop is pressed once";
    EXPECT_TRUE(m_session.IsBusy()) << "busy until the walk has stopped";
    gate.Open();
    PumpUntilIdle();

    const std::string stopped =
        "Stopped: " + m_list + " holds only what was written before the stop (3 folders, 1 file)";
    EXPECT_EQ(m_view.status.text, stopped);
    EXPECT_TRUE(m_view.status.bListButtonsShown);
    EXPECT_EQ(m_view.calls.back(), "page");
    EXPECT_EQ(m_view.calls[m_view.calls.size() - 2], "idle");
    EXPECT_TRUE(m_prompter.Messages().empty()) << "a stopped list says nothing more";
    const std::string bytes = test::ReadFile(m_list);
    // A prefix of the whole list: "d" is never reached.
    const std::string tree =
        "tree\r\n\xA9\xC0<a>\r\n\xA9\xC0<b>\r\n\xA9\xA6\t\xA9\xB8x.txt\r\n\xA9\xC0<c>\r\n";
    EXPECT_TRUE(bytes.ends_with(tree)) << test::Hex(bytes);

    // The same status line at two widths, one unit per byte: wide enough,
    // all on one line; narrow, two lines that keep the verb and the name and
    // lose the middle of the folder.
    const StatusLineState& state = m_session.Status();
    const StatusLineFit wide = FitStatusLine(state.text, state.listPath, 400, 2, ByteWidth);
    EXPECT_EQ(wide.lines, Strings{stopped});
    EXPECT_FALSE(wide.bCut);
    const int narrow = 30;
    const StatusLineFit cut = FitStatusLine(state.text, state.listPath, narrow, 2, ByteWidth);
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_TRUE(cut.lines[0].starts_with("Stopped: ")) << cut.lines[0];
    EXPECT_TRUE(cut.lines[0].ends_with(std::string(kEllipsis) + kPathSeparator + "list.txt") ||
                cut.lines[0].ends_with(kPathSeparator + std::string("list.txt")))
        << cut.lines[0];
    EXPECT_NE(cut.lines[0].find(kEllipsis), std::string::npos) << cut.lines[0];
    EXPECT_EQ(cut.lines[1], "holds only what was written" + std::string(kEllipsis));
    for (const std::string& line : cut.lines) EXPECT_LE(ByteWidth(line), narrow) << line;
    EXPECT_EQ(cut.toolTip, stopped);
}

// Guards against a window that ends during a job leaving the walk running:
// the end stops it at its next folder, waits for it, and saves.
TEST_F(SheetSessionTest, EndingDuringAJobStopsItThenSaves) {
    test::MakeFolder(m_dir / "tree/c");
    test::MakeFolder(m_dir / "tree/d");
    test::GatedDiskSource gate(2);
    m_session.SetFolderSource(&gate);
    FillMakePage();
    ASSERT_TRUE(m_session.MakeList().bGoOn);
    while (!gate.Reached()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The walk is held at the gate until after the end has asked it to stop.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Open();
    });
    EXPECT_TRUE(m_session.End());
    opener.join();
    EXPECT_FALSE(m_session.IsBusy());
    EXPECT_TRUE(m_view.status.text.starts_with("Stopped: " + m_list)) << m_view.status.text;
    // "d" is never reached.
    EXPECT_TRUE(test::ReadFile(m_list).ends_with("\xA9\xC0<c>\r\n"))
        << test::Hex(test::ReadFile(m_list));
    EXPECT_TRUE(std::filesystem::exists(test::FsPath(m_settings)));
    EXPECT_TRUE(m_view.messages.empty());
}

// Guards against a save that fails in silence, and against the two windows
// telling it in two ways: one message, with the file layer's cause.
TEST(SheetSessionSaveTest, AFailedSaveIsToldOnceWithItsCause) {
    test::TempDir dir;
    const std::string missingFolder = "the folder " + dir / "gone" + ": No such file or directory";
    const struct {
        const char* name;
        std::string settings;
        Strings messages;
    } rows[] = {
        {"saved", dir / "Folvex.cfg", {}},
        {"folder missing",
         dir / "gone" + kPathSeparator + "Folvex.cfg",
         {"The settings could not be saved to " + dir / "gone" + kPathSeparator + "Folvex.cfg" +
          "\n(" + missingFolder + ").\nThe rules and settings changed in this run are lost."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingView view;
        SheetSession session(row.settings, view);
        EXPECT_FALSE(session.HasEnded());
        EXPECT_TRUE(session.End());
        EXPECT_EQ(view.messages, row.messages);
        EXPECT_FALSE(session.End()) << "the run ends once";
        EXPECT_EQ(view.messages, row.messages) << "told once";
        EXPECT_EQ(std::filesystem::exists(test::FsPath(row.settings)), row.messages.empty());
    }
}

// Guards against "Open list", "Show in folder" and F1 doing nothing when
// the desktop cannot open the file: refused at once or later, the user is
// told which file it was.
TEST_F(SheetSessionTest, TheDesktopRefusingToOpenIsTold) {
    m_session.OpenList();
    m_session.ShowListInFolder();
    EXPECT_TRUE(m_view.asked.empty()) << "no list yet: nothing to open";

    FillMakePage();
    ASSERT_TRUE(m_session.MakeList().bGoOn);
    PumpUntilIdle();
    const std::string manual = ManualPath();
    const struct {
        const char* name;
        std::function<void()> press;
        std::string asked;
        bool answers;
        bool refusesLater;
        Strings messages;
    } rows[] = {
        {"open, opened", [this] { m_session.OpenList(); }, "open " + m_list, true, false, {}},
        {"open, nothing to ask",
         [this] { m_session.OpenList(); },
         "open " + m_list,
         false,
         false,
         {"No program could open the list file. It is the file\n" + m_list}},
        {"open, refused later",
         [this] { m_session.OpenList(); },
         "open " + m_list,
         true,
         true,
         {"No program could open the list file. It is the file\n" + m_list}},
        {"show, refused",
         [this] { m_session.ShowListInFolder(); },
         "show " + m_list,
         false,
         false,
         {"No file manager could show the list file. It is the file\n" + m_list}},
        {"show, refused later",
         [this] { m_session.ShowListInFolder(); },
         "show " + m_list,
         true,
         true,
         {"No file manager could show the list file. It is the file\n" + m_list}},
        {"manual, refused",
         [this] { m_session.OpenManual(); },
         "open " + manual,
         false,
         false,
         {ManualNotOpenedMessage(manual)}},
        {"manual, refused later",
         [this] { m_session.OpenManual(); },
         "open " + manual,
         true,
         true,
         {ManualNotOpenedMessage(manual)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_view.asked.clear();
        m_view.messages.clear();
        m_view.refusedLater = nullptr;
        m_view.desktopAnswers = row.answers;
        row.press();
        EXPECT_EQ(m_view.asked, Strings{row.asked});
        if (row.refusesLater) {
            EXPECT_TRUE(m_view.messages.empty()) << "not before the desktop says so";
            ASSERT_TRUE(m_view.refusedLater);
            m_view.refusedLater();
        }
        EXPECT_EQ(m_view.messages, row.messages);
    }

    // A list that has gone since is named as not found.
    std::filesystem::remove(test::FsPath(m_list));
    m_view.messages.clear();
    m_view.desktopAnswers = false;
    m_session.OpenList();
    EXPECT_EQ(m_view.messages,
              Strings{"The list file was not found. It was written here:\n" + m_list});
}

}  // namespace
}  // namespace folvex
