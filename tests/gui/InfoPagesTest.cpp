// The About and Help pages, and the layout of every page and the clone
// dialog: no control outside its page, none over another, no text cut off,
// at any length of the system description.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "gui/RecordingSeam.h"
#include "pages/CloneDlg.h"
#include "platform/ModuleFolder.h"
#include "platform/SystemVersion.h"
#include "res/StringTable.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::RecordingSeam;

// Puts a text chosen by the test in place of the host's system description, or makes the query
// fail, so what the About page shows does not depend on the machine.
class StubVersionApp : public CMainApp {
  public:
    bool GetSystemVersion(std::string& text) const override {
        if (m_bFail) return false;
        // Appends to the caller's string instead of replacing it; on failure the string is left
        // untouched.
        text += m_strSystem;
        return true;
    }
    bool m_bFail = false;
    std::string m_strSystem = "Test System 1.0 (Kernel 9.9)\n";
};

// The application type is a parameter, so the same fixture can run with the stub above or with the
// real CMainApp. A test sets up the application first and then calls Show, which builds the sheet
// and picks the page to examine.
template <class App>
class InfoPagesTest : public ::testing::Test {
  protected:
    // Shows page nPage of a sheet built as start-up builds it.
    void Show(int nPage) {
        // The configuration file lies in the temporary folder, apart from any real settings. The
        // callback captures the fixture and asks its application when called, so a change to the
        // stub has to be made before Show.
        sheet = std::make_unique<CMyPropertySheet>(
            dir / "Folvex.cfg", [this](std::string& text) { return app.GetSystemVersion(text); });
        sheet->show();
        sheet->SetActivePage(nPage);
        page = sheet->GetPage(nPage);
    }
    // Destroys the sheet while the application its callback refers to still exists.
    void TearDown() override { sheet.reset(); }
    // Finds a label by its object name and, if there is none, reports the name that was looked
    // for.
    QLabel* Label(const char* name) const {
        auto* label = page->findChild<QLabel*>(name);
        EXPECT_NE(label, nullptr) << name;
        return label;
    }
    QString Text(const char* name) const { return Label(name)->text(); }
    // Collects what the program asked the shell to open. The seam only records these requests, so
    // no mail program or browser starts.
    std::vector<std::string> Opened() const {
        std::vector<std::string> targets;
        for (const auto& request : seam.RequestsOf(RecordingSeam::Request::shellOpen))
            targets.push_back(request.text);
        return targets;
    }
    // The label's text, wrapped at its width, fits its height.
    static void ExpectFits(QLabel* label) {
        // heightForWidth gives the height the text needs when wrapped at the label's present
        // width. A larger value than the real height means that lines are cut off at the bottom.
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->text().toStdString();
    }

    test::TempDir dir;
    RecordingSeam seam;
    App app;
    std::unique_ptr<CMyPropertySheet> sheet;
    QWidget* page = nullptr;
};

using AboutPageTest = InfoPagesTest<StubVersionApp>;
using HostAboutPageTest = InfoPagesTest<CMainApp>;
using HelpPageTest = InfoPagesTest<CMainApp>;

TEST_F(AboutPageTest, ShowsTitleSystemDeclarationAndTheFeedbackLink) {
    // Page indices count from 0; 2 is the About page and 3 the Help page.
    Show(2);
    EXPECT_EQ(Text("version"), "Folvex1.0 beta3");
    EXPECT_EQ(Text("sysVersion"), "Test System 1.0 (Kernel 9.9)\n");
    EXPECT_TRUE(Text("declaration").startsWith("Folvex1.0 beta3 is freeware."));
    EXPECT_EQ(Text("feedback"), "Email: folvex@mail.test");
    EXPECT_EQ(Label("aboutIcon")->pixmap().size(), QSize(32, 32));
    for (const char* name : {"version", "sysVersion", "declaration", "feedback"})
        ExpectFits(Label(name));

    QLabel* link = Label("feedback");
    EXPECT_EQ(link->foregroundRole(), QPalette::Link);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().hotSpot(), QPoint(6, 0));
    // Pressing the button is enough to open the link; no release is sent.
    QTest::mousePress(link, Qt::LeftButton);
    EXPECT_EQ(Opened(), std::vector<std::string>{
                            "mailto: folvex@mail.test?subject=Feedback -- Folvex1.0 beta3"});
    EXPECT_TRUE(seam.RequestsOf(RecordingSeam::Request::messageBox).empty());
}

TEST_F(AboutPageTest, SaysUnkownVersionWhenTheSystemCannotBeDescribed) {
    // Set before Show, which builds the sheet and the page that asks for the description.
    app.m_bFail = true;
    Show(2);
    EXPECT_EQ(Text("sysVersion"), "Unkown version");
}

TEST_F(HostAboutPageTest, DescribesTheHostSystem) {
    Show(2);
    std::string expected;
    // The expected text comes from the same query the real application should rely on, so the test
    // holds on any host without naming a system.
    ASSERT_TRUE(GetSystemVersion(expected));
    EXPECT_EQ(Text("sysVersion").toStdString(), expected);
}

// The help text as the program's string 115 holds it: leading blanks, the
// empty line, and no blank after "help,".
TEST_F(HelpPageTest, ShowsTheHelpTextAndOpensTheManualBesideTheProgram) {
    Show(3);
    // The adjacent literals are joined into one string, so the breaks between them mean nothing;
    // only the \n characters are line breaks in the help text.
    const QString help = QString::fromUtf8(
        "  This software helps you making a tree list file, which graphically displays the folder "
        "structure of "
        "a drive or path. The function is similar to that of the DOS command tree.\n  The "
        "advantage of Folvex "
        "to DOS command tree is:\n1. Folvex is a Windows GUI program, which has a friendly user "
        "interface.\n2. "
        "Folvex offers more options for users, such as tree level option and rules' "
        "customization.\n3. Not all "
        "Windows systems support tree.\n\n  For more detailed help,see user manual.");
    EXPECT_EQ(Text("helpText"), help);
    ExpectFits(Label("helpText"));
    EXPECT_EQ(Text("manualLink"), "View User Manual");
    ExpectFits(Label("manualLink"));

    QTest::mousePress(Label("manualLink"), Qt::LeftButton);
    QTest::keyClick(sheet.get(), Qt::Key_F1);
    // No separator is added between folder and file name, so ModuleFolder() has to end with one.
    const std::string manual = ModuleFolder() + "User Manual.htm";
    EXPECT_EQ(Opened(),
              (std::vector<std::string>{manual, manual}));  // the link and F1 open the same file
}

// Every control of a window inside it, none over another but for a group
// box round the ones it frames, and no text cut off.
void ExpectLaidOut(QWidget& window) {
    // Works in the window's own coordinates. It first collects the controls, then checks each one
    // against the window and its own text, and finally compares every pair for overlap.
    const QRect inside = window.rect();
    std::vector<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the child would show if the window did, so hidden controls are
        // left out whatever the state of the window itself.
        if (!child->isVisibleTo(&window)) continue;
        // The parts of a compound control (a list's viewport, a spin box's
        // edit) are its own business.
        QWidget* parent = child->parentWidget();
        // findChildren goes down through all levels, so this keeps only direct children of the
        // window and those placed inside a group box.
        if (parent != &window && qobject_cast<QGroupBox*>(parent) == nullptr) continue;
        controls.push_back(child);
    }
    // Without this, a window with no controls would pass every check below.
    ASSERT_GT(controls.size(), 1u);
    // A control inside a group box has a position relative to that box; mapping it to the window
    // makes all rectangles comparable.
    const auto where = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint()), w->size()); };
    const auto what = [](QWidget* w) {
        return w->objectName().toStdString() + " " + w->metaObject()->className();
    };
    for (QWidget* control : controls) {
        const QRect rect = where(control);
        EXPECT_TRUE(inside.contains(rect)) << what(control);
        const QFontMetrics metrics(control->font());
        // A label showing a picture has no text to measure. It also matches none of the branches
        // below, so it is checked only for its place.
        if (auto* label = qobject_cast<QLabel*>(control);
            label != nullptr && label->pixmap().isNull()) {
            if (!label->text().isEmpty()) {
                // The height asked for includes the label's margin while the contents are compared
                // without it, so the margin is taken off twice, for top and bottom: with a margin
                // of 2, a wanted height of 20 counts as 16.
                EXPECT_LE(
                    label->heightForWidth(label->contentsRect().width()) - label->margin() * 2,
                    label->contentsRect().height())
                    << what(control) << " \"" << label->text().toStdString() << "\"";
            }
            // A label that does not wrap keeps its text on the lines it has, so the width can cut
            // it off even when the height is enough.
            if (!label->wordWrap()) {
                EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
                    << what(control);
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            // The size hint covers what surrounds the text too, such as a frame or a check mark,
            // so it is used for the width. For the height only the text has to fit.
            EXPECT_LE(button->sizeHint().width(), rect.width()) << what(control);
            EXPECT_LE(metrics.height(), rect.height()) << what(control);
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            EXPECT_LE(metrics.horizontalAdvance(group->title()), rect.width()) << what(control);
        } else if (qobject_cast<QLineEdit*>(control) != nullptr) {
            // Only the height is checked, because a line edit scrolls a text wider than itself.
            EXPECT_LE(metrics.height(), rect.height()) << what(control);
        }
    }
    // Starting j after i compares each pair once and never a control with itself.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a = where(controls[i]);
            const QRect b = where(controls[j]);
            // Controls that merely touch do not intersect: one covering columns 0 to 9 and one
            // starting at column 10 pass.
            if (!a.intersects(b)) continue;
            const bool aGroup = qobject_cast<QGroupBox*>(controls[i]) != nullptr;
            const bool bGroup = qobject_cast<QGroupBox*>(controls[j]) != nullptr;
            // A group box may lie round another control only if it contains it completely; a
            // control sticking out over the frame is still reported.
            if ((aGroup && a.contains(b)) || (bGroup && b.contains(a))) continue;
            ADD_FAILURE() << what(controls[i]) << " overlaps " << what(controls[j]);
        }
    }
}

// The parameter is the index of the page to show. The stub application keeps the system
// description the same on every machine, so the layout does not vary with it.
class PageLayoutTest : public InfoPagesTest<StubVersionApp>,
                       public ::testing::WithParamInterface<int> {};

TEST_P(PageLayoutTest, ControlsFitTheirPageAndEachOther) {
    Show(GetParam());
    // Lets pending layout events run first, so that the final geometry is measured.
    QApplication::processEvents();
    ExpectLaidOut(*page);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLayoutTest, ::testing::Values(0, 1, 2, 3));

// Guards against the system description running into the notice under it:
// a long one wraps onto as many lines as it needs and the page grows.
TEST_F(AboutPageTest, ALongSystemDescriptionPushesTheNoticeDown) {
    app.m_strSystem = std::string(
        "Example Enterprise Linux Server with a rather long distribution name, "
        "release 24.10 long-term support edition for servers (Kernel 6.12.0-generic-x86)\n");
    // Keeps the sample long enough for the test to mean something if someone shortens the text.
    ASSERT_GE(app.m_strSystem.size(), 150u);
    Show(2);
    QApplication::processEvents();
    EXPECT_EQ(Text("sysVersion").toStdString(), app.m_strSystem);
    QLabel* system = Label("sysVersion");
    // Proves that the text really wrapped, onto three lines or more; a description on one line
    // would push nothing down.
    EXPECT_GE(system->height(), 3 * system->fontMetrics().height());
    ExpectFits(system);
    const QRect below(Label("version")->mapTo(page, QPoint()), Label("version")->size());
    // The subtraction of 1 gives the last pixel row of the description. With a top of 40 and a
    // height of 45 that is row 84, so the label under it must start at 85 or lower.
    EXPECT_GT(below.top(), system->mapTo(page, QPoint()).y() + system->height() - 1);
    ExpectLaidOut(*page);
}

// The dialog is shown without a modal loop, so the test can go on and measure it at once.
TEST(CloneDlgLayoutTest, ControlsFitTheDialogAndEachOther) {
    CCloneDlg dialog;
    dialog.show();
    QApplication::processEvents();
    ExpectLaidOut(dialog);
}

}  // namespace
}  // namespace folvex
