// The main sheet as start-up runs it: caption, pages, the Exit button in
// place of the standard buttons, the painted title, the busy state, F1, and
// the settings file read at start and written at every way of closing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "gui/RecordingSeam.h"
#include "pages/PageHelp.h"
#include "pages/PageMake.h"
#include "platform/ModuleFolder.h"
#include "platform/ProgramFiles.h"
#include "rules/Rule.h"
#include "rules/SaveFailure.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::RecordingSeam;

// Each test gets its own folder, seam and application from this fixture. The sheet runs modally
// inside InitInstance, so a test hands its checks on the sheet to RunStartUp as a callback, and
// looks at the settings file and the recorded requests once that call has returned.
class MainSheetTest : public ::testing::Test {
  protected:
    // Set before start-up, so the run reads and writes its settings in the test's own folder. A
    // test that needs another path replaces it before RunStartUp, as the failed-save test does.
    void SetUp() override { app.m_strSettingsPath = SettingsPath(); }

    std::string SettingsPath() const { return dir / "Folvex.cfg"; }

    // Runs start-up; `during` runs once the sheet shows. A sheet that it
    // leaves open is ended afterwards, so no test waits.
    bool RunStartUp(const std::function<void(CMyPropertySheet&)>& during) {
        // A zero timer fires as soon as an event loop runs, which here is the sheet's own loop
        // inside InitInstance below. Without it nothing could act on the sheet, since InitInstance
        // blocks until the sheet has ended.
        QTimer::singleShot(0, [&] {
            CMyPropertySheet* sheet = app.m_pMainWnd;
            ASSERT_NE(sheet, nullptr);
            QApplication::setActiveWindow(sheet);
            // A failed ASSERT inside `during` returns from `during` alone, so the next line still
            // ends the sheet and the run does not hang.
            during(*sheet);
            // A sheet that the test closed itself is left alone, so the result of that way of
            // closing is not overwritten with Rejected.
            if (!sheet->HasEnded()) sheet->done(QDialog::Rejected);
        });
        return app.InitInstance();
    }

    // Members are destroyed in reverse order: the application goes first, while the seam and the
    // folder still exist. Keep them declared in this order.
    test::TempDir dir;
    RecordingSeam seam;
    CMainApp app;
};

TEST_F(MainSheetTest, StartUpShowsTheTitledSheetWithItsPagesCatalogAndExit) {
    EXPECT_FALSE(RunStartUp([&](CMyPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Folvex1.0 beta3");
        ASSERT_FALSE(QApplication::windowIcon().isNull());
        // Copies of one QIcon share a cache key, so equal keys show that the sheet uses the
        // application's own icon and not a second one that looks the same.
        EXPECT_EQ(sheet.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        // value(0) gives an invalid QSize for an empty list, so an icon without sizes fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(QApplication::windowIcon().availableSizes().value(0), QSize(16, 16));

        QTabWidget* tabs = sheet.GetTabControl();
        ASSERT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(0), "Make");
        EXPECT_EQ(tabs->tabText(1), "Rules");
        EXPECT_EQ(tabs->tabText(2), "About");
        EXPECT_EQ(tabs->tabText(3), "Help");
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.GetPage(0), static_cast<QWidget*>(sheet.GetPageMake()));

        // The one button outside the pages.
        QStringList shown;
        // findChildren goes down into the pages too, so a button counts as outside when no page is
        // its ancestor. isHidden tells whether the button itself was hidden, so a standard button
        // left in place would show up here. The comparison below also fixes the order in which the
        // two remaining buttons are found.
        for (auto* button : sheet.findChildren<QPushButton*>()) {
            bool onPage = false;
            for (int page = 0; page < sheet.GetPageCount(); ++page)
                onPage |= sheet.GetPage(page)->isAncestorOf(button);
            if (!onPage && !button->isHidden()) shown << button->text();
        }
        EXPECT_EQ(shown, (QStringList{"Catalog...", "Exit"}));

        // Exit: at the right end of the tab row, clear of the tabs; no
        // default button, no focus taken by a click.
        QWidget* exitButton = sheet.findChild<QPushButton*>("exit");
        ASSERT_EQ(exitButton, sheet.GetExitButton());
        // The button, the tab row and the tab widget have different parents, so their rectangles
        // are mapped to the sheet's coordinates before they are compared.
        const QRect exit(exitButton->mapTo(&sheet, QPoint()), exitButton->size());
        const QRect tabRow(tabs->tabBar()->mapTo(&sheet, QPoint()), tabs->tabBar()->size());
        const QRect pane(tabs->mapTo(&sheet, QPoint()), tabs->size());
        // These two checks together say that the button and the tab row overlap in height. With a
        // button from y 4 to 26 and a row from 6 to 28, 4 is less than 28 and 26 is more than 6; a
        // button below the row would fail the first.
        EXPECT_LT(exit.top(), tabRow.bottom());
        EXPECT_GT(exit.bottom(), tabRow.top());
        EXPECT_LE(exit.right(), pane.right());
        EXPECT_GT(exit.left(), pane.center().x());
        // tabRect answers in the tab bar's coordinates, so the last tab is moved by the bar's
        // place in the sheet before its right edge is compared with the buttons.
        const QRect lastTab = tabs->tabBar()->tabRect(3).translated(tabRow.topLeft());
        EXPECT_LT(lastTab.right(), exit.left());
        EXPECT_TRUE(sheet.rect().contains(exit));
        EXPECT_TRUE(exitButton->isEnabled());
        EXPECT_FALSE(static_cast<QPushButton*>(exitButton)->isDefault());
        // StrongFocus is a push button's usual policy and includes focus by click, which would
        // take the focus away from the page's field.
        EXPECT_NE(exitButton->focusPolicy(), Qt::StrongFocus);
        // "Catalog..." just before Exit, in the tab row too.
        auto* catalogButton = sheet.findChild<QPushButton*>("catalog");
        ASSERT_NE(catalogButton, nullptr);
        const QRect catalog(catalogButton->mapTo(&sheet, QPoint()), catalogButton->size());
        EXPECT_LT(lastTab.right(), catalog.left());
        EXPECT_LT(catalog.right(), exit.left());
        EXPECT_EQ(catalog.top(), exit.top());
        EXPECT_FALSE(catalogButton->isDefault());
        EXPECT_NE(catalogButton->focusPolicy(), Qt::StrongFocus);

        // Exit ends the sheet with Accepted, while closing the window ends it with Rejected, as
        // the busy-state test checks. This comes last because the sheet has ended afterwards.
        QTest::mouseClick(exitButton, Qt::LeftButton);
        EXPECT_TRUE(sheet.HasEnded());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }));
    // The pointer is null again after the run, so a test may use the sheet inside the callback and
    // not after it.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(seam.Requests().empty());
}

// A settings record with one user rule, as a user's earlier run left it.
std::string EarlierSettings() {
    // The bytes come from the program's own writer, so they follow its format. The tests look for
    // these values again, and the damaged cases below cut or change these same bytes at fixed
    // offsets: a change to the data or the format has to be checked against them.
    CSheetData data;
    data.GetMakeData().m_strFolder = "/home/ann/Photos";
    data.GetMakeData().m_nLevels = 3;
    auto rule = std::make_unique<CRule>("Web");
    rule->AddExtension("htm");
    data.GetRuleList()->AddTail(std::move(rule));
    return WriteSettings(data);
}

// The name becomes part of the test's name through the suite's last argument, so it must be unique
// in its suite and made of letters, digits and underscores, as GoogleTest requires.
struct CloseCase {
    const char* name;
    std::function<void(CMyPropertySheet&)> close;
};

class SettingsAtCloseTest : public MainSheetTest,
                            public ::testing::WithParamInterface<CloseCase> {};

// Guards against settings lost on some way of closing: read at start, then
// written whether Exit, the close box or Esc ends the run.
TEST_P(SettingsAtCloseTest, SettingsAreReadAtStartAndWrittenAtClose) {
    // The file has to be there before RunStartUp, because it is read at start.
    test::WriteFile(SettingsPath(), EarlierSettings());
    RunStartUp([&](CMyPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetPageMake()->Data().m_strFolder, "/home/ann/Photos");
        EXPECT_EQ(sheet.GetPageMake()->Data().m_nLevels, 3);
        ASSERT_EQ(sheet.GetRuleList()->GetCount(), 1);
        EXPECT_EQ(sheet.GetRuleList()->GetAt(0)->GetName(), "Web");
        // One field and the rule list are changed in the data the sheet holds, after the read and
        // before the close. The new values can reach the file only through the save at closing.
        sheet.GetPageMake()->Data().m_strFolder = "/srv/data";
        sheet.GetRuleList()->AddTail(std::make_unique<CRule>("Added"));
        GetParam().close(sheet);
        EXPECT_TRUE(sheet.HasEnded());
    });

    CSheetData written;
    // The file is read back with the program's own reader into a fresh record; if that fails, the
    // bytes are printed in hex, since they are not plain text.
    ASSERT_TRUE(ReadSettings(test::ReadFile(SettingsPath()), written))
        << test::Hex(test::ReadFile(SettingsPath()));
    EXPECT_EQ(written.GetMakeData().m_strFolder, "/srv/data");
    // The level limit was not touched during the run, so the 3 from the earlier file must come
    // through reading and writing unchanged. In the same way the old rule keeps its extension and
    // its place before the added one.
    EXPECT_EQ(written.GetMakeData().m_nLevels, 3);
    ASSERT_EQ(written.GetRuleList()->GetCount(), 2);
    EXPECT_EQ(written.GetRuleList()->GetAt(0)->GetExtension(0), "htm");
    EXPECT_EQ(written.GetRuleList()->GetAt(1)->GetName(), "Added");
    EXPECT_TRUE(seam.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Closes, SettingsAtCloseTest,
    ::testing::Values(CloseCase{"ExitButton",
                                [](CMyPropertySheet& s) {
                                    QTest::mouseClick(s.GetExitButton(), Qt::LeftButton);
                                }},
                      CloseCase{"WindowClose", [](CMyPropertySheet& s) { s.close(); }},
                      CloseCase{"Escape",
                                [](CMyPropertySheet& s) { QTest::keyClick(&s, Qt::Key_Escape); }},
                      // SIGTERM, SIGHUP or SIGINT while idle.
                      CloseCase{"QuitRequest", [](CMyPropertySheet& s) { s.RequestQuit(); }}),
    [](const auto& row) { return std::string(row.param.name); });

struct BadSettingsCase {
    const char* name;
    std::function<std::string()> bytes;  // nullptr: no file
    bool keepsBackup;
};

class BadSettingsTest : public MainSheetTest,
                        public ::testing::WithParamInterface<BadSettingsCase> {};

// A missing or damaged settings file: the window starts and works, nothing
// is reported, and a sound file is there after closing.
TEST_P(BadSettingsTest, StartsQuietlyAndLeavesASoundFile) {
    // An empty std::function counts as false, so the "Missing" case writes no file at all.
    if (GetParam().bytes) test::WriteFile(SettingsPath(), GetParam().bytes());
    RunStartUp([&](CMyPropertySheet& sheet) {
        EXPECT_TRUE(sheet.isVisible());
        // These are the values of a fresh start. The range check catches a level taken over from a
        // file that was refused: the 12 of the last case would show here.
        EXPECT_TRUE(sheet.GetPageMake()->Data().m_bUseDefault);
        EXPECT_GE(sheet.GetPageMake()->Data().m_nLevels, kMinLevels);
        EXPECT_LE(sheet.GetPageMake()->Data().m_nLevels, kMaxLevels);
        QTest::mouseClick(sheet.GetExitButton(), Qt::LeftButton);
    });
    // The seam records message boxes instead of showing them, so a complaint at start or at
    // closing would go unnoticed without this loop. Each request found is one failure with its
    // text.
    for (const auto& request : seam.Requests()) ADD_FAILURE() << "asked: " << request.text;
    CSheetData written;
    EXPECT_TRUE(ReadSettings(test::ReadFile(SettingsPath()), written));
    // A backup is expected where a file was there but could not be used, and none where there was
    // no file to keep.
    EXPECT_EQ(std::filesystem::exists(SettingsPath() + ".bak"), GetParam().keepsBackup);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsTest,
    ::testing::Values(BadSettingsCase{"Missing", nullptr, false},
                      // Sound first fields, then a string length far past the end.
                      BadSettingsCase{"Damaged",
                                      [] {
                                          // The first 16 bytes are sound; the 12 after them are
                                          // six ff bytes, one 7f and the five characters of "
                                          // junk". The count is passed along, so it must be
                                          // changed together with the literal.
                                          return EarlierSettings().substr(0, 16) +
                                                 std::string("\xff\xff\xff\xff\xff\x7f junk", 12);
                                      },
                                      true},
                      BadSettingsCase{"Truncated", [] { return EarlierSettings().substr(0, 30); },
                                      true},
                      // Whole, but with a level limit of 12, which the Make page
                      // would refuse with a message.
                      BadSettingsCase{"LevelOutOfRange",
                                      [] {
                                          std::string bytes = EarlierSettings();
                                          // One byte is replaced and the length stays the same, so
                                          // the file is not cut short anywhere: it has to be
                                          // refused for the value itself.
                                          bytes[4] = 12;
                                          return bytes;
                                      },
                                      true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainSheetTest, BusyStateHoldsExitAndEveryCloseRequest) {
    RunStartUp([&](CMyPropertySheet& sheet) {
        QWidget* window = &sheet;
        QWidget* exitButton = sheet.GetExitButton();
        // One switch governs the button and the other ways of closing alike. The three attempts
        // below are the close box, Esc and a click on the disabled button, and none may end the
        // sheet.
        sheet.EnableExit(false);
        EXPECT_FALSE(exitButton->isEnabled());
        EXPECT_FALSE(sheet.IsExitEnabled());
        // The close box stays, but does nothing.
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        window->close();
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::mouseClick(exitButton, Qt::LeftButton);
        EXPECT_FALSE(sheet.HasEnded());
        EXPECT_TRUE(window->isVisible());

        sheet.EnableExit(true);
        EXPECT_TRUE(exitButton->isEnabled());
        EXPECT_TRUE(sheet.IsExitEnabled());
        // The same call that was ignored above now ends the sheet, which shows that the busy state
        // alone held it back.
        window->close();
        EXPECT_TRUE(sheet.HasEnded());
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
    });
}

// F1 on any page, whatever has the focus, opens the manual beside the
// executable; with Shift, Ctrl or Alt it does nothing.
TEST_F(MainSheetTest, F1OpensTheManualFromEveryPageWithoutModifiers) {
    // The name is appended without a separator, so ModuleFolder has to end with one.
    const std::string manual = ModuleFolder() + "User Manual.htm";
    RunStartUp([&](CMyPropertySheet& sheet) {
        for (int page = 0; page < sheet.GetPageCount(); ++page) {
            SCOPED_TRACE(page);
            sheet.SetActivePage(page);
            QWidget* pageWindow = sheet.GetPage(page);
            // A key press goes to the widget that has the focus, so F1 is sent to the tab bar, the
            // page and each child that can take the focus. Labels and other children with NoFocus
            // are left out.
            std::vector<QWidget*> targets = {sheet.GetTabControl()->tabBar(), pageWindow};
            for (auto* child : pageWindow->findChildren<QWidget*>())
                if (child->focusPolicy() != Qt::NoFocus) targets.push_back(child);
            for (QWidget* target : targets) {
                // Cleared for each target, so that exactly one request below belongs to this
                // target's plain F1. The presses with a modifier come first and must leave the
                // list empty.
                seam.Clear();
                for (auto modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
                    QTest::keyClick(target, Qt::Key_F1, modifier);
                EXPECT_TRUE(seam.Requests().empty());
                QTest::keyClick(target, Qt::Key_F1);
                ASSERT_EQ(seam.Requests().size(), 1u);
                EXPECT_EQ(seam.Requests()[0].kind, RecordingSeam::Request::shellOpen);
                EXPECT_EQ(seam.Requests()[0].text, manual);
            }
        }
        EXPECT_TRUE(sheet.isVisible());
    });
}

// The catalog window is a program of its own beside Folvex: started, or
// a message naming it when it cannot be.
TEST_F(MainSheetTest, CatalogStartsTheCatalogWindowBesideTheProgram) {
    const std::string program = ModuleFolder() + kCatalogProgram;
    // Both outcomes run on the same application object, so start-up must also work a second time
    // after a sheet has ended.
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started);
        seam.Clear();
        seam.SetShellResult(started);
        RunStartUp([&](CMyPropertySheet& sheet) {
            // The page's size is compared before and after the click, so starting the other
            // program must not change the sheet's layout.
            const QSize before = sheet.GetPage(0)->size();
            QTest::mouseClick(sheet.findChild<QPushButton*>("catalog"), Qt::LeftButton);
            EXPECT_EQ(sheet.GetPage(0)->size(), before);
            EXPECT_TRUE(sheet.isVisible());
        });
        // At least one request, not exactly one: a failed start adds a message box after it. The
        // boxes are counted apart below.
        ASSERT_GE(seam.Requests().size(), 1u);
        EXPECT_EQ(seam.Requests()[0].kind, RecordingSeam::Request::startProgram);
        EXPECT_EQ(seam.Requests()[0].text, program);
        const auto boxes = seam.RequestsOf(RecordingSeam::Request::messageBox);
        if (started) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "The catalog window could not be started: " + program);
        }
    }
}

struct ManualOpenCase {
    const char* name;
    std::function<void(CMyPropertySheet&)> ask;
};

class ManualNotOpenedTest : public MainSheetTest,
                            public ::testing::WithParamInterface<ManualOpenCase> {};

// Guards against F1 and the manual link doing nothing visible where no
// program opens .htm files: a message names the manual's path.
TEST_P(ManualNotOpenedTest, SaysWhereTheManualIsWhenNothingOpensIt) {
    const std::string manual = ModuleFolder() + "User Manual.htm";
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened);
        seam.Clear();
        seam.SetShellResult(opened);
        RunStartUp([&](CMyPropertySheet& sheet) {
            GetParam().ask(sheet);
            EXPECT_TRUE(sheet.isVisible());
        });
        const auto& requests = seam.Requests();
        // Opened, there is the shell request alone; refused, the message follows it as the second
        // request. The size is asserted first because the lines below index into the list.
        ASSERT_EQ(requests.size(), opened ? 1u : 2u);
        EXPECT_EQ(requests[0].kind, RecordingSeam::Request::shellOpen);
        EXPECT_EQ(requests[0].text, manual);
        if (opened) continue;
        EXPECT_EQ(requests[1].kind, RecordingSeam::Request::messageBox);
        EXPECT_EQ(requests[1].text, ManualNotOpenedMessage(manual));
        // The message is compared with the function that builds it, which would also pass if that
        // function dropped the path. This line looks for the path on its own.
        EXPECT_NE(requests[1].text.find(manual), std::string::npos);
        EXPECT_EQ(KindOf(requests[1]), test::BoxKind(QMessageBox::Ok, QMessageBox::Warning));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ManualNotOpenedTest,
    ::testing::Values(ManualOpenCase{"F1",
                                     [](CMyPropertySheet& s) {
                                         QTest::keyClick(s.GetTabControl()->tabBar(), Qt::Key_F1);
                                     }},
                      ManualOpenCase{"HelpPageLink",
                                     [](CMyPropertySheet& s) {
                                         // The link is on the Help page, so that page is made
                                         // active first.
                                         ASSERT_TRUE(s.SetActivePage(CMyPropertySheet::pageHelp));
                                         auto* link =
                                             s.GetPageHelp()->findChild<QWidget*>("manualLink");
                                         ASSERT_NE(link, nullptr);
                                         // A press without a release is sent, so the link has to
                                         // act on the press.
                                         QTest::mousePress(link, Qt::LeftButton);
                                     }}),
    [](const auto& row) { return std::string(row.param.name); });

// Guards against the user's rules lost when another program holds the
// settings file locked at start: the run says once that its settings are
// read-only, and closing leaves the file as it was, however often it
// happens; once the lock is gone, the rules come back.
TEST_F(MainSheetTest, LockedSettingsFileMakesTheRunReadOnlyAndKeepsTheUsersRules) {
    // Kept in memory as the measure for both runs: the file must still equal these bytes after
    // each exit.
    const std::string earlier = EarlierSettings();
    test::WriteFile(SettingsPath(), earlier);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        seam.Clear();
        // The lock lives for one pass of the loop and is released at its end. The second run
        // therefore shows whether the first one, at its exit, left the file as it was.
        test::FlockHolder locker(SettingsPath());
        ASSERT_TRUE(locker.Held());
        std::vector<RecordingSeam::Request> atStart;
        RunStartUp([&](CMyPropertySheet& sheet) {
            // A copy taken before the test acts, so that messages from start-up can be told from
            // those at exit.
            atStart = seam.Requests();
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(sheet.GetRuleList()->GetCount(), 0) << "started with the defaults";
            // Gives the run something to save, so an exit that wrote the file after all would
            // change its bytes.
            sheet.GetRuleList()->AddTail(std::make_unique<CRule>("Made while locked"));
            QTest::mouseClick(sheet.GetExitButton(), Qt::LeftButton);
            EXPECT_TRUE(sheet.HasEnded());
        });
        ASSERT_EQ(atStart.size(), 1u);
        EXPECT_EQ(atStart[0].kind, RecordingSeam::Request::messageBox);
        EXPECT_EQ(KindOf(atStart[0]), test::BoxKind(QMessageBox::Ok, QMessageBox::Warning));
        EXPECT_NE(atStart[0].text.find(SettingsPath()), std::string::npos) << atStart[0].text;
        EXPECT_NE(atStart[0].text.find("read-only"), std::string::npos) << atStart[0].text;
        EXPECT_EQ(seam.Requests().size(), 1u) << "told once, nothing at exit";
        EXPECT_EQ(test::Hex(test::ReadFile(SettingsPath())), test::Hex(earlier));
        // A locked file is not a damaged one, so no backup is made of it.
        EXPECT_FALSE(std::filesystem::exists(SettingsPath() + ".bak"));
    }

    seam.Clear();
    RunStartUp([&](CMyPropertySheet& sheet) {
        // One rule, "Web": the earlier file is back, and the rules added in the two locked runs
        // are not in it.
        ASSERT_EQ(sheet.GetRuleList()->GetCount(), 1);
        EXPECT_EQ(sheet.GetRuleList()->GetAt(0)->GetName(), "Web");
    });
    EXPECT_TRUE(seam.Requests().empty());
}

struct FailedSaveCase {
    const char* name;
    // Returns what must live until the run has ended.
    std::function<std::shared_ptr<void>(MainSheetTest&, const std::string& cfg)> prepare;
};

class FailedSaveTest : public MainSheetTest,
                       public ::testing::WithParamInterface<FailedSaveCase> {};

// Guards against settings lost at exit without a word: a save that fails
// is told once, naming the file and the cause, while the window still
// stands.
TEST_P(FailedSaveTest, TellsOnceWithFileAndCauseBeforeTheWindowGoes) {
    // The "settings" folder does not exist when the run starts, so both cases start without a
    // file. "MissingFolder" leaves it so; "LockedAtExit" makes folder and file during the run.
    const std::string cfg = dir / "settings/Folvex.cfg";
    app.m_strSettingsPath = cfg;
    // Declared outside the callback, so that a lock taken inside it lasts until the run has ended
    // and covers a later attempt to save as well.
    std::shared_ptr<void> hold;
    bool shownAtMessage = false;
    RunStartUp([&](CMyPropertySheet& sheet) {
        hold = GetParam().prepare(*this, cfg);
        // Asked after the obstacle is in place and before the close, so it is the cause that the
        // save is about to meet.
        const std::string cause = SaveFailureCause(cfg);
        seam.Clear();
        sheet.close();
        EXPECT_TRUE(sheet.HasEnded());
        // Read as soon as close() has returned and still inside the callback, so the message must
        // have come during the close and not after the run.
        const auto boxes = seam.RequestsOf(RecordingSeam::Request::messageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, SettingsNotSavedMessage(cfg, cause));
        EXPECT_NE(boxes[0].text.find(cfg), std::string::npos);
        EXPECT_EQ(KindOf(boxes[0]), test::BoxKind(QMessageBox::Ok, QMessageBox::Warning));
        // Reached only if the count of boxes was right, as a failed ASSERT leaves the callback
        // early; the check after the run then fails too.
        shownAtMessage = true;
    });
    EXPECT_TRUE(shownAtMessage);
    // Counted again after the run, so a second message on the way out would be found.
    EXPECT_EQ(seam.RequestsOf(RecordingSeam::Request::messageBox).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedSaveTest,
                         ::testing::Values(
                             // The settings folder is missing.
                             FailedSaveCase{"MissingFolder",
                                            [](MainSheetTest&, const std::string&) {
                                                // Nothing has to be held; the folder that was not
                                                // made is the obstacle.
                                                return std::shared_ptr<void>();
                                            }},
                             // Read at start, then another program takes the file before exit.
                             FailedSaveCase{"LockedAtExit",
                                            [](MainSheetTest&, const std::string& cfg) {
                                                // Cuts the path at its last slash:
                                                // ".../settings/Folvex.cfg" gives ".../settings".
                                                // The folder and the file must exist before the lock
                                                // can be taken on the file.
                                                test::MakeFolder(cfg.substr(0, cfg.rfind('/')));
                                                test::WriteFile(cfg, EarlierSettings());
                                                auto locker =
                                                    std::make_shared<test::FlockHolder>(cfg);
                                                // EXPECT, not ASSERT: a fatal assertion returns
                                                // without a value, which does not compile in a
                                                // function that returns one.
                                                EXPECT_TRUE(locker->Held());
                                                // A shared_ptr<void> made from the typed one keeps
                                                // its deleter, so the lock holder is destroyed
                                                // properly when `hold` goes.
                                                return std::shared_ptr<void>(locker);
                                            }}),
                         [](const auto& row) { return std::string(row.param.name); });

// Answers the question of being installed with yes, so that start-up can be run as an installed
// copy from the build folder.
class InstalledApp : public CMainApp {
  public:
    bool IsInstalled() const override { return true; }
};

// An installed copy shows the desktop's themed icon and names its desktop
// entry; where the theme has no such icon, the built-in one stays.
TEST(InstalledIconTest, TakesTheThemedIconWithTheBuiltInOneAsFallback) {
    test::TempDir themes;
    // The theme paths and the theme name belong to the whole process. They are kept here and put
    // back at the end, because other tests run in the same process.
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    const QIcon builtIn = CMainApp::LoadAppIcon();

    QIcon::setThemeSearchPaths({QString::fromStdString(themes.path())});
    QIcon::setThemeName("folvexnone");
    const QIcon none = CMainApp::WindowIcon(true);
    EXPECT_FALSE(none.isNull());
    // The pictures are compared, not the icon objects, so it does not matter whether both come
    // from one QIcon.
    EXPECT_EQ(none.pixmap(16, 16).toImage(), builtIn.pixmap(16, 16).toImage())
        << "no themed icon: the built-in one";

    test::MakeFolder(themes / "folvextest");
    test::MakeFolder(themes / "folvextest/32x32");
    test::MakeFolder(themes / "folvextest/32x32/apps");
    // Qt finds a theme by its index.theme and looks for icons in the folders listed under
    // Directories, so the names here must match the folders made above.
    test::WriteFile(themes / "folvextest/index.theme",
                    "[Icon Theme]\nName=folvextest\nDirectories=32x32/apps\n\n"
                    "[32x32/apps]\nSize=32\nType=Fixed\n");
    QImage red(32, 32, QImage::Format_ARGB32);
    // A picture of one colour can be recognised by a single pixel; below it is the one at 16, 16,
    // in the middle of the 32 by 32 icon.
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(themes / "folvextest/32x32/apps/") +
                         QString::fromLatin1(kDesktopId) + ".png"));
    // Named once its files are all in place, since Qt reads a theme's index when it first loads
    // the theme.
    QIcon::setThemeName("folvextest");
    const QIcon themed = CMainApp::WindowIcon(true);
    EXPECT_EQ(themed.name(), QString::fromLatin1(kDesktopId));
    EXPECT_EQ(themed.pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
    EXPECT_NE(CMainApp::WindowIcon(false).name(), QString::fromLatin1(kDesktopId))
        << "a portable copy keeps the built-in icon";

    test::TempDir settings;
    RecordingSeam seam;
    InstalledApp app;
    app.m_strSettingsPath = settings / "Folvex.cfg";
    QTimer::singleShot(0, [&] {
        ASSERT_NE(app.m_pMainWnd, nullptr);
        EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(kDesktopId));
        EXPECT_EQ(app.m_pMainWnd->windowIcon().name(), QString::fromLatin1(kDesktopId));
        app.m_pMainWnd->done(QDialog::Rejected);
    });
    app.InitInstance();

    // Start-up has set the desktop name and the window icon for the process; left as they are,
    // they would reach the tests that run later.
    QGuiApplication::setDesktopFileName(QString());
    QApplication::setWindowIcon(builtIn);
    QIcon::setThemeSearchPaths(oldPaths);
    QIcon::setThemeName(oldTheme);
}

// The title in the row under the pages: a dark copy with a light one a pixel
// right and below, clipped to its row.
class TitlePaint {
  public:
    // Takes one picture of the sheet with the title's row and the background colour. It does not
    // follow later changes, so a test makes a new one after each new title.
    explicit TitlePaint(CMyPropertySheet& sheet) {
        QWidget* window = &sheet;
        text = sheet.GetTitleRect();
        // The full width of the window from the row under the title to the bottom edge. The
        // corners of a QRect are inclusive, hence the -1: in a window 300 high with the title
        // ending at 280, this covers rows 281 to 299.
        beyond =
            QRect(QPoint(0, text.bottom() + 1), QPoint(window->width() - 1, window->height() - 1));
        image = window->grab().toImage();
        background = window->palette().color(QPalette::Window);
    }
    // Both bounds are inclusive, as QRect's right and bottom are. An empty area has its bottom
    // above its top, so the loops do not run and the count is 0.
    int Count(const QRect& area, const std::function<bool(QColor)>& match) const {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (match(image.pixelColor(x, y))) ++n;
        return n;
    }
    int Dark(const QRect& area) const {
        // Lightness goes from 0 to 255. With a background of 240, dark means below 180 and light
        // means above 248. The step for light is small because little room is left above a light
        // background; from 247 upwards no pixel could count as light.
        return Count(area, [&](QColor c) { return c.lightness() < background.lightness() - 60; });
    }
    int Light(const QRect& area) const {
        return Count(area, [&](QColor c) { return c.lightness() > background.lightness() + 8; });
    }
    int NotBackground(const QRect& area) const {
        // An exact comparison, without the tolerance of the two counts above: a single pixel of a
        // slightly different shade is found.
        return Count(area, [&](QColor c) { return c != background; });
    }
    QRect text, beyond;
    QImage image;
    QColor background;
};

TEST_F(MainSheetTest, TitleIsPaintedEngravedAndClippedInTheButtonRow) {
    RunStartUp([&](CMyPropertySheet& sheet) {
        EXPECT_LE(QFontMetrics(sheet.GetTitleFont()).height(), 24);
        EXPECT_TRUE(sheet.GetTitleFont().italic());
        EXPECT_EQ(sheet.GetTitleFont().weight(), QFont::Bold);

        const TitlePaint title(sheet);
        // Dark and light pixels must both be there, which shows the two copies of the text; one
        // copy alone would fail one of the counts.
        EXPECT_GT(title.Dark(title.text), 50);
        EXPECT_GT(title.Light(title.text), 50);
        EXPECT_EQ(title.NotBackground(title.beyond), 0);

        sheet.SetTitleText("Folvex1.0 beta3 and a title far too long for the row");
        const TitlePaint longTitle(sheet);
        // More dark pixels than the short title shows that more of the text was painted; the next
        // line shows that none of it ran into the rows below.
        EXPECT_GT(longTitle.Dark(longTitle.text), title.Dark(title.text));
        EXPECT_EQ(longTitle.NotBackground(longTitle.beyond), 0);

        sheet.SetTitleText("");
        const TitlePaint none(sheet);
        // With no title its row is plain background, so the pixels counted before came from the
        // title and not from something else in that area.
        EXPECT_EQ(none.NotBackground(none.text), 0);
    });
}

}  // namespace
}  // namespace folvex
