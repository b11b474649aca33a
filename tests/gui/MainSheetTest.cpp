// The main sheet as start-up runs it: caption, pages, the Exit button in
// place of the standard buttons, the painted title, the busy state, F1, and
// the settings file read at start and written at every way of closing.

#include <gtest/gtest.h>

#include <QApplication>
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
#include "pages/PageMake.h"
#include "platform/ModuleFolder.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/PropertyPage.h"
#include "res/Resource.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::RecordingSeam;

QWidget* Widget(CWnd* wnd) { return wnd != nullptr ? wnd->GetSafeHwnd() : nullptr; }

class MainSheetTest : public ::testing::Test {
  protected:
    void SetUp() override { app.m_strSettingsPath = SettingsPath(); }

    std::string SettingsPath() const { return dir / "Folvex.cfg"; }

    // Runs start-up; `during` runs once the sheet shows. A sheet that it
    // leaves open is ended afterwards, so no test waits.
    bool RunStartUp(const std::function<void(CMyPropertySheet&)>& during) {
        QTimer::singleShot(0, [&] {
            auto* sheet = dynamic_cast<CMyPropertySheet*>(AfxGetMainWnd());
            ASSERT_NE(sheet, nullptr);
            QApplication::setActiveWindow(sheet->GetSafeHwnd());
            during(*sheet);
            if (sheet->GetResult() == 0) sheet->EndDialog(IDCANCEL);
        });
        return app.InitInstance();
    }

    test::TempDir dir;
    RecordingSeam seam;
    CMainApp app;
};

TEST_F(MainSheetTest, StartUpShowsTheTitledSheetWithItsPagesAndOnlyExit) {
    EXPECT_FALSE(RunStartUp([&](CMyPropertySheet& sheet) {
        QWidget* window = sheet.GetSafeHwnd();
        EXPECT_EQ(window->windowTitle(), "Folvex1.0 beta3");
        EXPECT_EQ(sheet.GetIcon(true), app.GetAppIcon());
        ASSERT_NE(app.GetAppIcon(), nullptr);

        QTabWidget* tabs = sheet.GetTabControl();
        ASSERT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(0), "Make");
        EXPECT_EQ(tabs->tabText(1), "Rules");
        EXPECT_EQ(tabs->tabText(2), "About");
        EXPECT_EQ(tabs->tabText(3), "Help");
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.GetPage(0), static_cast<CPropertyPage*>(sheet.GetPageMake()));

        // OK and Cancel hidden and disabled, Help hidden, no Apply at all.
        ASSERT_NE(sheet.GetDlgItem(IDOK), nullptr);
        EXPECT_TRUE(Widget(sheet.GetDlgItem(IDOK))->isHidden());
        EXPECT_FALSE(sheet.GetDlgItem(IDOK)->IsWindowEnabled());
        EXPECT_TRUE(Widget(sheet.GetDlgItem(IDCANCEL))->isHidden());
        EXPECT_FALSE(sheet.GetDlgItem(IDCANCEL)->IsWindowEnabled());
        EXPECT_TRUE(Widget(sheet.GetDlgItem(IDHELP))->isHidden());
        EXPECT_EQ(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);
        QStringList shown;
        for (auto* button : window->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (!button->isHidden()) shown << button->text();
        EXPECT_EQ(shown, QStringList{"Exit"});

        // Exit: 12 pixels narrower and 3 shorter than OK, at the right end
        // of the tab row, clear of the tabs; no default button, no tab stop.
        QWidget* exitButton = Widget(sheet.GetDlgItem(IDC_EXIT));
        ASSERT_NE(exitButton, nullptr);
        const QRect ok = Widget(sheet.GetDlgItem(IDOK))->geometry();
        const QRect exit = exitButton->geometry();
        EXPECT_EQ(exit.width(), ok.width() - 12);
        EXPECT_EQ(exit.height(), ok.height() - 3);
        EXPECT_EQ(exit.top(), tabs->geometry().top());
        EXPECT_EQ(exit.right(), tabs->geometry().right() - 1);
        const QRect lastTab =
            tabs->tabBar()->tabRect(3).translated(tabs->tabBar()->mapTo(window, QPoint()));
        EXPECT_LT(lastTab.right(), exit.left());
        EXPECT_TRUE(window->rect().contains(exit));
        EXPECT_TRUE(exitButton->isEnabled());
        EXPECT_FALSE(static_cast<QPushButton*>(exitButton)->isDefault());
        EXPECT_NE(exitButton->focusPolicy(), Qt::StrongFocus);

        QTest::mouseClick(exitButton, Qt::LeftButton);
        EXPECT_EQ(sheet.GetResult(), IDOK);
    }));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(seam.Requests().empty());
}

// A settings record with one user rule, as a user's earlier run left it.
std::string EarlierSettings() {
    CSheetData data;
    data.GetMakeData().m_strFolder = "/home/ann/Photos";
    data.GetMakeData().m_nLevels = 3;
    auto rule = std::make_unique<CRule>("Web");
    rule->AddExtension("htm");
    data.GetRuleList()->AddTail(std::move(rule));
    return WriteSettings(data);
}

struct CloseCase {
    const char* name;
    std::function<void(CMyPropertySheet&)> close;
};

class SettingsAtCloseTest : public MainSheetTest,
                            public ::testing::WithParamInterface<CloseCase> {};

// Guards against settings lost on some way of closing: read at start, then
// written whether Exit, the close box or Esc ends the run.
TEST_P(SettingsAtCloseTest, SettingsAreReadAtStartAndWrittenAtClose) {
    test::WriteFile(SettingsPath(), EarlierSettings());
    RunStartUp([&](CMyPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetPageMake()->m_strFolder, "/home/ann/Photos");
        EXPECT_EQ(sheet.GetPageMake()->m_nLevels, 3);
        ASSERT_EQ(sheet.GetRuleList()->GetCount(), 1);
        EXPECT_EQ(sheet.GetRuleList()->GetAt(0)->GetName(), "Web");
        sheet.GetPageMake()->m_strFolder = "/srv/data";
        sheet.GetRuleList()->AddTail(std::make_unique<CRule>("Added"));
        GetParam().close(sheet);
        EXPECT_NE(sheet.GetResult(), 0);
    });

    CSheetData written;
    ASSERT_TRUE(ReadSettings(test::ReadFile(SettingsPath()), written))
        << test::Hex(test::ReadFile(SettingsPath()));
    EXPECT_EQ(written.GetMakeData().m_strFolder, "/srv/data");
    EXPECT_EQ(written.GetMakeData().m_nLevels, 3);
    ASSERT_EQ(written.GetRuleList()->GetCount(), 2);
    EXPECT_EQ(written.GetRuleList()->GetAt(0)->GetExtension(0), "htm");
    EXPECT_EQ(written.GetRuleList()->GetAt(1)->GetName(), "Added");
    EXPECT_TRUE(seam.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Closes, SettingsAtCloseTest,
    ::testing::Values(
        CloseCase{"ExitButton",
                  [](CMyPropertySheet& s) {
                      QTest::mouseClick(Widget(s.GetDlgItem(IDC_EXIT)), Qt::LeftButton);
                  }},
        CloseCase{"WindowClose", [](CMyPropertySheet& s) { s.GetSafeHwnd()->close(); }},
        CloseCase{"Escape",
                  [](CMyPropertySheet& s) { QTest::keyClick(s.GetSafeHwnd(), Qt::Key_Escape); }}),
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
    if (GetParam().bytes) test::WriteFile(SettingsPath(), GetParam().bytes());
    RunStartUp([&](CMyPropertySheet& sheet) {
        EXPECT_TRUE(sheet.GetSafeHwnd()->isVisible());
        EXPECT_TRUE(sheet.GetPageMake()->m_bUseDefault);
        EXPECT_GE(sheet.GetPageMake()->m_nLevels, kMinLevels);
        EXPECT_LE(sheet.GetPageMake()->m_nLevels, kMaxLevels);
        QTest::mouseClick(Widget(sheet.GetDlgItem(IDC_EXIT)), Qt::LeftButton);
    });
    for (const auto& request : seam.Requests()) ADD_FAILURE() << "asked: " << request.text;
    CSheetData written;
    EXPECT_TRUE(ReadSettings(test::ReadFile(SettingsPath()), written));
    EXPECT_EQ(std::filesystem::exists(SettingsPath() + ".bak"), GetParam().keepsBackup);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsTest,
    ::testing::Values(BadSettingsCase{"Missing", nullptr, false},
                      // Sound first fields, then a string length far past the end.
                      BadSettingsCase{"Damaged",
                                      [] {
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
                                          bytes[4] = 12;
                                          return bytes;
                                      },
                                      true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainSheetTest, BusyStateHoldsExitAndEveryCloseRequest) {
    RunStartUp([&](CMyPropertySheet& sheet) {
        QWidget* window = sheet.GetSafeHwnd();
        QWidget* exitButton = Widget(sheet.GetDlgItem(IDC_EXIT));
        sheet.EnableExit(false);
        EXPECT_FALSE(exitButton->isEnabled());
        // Close stays on the menu, disabled but not grayed.
        EXPECT_EQ(sheet.GetSystemMenu(false)->EnableMenuItem(SC_CLOSE, MF_DISABLED), MF_DISABLED);
        window->close();
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::mouseClick(exitButton, Qt::LeftButton);
        EXPECT_EQ(sheet.GetResult(), 0);
        EXPECT_TRUE(window->isVisible());

        sheet.EnableExit(true);
        EXPECT_TRUE(exitButton->isEnabled());
        EXPECT_TRUE(sheet.GetSystemMenu(false)->IsItemEnabled(SC_CLOSE));
        window->close();
        EXPECT_EQ(sheet.GetResult(), IDCANCEL);
    });
}

// F1 on any page, whatever has the focus, opens the manual beside the
// executable; with Shift, Ctrl or Alt it does nothing. A manual that cannot
// be opened is not reported.
TEST_F(MainSheetTest, F1OpensTheManualFromEveryPageWithoutModifiers) {
    seam.SetShellResult(false);
    const std::string manual = ModuleFolder() + "User Manual.htm";
    RunStartUp([&](CMyPropertySheet& sheet) {
        for (int page = 0; page < sheet.GetPageCount(); ++page) {
            SCOPED_TRACE(page);
            sheet.SetActivePage(page);
            QWidget* pageWindow = sheet.GetPage(page)->GetSafeHwnd();
            std::vector<QWidget*> targets = {sheet.GetTabControl()->tabBar(), pageWindow};
            for (auto* child : pageWindow->findChildren<QWidget*>())
                if (child->focusPolicy() != Qt::NoFocus) targets.push_back(child);
            for (QWidget* target : targets) {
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
        EXPECT_TRUE(sheet.GetSafeHwnd()->isVisible());
    });
}

// The title in the empty button row: a dark copy with a light one a pixel
// right and below, clipped 10 pixels past OK's left edge.
class TitlePaint {
  public:
    explicit TitlePaint(CMyPropertySheet& sheet) {
        QWidget* window = sheet.GetSafeHwnd();
        const QRect ok = Widget(sheet.GetDlgItem(IDOK))->geometry();
        text = QRect(QPoint(sheet.GetTabControl()->geometry().left(), ok.top()),
                     QPoint(ok.left() + 9, ok.bottom()));
        beyond = QRect(QPoint(ok.left() + 11, ok.top()), QPoint(window->width() - 1, ok.bottom()));
        image = window->grab().toImage();
        background = window->palette().color(QPalette::Window);
    }
    int Count(const QRect& area, const std::function<bool(QColor)>& match) const {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (match(image.pixelColor(x, y))) ++n;
        return n;
    }
    int Dark(const QRect& area) const {
        return Count(area, [&](QColor c) { return c.lightness() < background.lightness() - 60; });
    }
    int Light(const QRect& area) const {
        return Count(area, [&](QColor c) { return c.lightness() > background.lightness() + 8; });
    }
    int NotBackground(const QRect& area) const {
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
        EXPECT_GT(title.Dark(title.text), 50);
        EXPECT_GT(title.Light(title.text), 50);
        EXPECT_EQ(title.NotBackground(title.beyond), 0);

        sheet.SetTitleText("Folvex1.0 beta3 and a title far too long for the row");
        const TitlePaint longTitle(sheet);
        EXPECT_GT(longTitle.Dark(longTitle.text), title.Dark(title.text));
        EXPECT_EQ(longTitle.NotBackground(longTitle.beyond), 0);

        sheet.SetTitleText("");
        const TitlePaint none(sheet);
        EXPECT_EQ(none.NotBackground(none.text), 0);
    });
}

}  // namespace
}  // namespace folvex
