// The About and Help pages, and the layout of every dialog template: no
// control outside its dialog, none over another, no text cut off.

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
#include "platform/ModuleFolder.h"
#include "platform/SystemVersion.h"
#include "platform/gui/PropertyPage.h"
#include "platform/gui/PropertySheet.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using test::RecordingSeam;

class StubVersionApp : public CMainApp {
  public:
    bool GetSystemVersion(std::string& text) const override {
        if (m_bFail) return false;
        text += "Test System 1.0 (Kernel 9.9)\n";
        return true;
    }
    bool m_bFail = false;
};

template <class App>
class InfoPagesTest : public ::testing::Test {
  protected:
    // Shows page nPage of a sheet built as start-up builds it.
    void Show(int nPage) {
        sheet = std::make_unique<CMyPropertySheet>(nullptr, dir / "Folvex.cfg");
        app.m_pMainWnd = sheet.get();
        sheet->Create();
        sheet->SetActivePage(nPage);
        page = sheet->GetPage(nPage);
    }
    void TearDown() override {
        sheet.reset();
        app.m_pMainWnd = nullptr;
    }
    QString Text(int id) const { return qobject_cast<QLabel*>(page->GetControlWidget(id))->text(); }
    QLabel* Label(int id) const { return qobject_cast<QLabel*>(page->GetControlWidget(id)); }
    std::vector<std::string> Opened() const {
        std::vector<std::string> targets;
        for (const auto& request : seam.RequestsOf(RecordingSeam::Request::shellOpen))
            targets.push_back(request.text);
        return targets;
    }
    // The label's text, wrapped at its width, fits its height.
    static void ExpectFits(QLabel* label) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->text().toStdString();
    }

    test::TempDir dir;
    RecordingSeam seam;
    App app;
    std::unique_ptr<CMyPropertySheet> sheet;
    CPropertyPage* page = nullptr;
};

using AboutPageTest = InfoPagesTest<StubVersionApp>;
using HostAboutPageTest = InfoPagesTest<CMainApp>;
using HelpPageTest = InfoPagesTest<CMainApp>;

TEST_F(AboutPageTest, ShowsTitleSystemDeclarationAndTheFeedbackLink) {
    Show(2);
    EXPECT_EQ(Text(IDC_VERSION), "Folvex1.0 beta3");
    EXPECT_EQ(Text(IDC_SYS_VERSION), "Test System 1.0 (Kernel 9.9)\n");
    EXPECT_TRUE(Text(IDC_DECLARATION).startsWith("Folvex1.0 beta3 is freeware."));
    EXPECT_EQ(Text(IDC_FEEDBACK), "Email: folvex@mail.test");
    EXPECT_EQ(Label(IDC_ABOUT_ICON)->pixmap().size(), QSize(32, 32));
    for (int id : {IDC_VERSION, IDC_DECLARATION, IDC_FEEDBACK}) ExpectFits(Label(id));

    QLabel* link = Label(IDC_FEEDBACK);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().hotSpot(), QPoint(6, 0));
    QTest::mousePress(link, Qt::LeftButton);
    EXPECT_EQ(Opened(), std::vector<std::string>{
                            "mailto: folvex@mail.test?subject=Feedback -- Folvex1.0 beta3"});
    EXPECT_TRUE(seam.RequestsOf(RecordingSeam::Request::messageBox).empty());
}

TEST_F(AboutPageTest, SaysUnkownVersionWhenTheSystemCannotBeDescribed) {
    app.m_bFail = true;
    Show(2);
    EXPECT_EQ(Text(IDC_SYS_VERSION), "Unkown version");
}

TEST_F(HostAboutPageTest, DescribesTheHostSystem) {
    Show(2);
    std::string expected;
    ASSERT_TRUE(GetSystemVersion(expected));
    EXPECT_EQ(Text(IDC_SYS_VERSION).toStdString(), expected);
}

// The help text as the program's string 115 holds it: leading blanks, the
// empty line, and no blank after "help,".
TEST_F(HelpPageTest, ShowsTheHelpTextAndOpensTheManualBesideTheProgram) {
    Show(3);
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
    EXPECT_EQ(Text(IDC_HELP_TEXT), help);
    ExpectFits(Label(IDC_HELP_TEXT));
    EXPECT_EQ(Text(IDC_MANUAL_LINK), "View User Manual");
    ExpectFits(Label(IDC_MANUAL_LINK));

    QTest::mousePress(Label(IDC_MANUAL_LINK), Qt::LeftButton);
    QTest::keyClick(sheet->GetSafeHwnd(), Qt::Key_F1);
    const std::string manual = ModuleFolder() + "User Manual.htm";
    EXPECT_EQ(Opened(),
              (std::vector<std::string>{manual, manual}));  // the link and F1 open the same file
}

// A page of any of the program's templates, with no behaviour of its own.
class BarePage : public CPropertyPage {
  public:
    explicit BarePage(int nTemplate) : CPropertyPage(nTemplate) {}
};

class TemplateLayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(TemplateLayoutTest, ControlsFitTheirDialogAndEachOther) {
    BarePage page(GetParam());
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&page);
    sheet.Create();
    const DialogTemplate* tmpl = page.GetTemplate();
    ASSERT_NE(tmpl, nullptr);
    const QRect dialog(QPoint(0, 0), page.GetTemplateSize());

    struct Placed {
        const ControlTemplate* control;
        QWidget* widget;
    };
    std::vector<Placed> placed;
    const std::vector<QWidget*> widgets = page.GetControlWidgets();
    ASSERT_EQ(widgets.size(), tmpl->controls.size());
    for (std::size_t i = 0; i < widgets.size(); ++i)
        placed.push_back({&tmpl->controls[i], widgets[i]});

    for (const Placed& p : placed) {
        const std::string what = std::to_string(p.control->id) + " \"" + p.control->text + "\"";
        const QRect rect = p.widget->geometry();
        EXPECT_TRUE(dialog.contains(rect)) << what;
        const QFontMetrics metrics(p.widget->font());
        const QString text = QString::fromUtf8(p.control->text);
        if (auto* label = qobject_cast<QLabel*>(p.widget); label != nullptr && !text.isEmpty()) {
            EXPECT_LE(label->heightForWidth(rect.width()), rect.height()) << what;
        } else if (auto* check = qobject_cast<QCheckBox*>(p.widget)) {
            EXPECT_LE(check->sizeHint().width(), rect.width()) << what;
            EXPECT_LE(metrics.height(), rect.height()) << what;
        } else if (auto* radio = qobject_cast<QRadioButton*>(p.widget)) {
            EXPECT_LE(radio->sizeHint().width(), rect.width()) << what;
            EXPECT_LE(metrics.height(), rect.height()) << what;
        } else if (qobject_cast<QAbstractButton*>(p.widget) != nullptr) {
            EXPECT_LE(metrics.horizontalAdvance(text) + 8, rect.width()) << what;
            EXPECT_LE(metrics.height() + 4, rect.height()) << what;
        } else if (qobject_cast<QGroupBox*>(p.widget) != nullptr) {
            EXPECT_LE(metrics.averageCharWidth() + metrics.horizontalAdvance(text) + 4,
                      rect.width())
                << what;
        } else if (qobject_cast<QLineEdit*>(p.widget) != nullptr) {
            EXPECT_LE(metrics.height() + 4, rect.height()) << what;
        }
    }

    // No control over another, but for a group box round the ones it holds.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const QRect a = placed[i].widget->geometry();
            const QRect b = placed[j].widget->geometry();
            if (!a.intersects(b)) continue;
            const bool aGroup = placed[i].control->kind == ControlKind::GroupBox;
            const bool bGroup = placed[j].control->kind == ControlKind::GroupBox;
            if ((aGroup && a.contains(b)) || (bGroup && b.contains(a))) continue;
            ADD_FAILURE() << placed[i].control->id << " \"" << placed[i].control->text
                          << "\" overlaps " << placed[j].control->id << " \""
                          << placed[j].control->text << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateLayoutTest,
                         ::testing::Values(IDD_PAGE_MAKE, IDD_PAGE_SET, IDD_PAGE_ABOUT,
                                           IDD_PAGE_HELP, IDD_CLONE));

}  // namespace
}  // namespace folvex
