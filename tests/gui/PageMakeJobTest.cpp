// The Make page making lists: the overwrite question, the busy state, a list
// file that cannot be opened and one that fails after the open, jobs in a
// row compared with what folvex-list writes for the same choices, the rule
// the job follows, a window that keeps answering while the walk runs on its
// thread, Stop, and the status line's outcome.

#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPaintEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gui/GatedDiskSource.h"
#include "gui/MakePageFixture.h"
#include "pages/PageSet.h"
#include "platform/FileFind.h"
#include "platform/ProgramFiles.h"
#include "platform/gui/QuitSignals.h"
#include "support/Process.h"
#include "support/TreeGen.h"

namespace folvex::test {
namespace {

class MakeListJobTest : public MakePageFixture {
  protected:
    // A folder "tree" with a file, so that any rule lists something.
    std::string SmallTree() {
        const std::string tree = m_dir / "tree";
        MakeFolder(tree);
        MakeFolder(tree + "/Docs");
        WriteFile(tree + "/Docs/a.txt", "a");
        return tree;
    }

    // Handles the window's events until the walk halts at the gate.
    void WaitAtGate(const GatedDiskSource& gate) {
        QElapsedTimer clock;
        clock.start();
        while (!gate.Reached() && clock.elapsed() < 60000) QTest::qWait(2);
        ASSERT_TRUE(gate.Reached()) << "the walk never reached the gate";
    }

    // A folder "tree" of 12 folders, each with a .h and a .txt file.
    std::string FolderTree() {
        const std::string tree = m_dir / "tree";
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                const std::string folder =
                    tree + "/d" + std::to_string(a) + "/e" + std::to_string(b);
                MakeFolder(folder);
                WriteFile(folder + "/x.h", "");
                WriteFile(folder + "/y.txt", "");
            }
        }
        return tree;
    }

    // The state every job leaves behind, whatever its outcome.
    void ExpectIdle() {
        EXPECT_TRUE(Enabled("makeList"));
        EXPECT_TRUE(ExitEnabled());
        EXPECT_TRUE(CloseEnabled());
        EXPECT_FALSE(QApplication::windowIcon().isNull());
        EXPECT_EQ(Sheet().windowIcon().cacheKey(), QApplication::windowIcon().cacheKey())
            << "the application's icon is back";
        EXPECT_FALSE(Page().GetAnimIcon().IsRunning());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer is gone";
    }
};

TEST_F(MakeListJobTest, OverwriteQuestionNoChangesNothingYesReplaces) {
    const std::string tree = SmallTree();
    const std::string list = m_dir / "list.txt";
    WriteFile(list, "old contents");
    Show();
    ChooseRule(1);
    Type("folder", tree);
    SetUseDefault(false);
    Retype("listPath", list);
    m_seam.Clear();

    m_seam.AnswerMessageBox(QMessageBox::No);
    MakeList();
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The file " + list + " already exists.\n\nOverwrite it?");
    EXPECT_EQ(messages[0].caption, ApplicationName());
    EXPECT_EQ(KindOf(messages[0]),
              BoxKind(QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning));
    EXPECT_EQ(ReadFile(list), "old contents");
    EXPECT_EQ(Page().GetAnimIcon().GetStartCount(), 0) << "the animation never started";
    ExpectIdle();

    m_seam.Clear();
    m_seam.AnswerMessageBox(QMessageBox::Yes);
    MakeList();
    messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << "a list made is not announced";
    EXPECT_EQ(AfterFirstLine(ReadFile(list)),
              "by Folvex1.0 beta3, using the rule [Dirs only].\r\n"
              "Directory depth: all levels.\r\n\r\ntree\r\n\xA9\xB8<Docs>\r\n");
    EXPECT_GT(Page().GetAnimIcon().GetStartCount(), 0);
    ExpectIdle();
}

// A list file that cannot be opened: the message of its cause, and the
// list-path field handed back to the user with "Use default " cleared.
TEST_F(MakeListJobTest, FailedOpenHandsTheListPathBack) {
    struct Row {
        const char* name;
        std::string folder;
        bool existsAsFolder;  // the derived path names a folder: asked, then refused
        const char* message;
    };
    const Row rows[] = {
        {"a folder of that name", m_dir / "tree", true, "Access denied.\n"},
        {"a name too long", m_dir / std::string(240, 'n'), false, "Invalid file path.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh window and no settings from the row before.
        m_sheet.reset();
        std::remove((m_dir / "Folvex.cfg").c_str());
        m_sheet = std::make_unique<CMyPropertySheet>(m_dir / "Folvex.cfg");
        MakeFolder(row.folder);
        const std::string derived = ListName(row.folder, "All Dirs and Files");
        if (row.existsAsFolder) MakeFolder(derived);
        Show();
        ChooseRule(0);
        Retype("folder", row.folder);
        ASSERT_EQ(Text("listPath"), derived);
        m_seam.Clear();
        if (row.existsAsFolder) m_seam.AnswerMessageBox(QMessageBox::Yes);

        MakeList();

        const auto messages = Messages();
        ASSERT_EQ(messages.size(), row.existsAsFolder ? 2u : 1u);
        EXPECT_EQ(messages.back().text, row.message);
        EXPECT_EQ(KindOf(messages.back()), BoxKind(QMessageBox::Ok, QMessageBox::Warning));
        EXPECT_EQ(StatusText() + "\n", "No list written: " + std::string(row.message));
        EXPECT_FALSE(StatusButton("openList")->isVisible());
        EXPECT_FALSE(UseDefaultChecked());
        EXPECT_FALSE(Page().Data().m_bUseDefault);
        QLineEdit* path = Edit("listPath");
        EXPECT_TRUE(path->isEnabled());
        EXPECT_FALSE(path->isReadOnly());
        EXPECT_TRUE(Enabled("browseList"));
        EXPECT_EQ(Focused(), path);
        EXPECT_EQ(path->text().toStdString(), derived);
        EXPECT_EQ(path->selectedText(), path->text());
        ExpectIdle();

        // The path is the user's now: the folder no longer rewrites it.
        Type("folder", "x");
        EXPECT_EQ(Text("listPath"), derived);
    }
}

TEST_F(MakeListJobTest, FailureAfterTheOpenShowsTheFileErrorWithTheStopIcon) {
    const std::string tree = SmallTree();
    Show();
    ChooseRule(0);
    Type("folder", tree);
    SetUseDefault(false);
    Retype("listPath", "/dev/full");
    m_seam.Clear();
    m_seam.AnswerMessageBox(QMessageBox::Yes);

    MakeList();

    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "The file /dev/full already exists.\n\nOverwrite it?");
    EXPECT_EQ(messages[1].text, "Disk full while accessing /dev/full.");
    EXPECT_EQ(messages[1].caption, ApplicationName());
    EXPECT_EQ(KindOf(messages[1]), BoxKind(QMessageBox::Ok, QMessageBox::Critical));
    EXPECT_EQ(StatusText(), "The list is incomplete: Disk full while accessing /dev/full.");
    EXPECT_FALSE(StatusButton("openList")->isVisible());
    // Fields and options stay as they are.
    EXPECT_EQ(Text("folder"), tree);
    EXPECT_EQ(Text("listPath"), "/dev/full");
    EXPECT_FALSE(UseDefaultChecked());
    EXPECT_GT(Page().GetAnimIcon().GetStartCount(), 0);
    ExpectIdle();
}

// Only a level outside 1 to 10 from the settings file can make the page's
// exchange fail; the list then waits until the field is put right.
TEST_F(MakeListJobTest, LevelOutsideItsRangeStopsTheList) {
    const std::string tree = SmallTree();
    Page().Data().m_nLevels = 12;
    Page().Data().m_nLevelMode = 1;
    Page().Data().m_bUseDefault = false;
    Page().Data().m_strFolder = tree;
    Page().Data().m_strListPath = m_dir / "list.txt";
    Page().Data().m_nRule = 0;
    Show();
    EXPECT_EQ(Text("levels"), "12");
    m_seam.Clear();

    MakeList();
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Please enter an integer between 1 and 10.");
    EXPECT_EQ(Focused(), Control("levels"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_dir / "list.txt")));

    // The arrows start at the top of the range.
    StepLevels(-1);
    EXPECT_EQ(Text("levels"), "9");
    m_seam.Clear();
    MakeList();
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(AfterFirstLine(ReadFile(m_dir / "list.txt"))
                    .starts_with("by Folvex1.0 beta3, using the rule [All Dirs and Files].\r\n"
                                 "Directory depth: 9 level(s).\r\n"));
}

// A rule picked on the Make page goes to the Rules page; a rule picked on
// the Rules page does not come back, and the list follows the Make page.
TEST_F(MakeListJobTest, ListFollowsTheMakePagesRule) {
    const std::string tree = SmallTree();
    AddUserRule("Code", {"h"});
    Show();
    ChooseRule(1);
    EXPECT_EQ(Sheet().GetPageSet()->Data().m_nRuleSel, 1);
    EXPECT_EQ(Sheet().GetData().GetCurRuleIndex(), 1);

    Click("editRules");
    ASSERT_EQ(Sheet().GetActiveIndex(), 1);
    auto* rules = Sheet().GetPageSet()->findChild<QListWidget*>("ruleList");
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->currentRow(), 1) << "the Rules page shows the Make page's choice";
    // A choice on the Rules page is the sheet's current rule at once ...
    QTest::mouseClick(rules->viewport(), Qt::LeftButton, {},
                      rules->visualItemRect(rules->item(2)).center());
    ASSERT_EQ(Sheet().GetData().GetCurRuleIndex(), 2);
    // ... until the Make page is shown again with its own.
    QTabBar* tabs = Sheet().GetTabControl()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(Sheet().GetActiveIndex(), 0);
    EXPECT_EQ(Sheet().GetData().GetCurRuleIndex(), 1);
    EXPECT_EQ(Control<QComboBox>("ruleCombo")->currentIndex(), 1);

    Type("folder", tree);
    m_seam.Clear();
    MakeList();
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(AfterFirstLine(ReadFile(ListName(tree, "Dirs Only")))
                    .starts_with("by Folvex1.0 beta3, using the rule [Dirs only].\r\n"));
}

// Guards against a job that reads the window's state while it runs: the
// walk halts on its thread while the user types into the fields, picks
// another rule, switches pages and adds a rule; the list is the one the
// job started with, and only the next job follows the changes. Also run
// under ThreadSanitizer (./dev test).
TEST_F(MakeListJobTest, ChangesDuringAJobApplyToTheNextJobOnly) {
    const std::string tree = FolderTree();
    Show();
    ChooseRule(1);
    Type("folder", tree);
    const std::string list = ListName(tree, "Dirs Only");
    ASSERT_EQ(Text("listPath"), list);
    GatedDiskSource gate(3);
    Page().SetFolderSource(&gate);
    m_seam.Clear();
    Click("makeList");
    WaitAtGate(gate);

    // Busy: "Make list", Exit and the close box refused; all else usable.
    EXPECT_FALSE(Enabled("makeList"));
    EXPECT_FALSE(ExitEnabled());
    Sheet().close();
    EXPECT_TRUE(Sheet().isVisible());
    EXPECT_TRUE(StatusText().starts_with("Writing the list: ")) << StatusText();
    EXPECT_TRUE(StatusButton("stop")->isVisible());
    EXPECT_TRUE(StatusButton("stop")->isEnabled());
    EXPECT_FALSE(StatusButton("openList")->isVisible());
    Type("folder", "/more");
    ChooseRule(0);
    EXPECT_EQ(Text("listPath"), ListName(tree + "/more", "All Dirs and Files"));
    Click("editRules");
    ASSERT_EQ(Sheet().GetActiveIndex(), 1);
    auto* ruleName = Sheet().GetPageSet()->findChild<QLineEdit*>("ruleName");
    ASSERT_NE(ruleName, nullptr);
    QTest::keyClicks(ruleName, "Late");
    QTest::mouseClick(Sheet().GetPageSet()->findChild<QPushButton*>("addRule"), Qt::LeftButton);
    ASSERT_EQ(Sheet().GetRuleList()->GetCount(), 1);
    QTabBar* tabs = Sheet().GetTabControl()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(Sheet().GetActiveIndex(), 0);
    EXPECT_TRUE(Page().IsJobRunning());

    gate.Open();
    WaitForJob();
    Page().SetFolderSource(nullptr);
    EXPECT_TRUE(Messages().empty()) << Messages()[0].text;
    ExpectIdle();

    const std::string cliList = m_dir / "cli.txt";
    const ProcessResult cli = RunProcess({FOLVEX_LIST_EXE, "-d", tree, "-o", cliList});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(Hex(AfterFirstLine(ReadFile(list))), Hex(AfterFirstLine(ReadFile(cliList))))
        << "the folders only, as the job began";
    EXPECT_EQ(cli.err, "12 folders, 0 files\n");
    EXPECT_EQ(StatusText(),
              "List written: " + list + " (12 folders, 0 files) in GB18030 with CR LF");
    EXPECT_TRUE(StatusButton("openList")->isVisible());
    EXPECT_FALSE(StatusButton("stop")->isVisible());
    // The field and the rule chosen meanwhile stay for the next job.
    EXPECT_EQ(Text("folder"), tree + "/more");
    EXPECT_EQ(Control<QComboBox>("ruleCombo")->currentIndex(), 0);
}

// Guards against "Open list", "Show in folder" and F1 doing nothing when
// the desktop cannot open the file: refused at once or once its opener has
// run, a message names the file.
TEST_F(MakeListJobTest, TheDesktopRefusingToOpenIsTold) {
    const std::string tree = SmallTree();
    Show();
    ChooseRule(0);
    Type("folder", tree);
    const std::string list = ListName(tree, "All Dirs and Files");
    MakeList();
    ASSERT_TRUE(StatusButton("openList")->isVisible());
    const std::string notOpened = "No program could open the list file. It is the file\n" + list;
    const std::string notShown =
        "No file manager could show the list file. It is the file\n" + list;
    const std::string manual = ManualNotOpenedMessage(ManualPath());
    struct Row {
        const char* name;
        bool later;
        std::function<void()> press;
        std::string message;
    };
    const Row rows[] = {
        {"open list", false,
         [this] { QTest::mouseClick(StatusButton("openList"), Qt::LeftButton); }, notOpened},
        {"show in folder", false,
         [this] { QTest::mouseClick(StatusButton("showList"), Qt::LeftButton); }, notShown},
        {"F1", false, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1); }, manual},
        {"open list, later", true,
         [this] { QTest::mouseClick(StatusButton("openList"), Qt::LeftButton); }, notOpened},
        {"show in folder, later", true,
         [this] { QTest::mouseClick(StatusButton("showList"), Qt::LeftButton); }, notShown},
        {"F1, later", true, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1); },
         manual},
    };
    Edit("folder")->setFocus();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_seam.Clear();
        m_seam.SetShellResult(row.later);
        m_seam.RefuseLater(row.later);
        row.press();
        if (row.later) {
            EXPECT_TRUE(Messages().empty()) << "not before the desktop says so";
            EXPECT_EQ(m_seam.RefuseNow(), 1u);
        }
        const auto boxes = Messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, row.message);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    }
    m_seam.RefuseLater(false);
    m_seam.SetShellResult(true);
}

// Stop: the walk ends at its next folder, the list keeps what was written,
// the status line says so, and its buttons hand the list to the desktop.
TEST_F(MakeListJobTest, StopKeepsWhatWasWrittenAndTheStatusLineSaysSo) {
    const std::string tree = FolderTree();
    Show();
    ChooseRule(0);
    Type("folder", tree);
    const std::string list = ListName(tree, "All Dirs and Files");
    MakeList();
    const std::string whole = AfterFirstLine(ReadFile(list));
    ASSERT_EQ(StatusText(),
              "List written: " + list + " (12 folders, 18 files) in GB18030 with CR LF");

    GatedDiskSource gate(4);
    Page().SetFolderSource(&gate);
    m_seam.Clear();
    m_seam.AnswerMessageBox(QMessageBox::Yes);
    Click("makeList");
    WaitAtGate(gate);
    QTest::mouseClick(StatusButton("stop"), Qt::LeftButton);
    EXPECT_TRUE(StatusText().starts_with("Stopping: ")) << StatusText();
    EXPECT_FALSE(StatusButton("stop")->isEnabled()) << "Stop is pressed once";
    gate.Open();
    WaitForJob();
    Page().SetFolderSource(nullptr);

    ASSERT_EQ(Messages().size(), 1u) << "the overwrite question only";
    ExpectIdle();
    const std::string part = AfterFirstLine(ReadFile(list));
    EXPECT_LT(part.size(), whole.size());
    EXPECT_EQ(Hex(whole.substr(0, part.size())), Hex(part));
    const std::string& text = StatusText();
    EXPECT_TRUE(
        text.starts_with("Stopped: " + list + " holds only what was written before the stop ("))
        << text;
    EXPECT_TRUE(Sheet().isVisible()) << "Stop does not close the window";
    // Guards against the path cut away and the sentence cut short: the
    // label shows the verb, the list's name and the counts.
    const QString shown = Sheet().GetStatusLine()->findChild<QLabel*>("statusText")->text();
    EXPECT_TRUE(shown.startsWith("Stopped: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("tree_List[All Dirs and Files].txt")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" files)")) << shown.toStdString();

    m_seam.Clear();
    QTest::mouseClick(StatusButton("openList"), Qt::LeftButton);
    QTest::mouseClick(StatusButton("showList"), Qt::LeftButton);
    const auto& requests = m_seam.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, RecordingSeam::Request::shellOpen);
    EXPECT_EQ(requests[0].text, list);
    EXPECT_EQ(requests[1].kind, RecordingSeam::Request::showInFileManager);
    EXPECT_EQ(requests[1].text, list);
}

// The list file's encoding: UTF-8 with LF writes what folvex-list writes
// with --charset utf-8 --eol lf and the status line says so; the choice
// outlives the run in a file of its own, and Folvex.cfg holds the bytes the
// same actions leave without it.
TEST_F(MakeListJobTest, EncodingChoiceIsWrittenAndKeptApartFromTheSettings) {
    const std::string tree = FolderTree();
    MakeFolder(tree + "/d0/caf\xC3\xA9");
    const std::string list = ListName(tree, "All Dirs and Files");
    const std::string cfg = m_dir / "Folvex.cfg";
    const std::string choice = m_dir / "ListEncoding.cfg";
    std::string settingsOf[2];
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "GB18030");
        m_sheet.reset();
        std::remove(cfg.c_str());
        std::remove(choice.c_str());
        m_sheet = std::make_unique<CMyPropertySheet>(cfg);
        Show();
        ChooseRule(0);
        Type("folder", tree);
        auto* encoding = Control<QComboBox>("encoding");
        EXPECT_EQ(encoding->currentIndex(), 0) << "GB18030 with CR LF unless chosen";
        if (utf8) QTest::keyClick(encoding, Qt::Key_Down);
        std::remove(list.c_str());
        m_seam.Clear();
        MakeList();
        ASSERT_TRUE(Messages().empty()) << Messages()[0].text;
        EXPECT_EQ(StatusText(), "List written: " + list + " (13 folders, 18 files) in " +
                                    (utf8 ? "UTF-8 with LF" : "GB18030 with CR LF"));
        const std::string cliList = m_dir / "cli.txt";
        std::vector<std::string> argv = {FOLVEX_LIST_EXE, "--quiet", tree, "-o", cliList};
        if (utf8) argv.insert(argv.end(), {"--charset", "utf-8", "--eol", "lf"});
        const ProcessResult cli = RunProcess(argv);
        ASSERT_EQ(cli.exitCode, 0) << cli.err;
        const std::string made = ReadFile(list);
        EXPECT_EQ(Hex(AfterFirstLine(made)), Hex(AfterFirstLine(ReadFile(cliList))));
        EXPECT_EQ(made.find('\r') == std::string::npos, utf8);
        m_sheet->done(QDialog::Accepted);
        settingsOf[utf8 ? 1 : 0] = ReadFile(cfg);
        EXPECT_EQ(std::filesystem::exists(choice), utf8) << "written only when chosen";
    }
    EXPECT_EQ(Hex(settingsOf[1]), Hex(settingsOf[0])) << "Folvex.cfg keeps its bytes";
    EXPECT_EQ(ReadFile(choice), "utf-8-lf\n");

    m_sheet = std::make_unique<CMyPropertySheet>(cfg);
    Show();
    EXPECT_EQ(Control<QComboBox>("encoding")->currentIndex(), 1) << "the choice outlives the run";
}

// ---------------------------------------------------------------------------
// The real window against folvex-list: the same tree and choices give the
// same file, header time aside. The jobs run one after another in one
// window, so nothing may carry over from one to the next.

TEST_F(MakeListJobTest, JobsInARowWriteWhatFolvexListWrites) {
    const std::string tree = m_dir / "tree";
    MakeFolder(tree);
    TreeShape shape;
    shape.maxDepth = 4;
    shape.maxEntries = 7;
    shape.extensions = {"h", "c", "txt", "H", ""};
    WriteTree(GenerateTree(2003, shape), tree);

    struct Choice {
        int rule;
        int levels;  // 0: all levels
        std::vector<std::string> cliArgs;
        const char* ruleName;  // in the derived name
    };
    const Choice choices[] = {
        {1, 0, {"-d"}, "Dirs Only"},
        {2, 0, {"-e", "h,c", "--rule-name", "Code"}, "Code"},
        {0, 2, {"-L", "2"}, "All Dirs and Files"},
        {2, 1, {"-e", "h,c", "--rule-name", "Code", "-L", "1"}, "Code"},
    };

    AddUserRule("Code", {"h", "c"});
    Show();
    Type("folder", tree);
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.ruleName + std::string(" ") + std::to_string(choice.levels));
        ChooseRule(choice.rule);
        if (choice.levels == 0) {
            Click("allLevels");
        } else {
            Click("limitedLevels");
            while (Text("levels") != std::to_string(choice.levels))
                StepLevels(std::stoi(Text("levels")) < choice.levels ? +1 : -1);
        }
        const std::string list = ListName(tree, choice.ruleName);
        ASSERT_EQ(Text("listPath"), list);
        std::remove(list.c_str());
        m_seam.Clear();

        MakeList();
        ASSERT_TRUE(Messages().empty()) << Messages()[0].text;
        ExpectIdle();

        const std::string cliList = m_dir / "cli.txt";
        std::vector<std::string> argv = {FOLVEX_LIST_EXE, "--quiet"};
        argv.insert(argv.end(), choice.cliArgs.begin(), choice.cliArgs.end());
        argv.push_back(tree);
        argv.push_back("-o");
        argv.push_back(cliList);
        const ProcessResult cli = RunProcess(argv);
        ASSERT_EQ(cli.exitCode, 0) << cli.err;

        const std::string made = ReadFile(list);
        const std::string expected = ReadFile(cliList);
        EXPECT_TRUE(made.starts_with("This file was created on "));
        EXPECT_EQ(AfterFirstLine(made), AfterFirstLine(expected)) << "window:\n"
                                                                  << Hex(made) << "\nfolvex-list:\n"
                                                                  << Hex(expected);
        EXPECT_GT(std::count(made.begin(), made.end(), '\n'), 5);
    }
}

// ---------------------------------------------------------------------------
// While the walk runs, the window handles its events: it repaints, the icon
// turns, and Exit and the close request are refused until the job ends.

// Counts the sheet window's paint events.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct WalkObservation {
    int ticks = 0;
    bool exitEnabledSeen = false;
    bool closeEnabledSeen = false;
    bool makeListEnabledSeen = false;
    bool closeRefused = true;
    bool frameIconShown = false;  // the main window showed a frame, not the application's icon
    bool busyPointerSeen = true;  // the busy pointer was on at every look
    std::vector<int> frames;      // each frame shown, in order
    qint64 longestGapMs = 0;      // between two handlings of the window's events
    int paints = 0;
};

class MakeListWalkTest : public MakeListJobTest {
  protected:
    // Presses "Make list" with a timer running that stands for the user and
    // the window system: each time the window handles its events, it notes
    // what the window shows, asks for a repaint and tries Exit and the close
    // request, while the walk runs on its thread through `source` (null:
    // the disk).
    WalkObservation ObserveWalk(FolderSource* source) {
        CMyPropertySheet& sheet = Sheet();
        CPageMake& page = Page();
        page.SetFolderSource(source);
        WalkObservation seen;
        PaintCounter counter;
        QWidget* window = &sheet;
        window->installEventFilter(&counter);
        QPushButton* exitButton = sheet.GetExitButton();
        QWidget* makeList = page.findChild<QWidget*>("makeList");
        const qint64 appIcon = QApplication::windowIcon().cacheKey();
        QElapsedTimer clock;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!page.IsJobRunning()) return;
            if (seen.ticks > 0) seen.longestGapMs = std::max(seen.longestGapMs, clock.elapsed());
            ++seen.ticks;
            seen.exitEnabledSeen |= exitButton->isEnabled();
            seen.closeEnabledSeen |= sheet.IsExitEnabled();
            seen.makeListEnabledSeen |= makeList->isEnabled();
            seen.frameIconShown |= sheet.windowIcon().cacheKey() != appIcon;
            seen.busyPointerSeen &= QApplication::overrideCursor() != nullptr &&
                                    QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            const int frame = page.GetAnimIcon().GetCurFrame();
            if (frame >= 0 && (seen.frames.empty() || seen.frames.back() != frame))
                seen.frames.push_back(frame);
            if (seen.ticks % 50 == 1) {
                window->close();
                exitButton->click();
                seen.closeRefused &= window->isVisible();
            }
            if (seen.ticks % 20 == 1) window->update();
            clock.restart();
        });
        tick.start();
        clock.start();
        m_seam.Clear();
        QTest::mouseClick(makeList, Qt::LeftButton);
        WaitForJob();
        tick.stop();
        window->removeEventFilter(&counter);
        page.SetFolderSource(nullptr);
        seen.paints = counter.paints;
        return seen;
    }

    void ExpectResponsive(const WalkObservation& seen) {
        EXPECT_FALSE(seen.exitEnabledSeen);
        EXPECT_FALSE(seen.closeEnabledSeen);
        EXPECT_FALSE(seen.makeListEnabledSeen);
        EXPECT_TRUE(seen.closeRefused);
        EXPECT_TRUE(Sheet().isVisible());
        EXPECT_GT(seen.paints, 0) << "the window repainted during the walk";
        EXPECT_TRUE(seen.frameIconShown);
        EXPECT_TRUE(seen.busyPointerSeen);
        EXPECT_TRUE(Messages().empty()) << Messages()[0].text;
        ExpectIdle();
    }
};

TEST_F(MakeListWalkTest, WindowAnswersWhileTheWalkRuns) {
    // 160 folders, each entered once: with a pause of 8 ms at each, the walk
    // lasts over a second, several turns of the icon.
    const std::string tree = m_dir / "tree";
    MakeFolder(tree);
    for (int a = 0; a < 10; ++a) {
        const std::string outer = tree + "/d" + std::to_string(a);
        MakeFolder(outer);
        for (int b = 0; b < 15; ++b) {
            MakeFolder(outer + "/e" + std::to_string(b));
            WriteFile(outer + "/e" + std::to_string(b) + "/f.txt", "");
        }
    }
    Show();
    ChooseRule(0);
    Type("folder", tree);

    GatedDiskSource slow(0, 8);
    const WalkObservation seen = ObserveWalk(&slow);

    EXPECT_GE(seen.ticks, 160) << "the window handled its events all through the walk";
    ASSERT_GE(seen.frames.size(), 3u) << "the icon turned";
    for (std::size_t i = 1; i < seen.frames.size(); ++i)
        EXPECT_EQ(seen.frames[i], (seen.frames[i - 1] + 1) % 6) << "frames in order";
    ExpectResponsive(seen);
    const std::string list = ReadFile(ListName(tree, "All Dirs and Files"));
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 5 + 10 + 10 * 15 * 2);
}

// By hand, on a large tree (bench/make_tree.py builds one of 400,000
// entries): FOLVEX_BIG_TREE=/path/to/tree. Prints what it saw.
TEST_F(MakeListWalkTest, LargeTreeByHand) {
    const char* bigTree = std::getenv("FOLVEX_BIG_TREE");
    if (bigTree == nullptr) GTEST_SKIP() << "set FOLVEX_BIG_TREE to a large tree";
    Show();
    ChooseRule(0);
    SetUseDefault(false);
    Type("folder", bigTree);
    Type("listPath", m_dir / "big.txt");

    QElapsedTimer job;
    job.start();
    const WalkObservation seen = ObserveWalk(nullptr);
    const qint64 elapsed = job.elapsed();

    std::printf(
        "walk: %lld ms, events handled %d times, longest gap %lld ms, %zu frames shown, "
        "%d paints\n",
        static_cast<long long>(elapsed), seen.ticks, static_cast<long long>(seen.longestGapMs),
        seen.frames.size(), seen.paints);
    ExpectResponsive(seen);
    EXPECT_GE(seen.frames.size(), static_cast<std::size_t>(elapsed / 200 / 2));
    EXPECT_LT(seen.longestGapMs, 200);
}

// Guards against a logout or kill that ends the process mid-list: SIGTERM
// while a list is being made stops the walk at its next folder, keeps what
// was written (a prefix of the whole list) and ends the run with the
// settings saved; no message claims the list was made.
TEST_F(MakeListJobTest, QuitSignalWhileBusyStopsTheWalkKeepsWhatWasWrittenAndEndsTheRun) {
    // Many folders, so that the walk has folders left where it stops.
    const std::string tree = m_dir / "tree";
    MakeFolder(tree);
    for (int i = 0; i < 30; ++i) {
        const std::string folder = tree + "/d" + std::to_string(100 + i);
        MakeFolder(folder);
        for (const char* below : {"a", "b", "c"}) {
            MakeFolder(folder + "/" + below);
            WriteFile(folder + "/" + below + "/f.txt", "f");
        }
    }

    Show();
    ChooseRule(0);
    Type("folder", tree);
    SetUseDefault(false);
    const std::string whole = m_dir / "whole.txt";
    Retype("listPath", whole);
    MakeList();
    ASSERT_TRUE(Messages().empty()) << Messages()[0].text;
    const std::string full = AfterFirstLine(ReadFile(whole));
    ASSERT_GT(std::count(full.begin(), full.end(), '\n'), 40) << "a tree too small to stop in";

    const std::string stopped = m_dir / "stopped.txt";
    Retype("listPath", stopped);
    QuitSignals quitSignals([this] { Sheet().RequestQuit(); });
    ASSERT_TRUE(quitSignals.IsActive());
    // Sent while the walk halts at its third folder; the gate opens once the
    // window has taken the request.
    GatedDiskSource gate(3);
    Page().SetFolderSource(&gate);
    Click("makeList");
    WaitAtGate(gate);
    ::kill(::getpid(), SIGTERM);
    QElapsedTimer clock;
    clock.start();
    while (!Sheet().IsQuitRequested() && clock.elapsed() < 10000) QTest::qWait(2);
    ASSERT_TRUE(Sheet().IsQuitRequested());
    gate.Open();
    WaitForJob();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Sheet().HasEnded());
    EXPECT_FALSE(Sheet().isVisible());
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Folvex.cfg"))
        << "settings saved as the close box saves them";

    const std::string kept = ReadFile(stopped);
    EXPECT_TRUE(kept.starts_with("This file was created on "));
    const std::string part = AfterFirstLine(kept);
    EXPECT_LT(part.size(), full.size()) << "the walk did not stop";
    EXPECT_EQ(Hex(full.substr(0, part.size())), Hex(part));
}

}  // namespace
}  // namespace folvex::test
