// The custom controls: the character-filtering edit, the hyperlink label and
// the animated window icon with its page-side driving.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "app/MainApp.h"
#include "controls/AnimatedIcon.h"
#include "controls/FilterEdit.h"
#include "controls/LinkLabel.h"
#include "gui/RecordingSeam.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/PropertyPage.h"
#include "platform/gui/PropertySheet.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace folvex {
namespace {

// The three sets the pages give their edits.
const std::string kPathSet = "/*?\"<>|";
const std::string kNameSet = "\\/:*?\"<>|";
const std::string kExtSet = "\\/:*?\"<>|.";

// A page on one of the program's templates with a filtering edit bound to
// one of its edits.
class FilterPage : public CPropertyPage {
  public:
    FilterPage(int nTemplate, int nEdit) : CPropertyPage(nTemplate), m_nEdit(nEdit) {}
    CFilterEdit m_edit;

  protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, m_nEdit, m_edit); }

  private:
    int m_nEdit;
};

struct FilterCase {
    const char* name;
    int nTemplate;
    int nEdit;
    std::string set;
    QString typed;
    QString expected;
};

// Types each character as a key press of its own, as the keyboard does
// (characters beyond Latin-1 included).
void Type(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

class FilterEditTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterEditTest, TypedCharactersOfTheSetAreDropped) {
    const FilterCase& c = GetParam();
    FilterPage page(c.nTemplate, c.nEdit);
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&page);
    sheet.Create();
    page.m_edit.SetForbiddenChars(c.set);
    auto* edit = qobject_cast<QLineEdit*>(page.m_edit.GetSafeHwnd());
    ASSERT_NE(edit, nullptr);
    Type(edit, c.typed);
    EXPECT_EQ(edit->text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, FilterEditTest,
    ::testing::Values(
        FilterCase{"FolderDropsQuestionMark", IDD_PAGE_MAKE, IDC_FOLDER, kPathSet, "a?b", "ab"},
        FilterCase{"FolderKeepsColonAndBackslash", IDD_PAGE_MAKE, IDC_FOLDER, kPathSet, "d:\\x",
                   "d:\\x"},
        FilterCase{"ListPathDropsAllSeven", IDD_PAGE_MAKE, IDC_LIST_PATH, kPathSet, "a/*?\"<>|b",
                   "ab"},
        FilterCase{"RuleNameDropsColonAndBackslash", IDD_PAGE_SET, IDC_RULE_NAME, kNameSet, "d:\\x",
                   "dx"},
        FilterCase{"RuleNameDropsAllNine", IDD_PAGE_SET, IDC_RULE_NAME, kNameSet, "a\\/:*?\"<>|b",
                   "ab"},
        FilterCase{"CloneNameDropsAllNine", IDD_CLONE, IDC_NEW_NAME, kNameSet, "Copy: x|y",
                   "Copy xy"},
        // The extension edit also makes typed letters small.
        FilterCase{"ExtensionDropsTheDot", IDD_PAGE_SET, IDC_EXT, kExtSet, "tar.gz", "targz"},
        FilterCase{"ExtensionTakesSmallLetters", IDD_PAGE_SET, IDC_EXT, kExtSet, "HTM", "htm"},
        FilterCase{"EmptySetPassesAll", IDD_PAGE_MAKE, IDC_FOLDER, "", "a?*|b", "a?*|b"},
        // Characters beyond ASCII are whole characters, never one of the set.
        FilterCase{"WideCharactersPass", IDD_PAGE_MAKE, IDC_FOLDER, kPathSet,
                   QString::fromUtf8("ü/中|ļ"), QString::fromUtf8("ü中ļ")}),
    [](const auto& row) { return std::string(row.param.name); });

class FilterEditBehaviourTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sheet.AddPage(&page);
        sheet.Create();
        page.m_edit.SetForbiddenChars(kNameSet);
        edit = qobject_cast<QLineEdit*>(page.m_edit.GetSafeHwnd());
        ASSERT_NE(edit, nullptr);
    }
    FilterPage page{IDD_PAGE_SET, IDC_RULE_NAME};
    CPropertySheet sheet{IDS_TITLE};
    QLineEdit* edit = nullptr;
};

// Guards against the filter acting on anything but typing: pasted text and
// text the program sets go in unchanged, and editing keys keep working.
TEST_F(FilterEditBehaviourTest, PastedAndSetTextIsNotFiltered) {
    QApplication::clipboard()->setText("x:|y");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "x:|y");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "x:|");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "x:|");
    page.m_edit.SetWindowText("set*by?program");
    EXPECT_EQ(edit->text(), "set*by?program");
}

TEST_F(FilterEditBehaviourTest, AHeldForbiddenKeyInsertsNothingAndTheSetCanChange) {
    for (int repeat = 0; repeat < 5; ++repeat) QTest::keyPress(edit, '|', Qt::NoModifier);
    QTest::keyRelease(edit, '|', Qt::NoModifier);
    EXPECT_EQ(edit->text(), "");
    page.m_edit.SetForbiddenChars("x");
    QTest::keyClicks(edit, "x|");
    EXPECT_EQ(edit->text(), "|");
}

class LinkLabelTest : public ::testing::Test {
  protected:
    // A label of the Help page's template, bound as the page does.
    class LinkPage : public CPropertyPage {
      public:
        LinkPage() : CPropertyPage(IDD_PAGE_HELP) {}
        CLinkLabel m_link;

      protected:
        void DoDataExchange(CDataExchange* pDX) override {
            DDX_Control(pDX, IDC_MANUAL_LINK, m_link);
        }
    };

    void SetUp() override {
        sheet.AddPage(&page);
        sheet.Create();
        label = qobject_cast<QLabel*>(page.m_link.GetSafeHwnd());
        ASSERT_NE(label, nullptr);
    }
    std::vector<std::string> Opened() const {
        std::vector<std::string> targets;
        for (const auto& request : seam.RequestsOf(test::RecordingSeam::Request::shellOpen))
            targets.push_back(request.text);
        return targets;
    }

    test::RecordingSeam seam;
    LinkPage page;
    CPropertySheet sheet{IDS_TITLE};
    QLabel* label = nullptr;
};

// The link opens when the mouse button goes down, released or not.
TEST_F(LinkLabelTest, OpensItsTargetOnButtonDown) {
    page.m_link.SetLink(true, "mailto: someone@example.test");
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_EQ(Opened(), std::vector<std::string>{"mailto: someone@example.test"});
    QTest::mouseRelease(label, Qt::LeftButton);
    QTest::mousePress(label, Qt::RightButton);
    EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(LinkLabelTest, AnEmptyTargetOpensTheLabelsOwnText) {
    page.m_link.SetWindowText("readme.txt");
    page.m_link.SetLink(true, "");
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_EQ(Opened(), std::vector<std::string>{"readme.txt"});
}

TEST_F(LinkLabelTest, ALabelThatIsNoLinkLeavesTheMouseToTheDialog) {
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));  // bound, not yet a link
    page.m_link.SetLink(true, "target").SetLinkCursor(LoadCursor(IDC_HAND_CURSOR));
    EXPECT_FALSE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(label->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(label->cursor().hotSpot(), QPoint(6, 0));
    page.m_link.SetLink(false, "target");
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_TRUE(Opened().empty());
    page.m_link.SetLink(true, "target");
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(LinkLabelTest, ColourAndUnderlineChangeOnlyWhatTheyName) {
    const QFont before = label->font();
    page.m_link.SetLinkColor(0x00FF0000).SetUnderline(true);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(label->font().underline());
    page.m_link.SetUnderline(false);
    EXPECT_FALSE(label->font().underline());
    EXPECT_EQ(label->font().family(), before.family());
    EXPECT_EQ(label->font().pointSizeF(), before.pointSizeF());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// A page that drives the animation as the Make page does.
class AnimatedPage : public CPropertyPage {
  public:
    AnimatedPage() : CPropertyPage(IDD_PAGE_HELP) {}
    CAnimatedIcon m_animIcon;
    UINT_PTR m_nTimer = 0;
    int m_nStopAfter = 0;  // ticks to the next stop
    std::vector<UINT_PTR> m_ticks;

    void StartAnimation() { m_nTimer = StartIconAnimation(*this); }
    void StopAnimation() { StopIconAnimation(*this, m_nTimer); }

  protected:
    bool OnInitDialog() override {
        CPropertyPage::OnInitDialog();
        m_animIcon.LoadFrames(IDB_ANIMATION, 6, 0xFF0000);
        return true;
    }
    void OnTimer(UINT_PTR nIDEvent) override {
        m_ticks.push_back(nIDEvent);
        m_animIcon.ShowNextFrame();
        if (--m_nStopAfter == 0) StopAnimation();
    }
};

class AnimatedIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app.LoadAppIcon();
        ASSERT_NE(app.GetAppIcon(), nullptr);
        sheet.AddPage(&page);
        sheet.Create();
        app.m_pMainWnd = &sheet;
        sheet.SetIcon(app.GetAppIcon(), true);
    }
    void TearDown() override { app.m_pMainWnd = nullptr; }

    // Frame n as drawn in bitmap 151, its blue made transparent.
    static QImage Frame(int n) {
        QImage frame = LoadBitmap(IDB_ANIMATION)
                           .convertToFormat(QImage::Format_ARGB32)
                           .copy(16 * n, 0, 16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (frame.pixelColor(x, y) == QColor(0, 0, 255))
                    frame.setPixelColor(x, y, Qt::transparent);
        return frame;
    }
    QImage ShownImage() const {
        return sheet.GetIcon(true)->image.convertToFormat(QImage::Format_ARGB32);
    }

    // One job that ends after `ticks` timer ticks.
    void RunJob(int ticks) {
        page.m_nStopAfter = ticks;
        page.StartAnimation();
        ASSERT_EQ(page.m_nTimer, kAnimationTimer);
        const std::size_t before = page.m_ticks.size();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page.m_ticks.size() == before + static_cast<std::size_t>(ticks); }, 5000));
        QTest::qWait(450);  // no tick after the stop
        EXPECT_EQ(page.m_ticks.size(), before + static_cast<std::size_t>(ticks));
    }

    CMainApp app;
    AnimatedPage page;
    CPropertySheet sheet{IDS_TITLE};
};

TEST_F(AnimatedIconTest, FramesAreTheStripsSixPicturesThroughTheirMask) {
    const QImage strip = LoadBitmap(IDB_ANIMATION);
    EXPECT_EQ(strip.size(), QSize(96, 16));
    EXPECT_EQ(strip.pixelColor(0, 0), QColor(0, 0, 255));
    const int live = LiveIconCount();
    for (int n = 0; n < 6; ++n) {
        ASSERT_TRUE(page.m_animIcon.ShowNextFrame());
        EXPECT_EQ(page.m_animIcon.GetCurFrame(), n);
        EXPECT_EQ(ShownImage(), Frame(n));
        EXPECT_EQ(ShownImage().pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(LiveIconCount(), live + 1);  // the replaced frame icon is gone
    }
    ASSERT_TRUE(page.m_animIcon.ShowNextFrame());
    EXPECT_EQ(page.m_animIcon.GetCurFrame(), 0);
    page.StopAnimation();
    EXPECT_EQ(sheet.GetIcon(true), app.GetAppIcon());
    EXPECT_EQ(LiveIconCount(), live);
}

// Guards the sequence across jobs: a job that stopped after frame 2 is
// followed by one whose first tick shows frame 3; each stop brings the
// application's icon back and leaves no frame icon alive.
TEST_F(AnimatedIconTest, TimerTicksCycleTheFramesAcrossTwoJobs) {
    const int live = LiveIconCount();
    RunJob(3);
    EXPECT_EQ(page.m_ticks, (std::vector<UINT_PTR>{1, 1, 1}));
    EXPECT_EQ(page.m_animIcon.GetCurFrame(), 2);
    EXPECT_EQ(sheet.GetIcon(true), app.GetAppIcon());
    EXPECT_EQ(LiveIconCount(), live);

    page.m_nStopAfter = 1;
    page.StartAnimation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.m_ticks.size() == 4; }, 5000));
    EXPECT_EQ(page.m_animIcon.GetCurFrame(), 3);
    EXPECT_EQ(sheet.GetIcon(true), app.GetAppIcon());

    RunJob(5);  // frames 4, 5, 0, 1, 2
    EXPECT_EQ(page.m_animIcon.GetCurFrame(), 2);
    EXPECT_EQ(LiveIconCount(), live);
}

TEST_F(AnimatedIconTest, AJobThatEndsBeforeTheFirstTickChangesNothing) {
    const int live = LiveIconCount();
    page.StartAnimation();
    page.StopAnimation();
    QTest::qWait(300);
    EXPECT_TRUE(page.m_ticks.empty());
    EXPECT_EQ(sheet.GetIcon(true), app.GetAppIcon());
    EXPECT_EQ(LiveIconCount(), live);
    EXPECT_EQ(page.m_animIcon.GetCurFrame(), -1);
}

TEST_F(AnimatedIconTest, WithoutFramesStepsDoNothing) {
    CAnimatedIcon none;
    EXPECT_FALSE(none.LoadFrames(IDB_ANIMATION, 0, 0xFF0000));
    EXPECT_FALSE(none.ShowNextFrame());
    CAnimatedIcon missing;
    EXPECT_TRUE(missing.LoadFrames(9999, 6, 0xFF0000));  // no such bitmap
    EXPECT_FALSE(missing.ShowNextFrame());
    EXPECT_EQ(sheet.GetIcon(true), app.GetAppIcon());
}

TEST(PicturesTest, IconsAndCursorHaveTheirSizes) {
    ASSERT_NE(LoadIcon(IDI_APP), nullptr);
    ASSERT_NE(LoadIcon(IDI_ABOUT), nullptr);
    EXPECT_EQ(LoadIcon(IDI_APP)->image.size(), QSize(16, 16));
    EXPECT_EQ(LoadIcon(IDI_ABOUT)->image.size(), QSize(32, 32));
    EXPECT_EQ(LoadIcon(4711), nullptr);
    const QCursor* hand = LoadCursor(IDC_HAND_CURSOR);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(hand->hotSpot(), QPoint(6, 0));
    // The hot spot is on the fingertip, the hand's topmost drawn pixel.
    EXPECT_GT(hand->pixmap().toImage().pixelColor(6, 0).alpha(), 0);
}

}  // namespace
}  // namespace folvex
