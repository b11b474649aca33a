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
#include <memory>
#include <string>
#include <vector>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "controls/AnimatedIcon.h"
#include "controls/FilterEdit.h"
#include "controls/LinkLabel.h"
#include "gui/RecordingSeam.h"
#include "pages/CloneDlg.h"
#include "platform/gui/Icons.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

// The three sets the pages give their edits.
const std::string kPathSet = "/*?\"<>|";
const std::string kNameSet = "\\/:*?\"<>|";
const std::string kExtSet = "\\/:*?\"<>|.";

// The edit `name` of the Make page (0), the Rules page (1) or the clone
// dialog (2), in a window of its own that the fixture keeps.
class FilterEditHost {
  public:
    FilterEditHost(int nWindow, const char* name) {
        if (nWindow == 2) {
            m_window = std::make_unique<CCloneDlg>();
        } else {
            auto sheet = std::make_unique<CMyPropertySheet>(m_dir / "Folvex.cfg");
            sheet->SetActivePage(nWindow);
            m_window = std::move(sheet);
        }
        m_window->show();
        m_edit = m_window->findChild<CFilterEdit*>(name);
    }
    CFilterEdit* Edit() const { return m_edit; }

  private:
    test::TempDir m_dir;
    std::unique_ptr<QWidget> m_window;
    CFilterEdit* m_edit = nullptr;
};

struct FilterCase {
    const char* name;
    int nWindow;
    const char* edit;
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
    FilterEditHost host(c.nWindow, c.edit);
    CFilterEdit* edit = host.Edit();
    ASSERT_NE(edit, nullptr);
    // The extension edit is enabled while a rule is edited, the list path
    // is writable with "Use default " off.
    edit->setEnabled(true);
    edit->setReadOnly(false);
    edit->SetForbiddenChars(c.set);
    Type(edit, c.typed);
    EXPECT_EQ(edit->text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, FilterEditTest,
    ::testing::Values(
        FilterCase{"FolderDropsQuestionMark", 0, "folder", kPathSet, "a?b", "ab"},
        FilterCase{"FolderKeepsColonAndBackslash", 0, "folder", kPathSet, "d:\\x", "d:\\x"},
        FilterCase{"ListPathDropsAllSeven", 0, "listPath", kPathSet, "a/*?\"<>|b", "ab"},
        FilterCase{"RuleNameDropsColonAndBackslash", 1, "ruleName", kNameSet, "d:\\x", "dx"},
        FilterCase{"RuleNameDropsAllNine", 1, "ruleName", kNameSet, "a\\/:*?\"<>|b", "ab"},
        FilterCase{"CloneNameDropsAllNine", 2, "newName", kNameSet, "Copy: x|y", "Copy xy"},
        // The extension edit also makes typed letters small.
        FilterCase{"ExtensionDropsTheDot", 1, "ext", kExtSet, "tar.gz", "targz"},
        FilterCase{"ExtensionTakesSmallLetters", 1, "ext", kExtSet, "HTM", "htm"},
        FilterCase{"EmptySetPassesAll", 0, "folder", "", "a?*|b", "a?*|b"},
        // Characters beyond ASCII are whole characters, never one of the set.
        FilterCase{"WideCharactersPass", 0, "folder", kPathSet, QString::fromUtf8("ü/中|ļ"),
                   QString::fromUtf8("ü中ļ")}),
    [](const auto& row) { return std::string(row.param.name); });

class FilterEditBehaviourTest : public ::testing::Test {
  protected:
    void SetUp() override {
        edit = host.Edit();
        ASSERT_NE(edit, nullptr);
        edit->SetForbiddenChars(kNameSet);
        edit->setFocus();
    }
    FilterEditHost host{1, "ruleName"};
    CFilterEdit* edit = nullptr;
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
    edit->setText("set*by?program");
    EXPECT_EQ(edit->text(), "set*by?program");
}

TEST_F(FilterEditBehaviourTest, AHeldForbiddenKeyInsertsNothingAndTheSetCanChange) {
    for (int repeat = 0; repeat < 5; ++repeat) QTest::keyPress(edit, '|', Qt::NoModifier);
    QTest::keyRelease(edit, '|', Qt::NoModifier);
    EXPECT_EQ(edit->text(), "");
    edit->SetForbiddenChars("x");
    QTest::keyClicks(edit, "x|");
    EXPECT_EQ(edit->text(), "|");
}

class LinkLabelTest : public ::testing::Test {
  protected:
    std::vector<std::string> Opened() const {
        std::vector<std::string> targets;
        for (const auto& request : seam.RequestsOf(test::RecordingSeam::Request::shellOpen))
            targets.push_back(request.text);
        return targets;
    }

    test::RecordingSeam seam;
    CLinkLabel link{QStringLiteral("View User Manual")};
    QLabel* label = &link;
};

// The link opens when the mouse button goes down, released or not.
TEST_F(LinkLabelTest, OpensItsTargetOnButtonDown) {
    link.SetLink(true, "mailto: someone@example.test");
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_EQ(Opened(), std::vector<std::string>{"mailto: someone@example.test"});
    QTest::mouseRelease(label, Qt::LeftButton);
    QTest::mousePress(label, Qt::RightButton);
    EXPECT_EQ(Opened().size(), 1u);
}

TEST_F(LinkLabelTest, AnEmptyTargetOpensTheLabelsOwnText) {
    link.setText("readme.txt");
    link.SetLink(true, "");
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_EQ(Opened(), std::vector<std::string>{"readme.txt"});
}

TEST_F(LinkLabelTest, ALabelThatIsNoLinkLeavesTheMouseToTheDialog) {
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));  // not yet a link
    link.SetLink(true, "target").SetLinkCursor(LoadCursor(IDC_HAND_CURSOR));
    EXPECT_FALSE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(label->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(label->cursor().hotSpot(), QPoint(6, 0));
    link.SetLink(false, "target");
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_TRUE(Opened().empty());
    link.SetLink(true, "target");
    QTest::mousePress(label, Qt::LeftButton);
    EXPECT_EQ(Opened().size(), 1u);
}

// The pixels of a label drawn in `colour`, on a face of the palette's window
// colour.
int PixelsOf(QLabel& label, const QColor& colour) {
    const QImage image = label.grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

// Guards against a fixed blue that a dark palette makes unreadable: the text
// takes the palette's link colour, whatever the palette.
TEST_F(LinkLabelTest, TextTakesThePalettesLinkColourAndUnderlineOnlyChangesTheFont) {
    const QFont before = label->font();
    link.SetUnderline(true);
    EXPECT_TRUE(label->font().underline());
    link.SetUnderline(false);
    EXPECT_FALSE(label->font().underline());
    EXPECT_EQ(label->font().family(), before.family());
    EXPECT_EQ(label->font().pointSizeF(), before.pointSizeF());

    for (const auto& [window, linkColour] :
         {std::pair{QColor(240, 240, 240), QColor(0, 0, 255)},
          std::pair{QColor(30, 30, 30), QColor(120, 180, 255)}}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, window.lightness() > 128 ? Qt::black : Qt::white);
        palette.setColor(QPalette::Link, linkColour);
        label->setPalette(palette);
        label->adjustSize();
        EXPECT_GE(PixelsOf(link, linkColour), 10) << linkColour.name().toStdString();
        EXPECT_EQ(PixelsOf(link, palette.color(QPalette::WindowText)), 0);
    }
}

class AnimatedIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QApplication::setWindowIcon(CMainApp::LoadAppIcon());
        window.setWindowIcon(QApplication::windowIcon());
        icon.LoadFrames(IDB_ANIMATION, 6, QColor(0, 0, 255));
        // Each frame the window shows is a tick; a job ends after its ticks.
        QObject::connect(&window, &QWidget::windowIconChanged, [this](const QIcon& shown) {
            if (!icon.IsRunning()) return;
            m_ticks.push_back(icon.GetCurFrame());
            m_shown = shown;
            if (--m_nStopAfter == 0) icon.Stop();
        });
        window.show();
    }

    // Frame n as drawn in bitmap 151, its blue made transparent.
    static QImage Frame(int n) {
        QImage frame = LoadPicture(IDB_ANIMATION)
                           .convertToFormat(QImage::Format_ARGB32)
                           .copy(16 * n, 0, 16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (frame.pixelColor(x, y) == QColor(0, 0, 255))
                    frame.setPixelColor(x, y, Qt::transparent);
        return frame;
    }
    QImage ShownImage() const {
        return window.windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    bool ShowsAppIcon() const {
        return window.windowIcon().cacheKey() == QApplication::windowIcon().cacheKey();
    }

    // One job that ends after `ticks` timer ticks.
    void RunJob(int ticks) {
        m_nStopAfter = ticks;
        icon.Start(&window);
        const std::size_t before = m_ticks.size();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_ticks.size() == before + static_cast<std::size_t>(ticks); }, 5000));
        QTest::qWait(450);  // no tick after the stop
        EXPECT_EQ(m_ticks.size(), before + static_cast<std::size_t>(ticks));
        EXPECT_FALSE(icon.IsRunning());
    }

    QWidget window;
    CAnimatedIcon icon;
    std::vector<int> m_ticks;
    QIcon m_shown;
    int m_nStopAfter = 0;
};

TEST_F(AnimatedIconTest, FramesAreTheStripsSixPicturesThroughTheirMask) {
    const QImage strip = LoadPicture(IDB_ANIMATION);
    EXPECT_EQ(strip.size(), QSize(96, 16));
    EXPECT_EQ(strip.pixelColor(0, 0), QColor(0, 0, 255));
    icon.Start(&window);
    for (int n = 0; n < 6; ++n) {
        ASSERT_TRUE(icon.ShowNextFrame());
        EXPECT_EQ(icon.GetCurFrame(), n);
        EXPECT_EQ(ShownImage(), Frame(n));
        EXPECT_EQ(ShownImage().pixelColor(0, 0).alpha(), 0);
    }
    ASSERT_TRUE(icon.ShowNextFrame());
    EXPECT_EQ(icon.GetCurFrame(), 0);
    icon.Stop();
    EXPECT_TRUE(ShowsAppIcon());
}

// Guards the sequence across jobs: a job that stopped after frame 2 is
// followed by one whose first tick shows frame 3; each stop brings the
// application's icon back.
TEST_F(AnimatedIconTest, TimerTicksCycleTheFramesAcrossTwoJobs) {
    RunJob(3);
    EXPECT_EQ(m_ticks, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(icon.GetCurFrame(), 2);
    EXPECT_TRUE(ShowsAppIcon());

    RunJob(1);
    EXPECT_EQ(icon.GetCurFrame(), 3);
    EXPECT_TRUE(ShowsAppIcon());

    RunJob(5);  // frames 4, 5, 0, 1, 2
    EXPECT_EQ(m_ticks, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1, 2}));
    EXPECT_EQ(icon.GetCurFrame(), 2);
    EXPECT_EQ(icon.GetStartCount(), 3);
}

TEST_F(AnimatedIconTest, AJobThatEndsBeforeTheFirstTickChangesNothing) {
    icon.Start(&window);
    icon.Stop();
    QTest::qWait(300);
    EXPECT_TRUE(m_ticks.empty());
    EXPECT_TRUE(ShowsAppIcon());
    EXPECT_EQ(icon.GetCurFrame(), -1);
}

TEST_F(AnimatedIconTest, WithoutFramesStepsDoNothing) {
    CAnimatedIcon none;
    EXPECT_FALSE(none.LoadFrames(IDB_ANIMATION, 0, Qt::red));
    EXPECT_FALSE(none.ShowNextFrame());
    CAnimatedIcon missing;
    EXPECT_TRUE(missing.LoadFrames(9999, 6, Qt::red));  // no such bitmap
    missing.Start(&window);
    EXPECT_FALSE(missing.ShowNextFrame());
    missing.Stop();
    EXPECT_TRUE(ShowsAppIcon());
}

TEST(PicturesTest, IconsAndCursorHaveTheirSizes) {
    EXPECT_EQ(LoadPicture(IDI_APP).size(), QSize(16, 16));
    EXPECT_EQ(LoadPicture(IDI_ABOUT).size(), QSize(32, 32));
    EXPECT_TRUE(LoadPicture(4711).isNull());
    const std::optional<QCursor> hand = LoadCursor(IDC_HAND_CURSOR);
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(hand->hotSpot(), QPoint(6, 0));
    // The hot spot is on the fingertip, the hand's topmost drawn pixel.
    EXPECT_GT(hand->pixmap().toImage().pixelColor(6, 0).alpha(), 0);
}

}  // namespace
}  // namespace folvex
