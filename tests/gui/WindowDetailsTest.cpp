// Details of the window that its rewrite had lost: where the focus starts,
// no default button on any page, radio buttons out of the Tab order, small
// letters in the extension edit whatever way they arrive, a rule list that
// keeps its selection, a title readable on any palette, the Rules page's
// group boxes side by side, and the manual link's box in the frame colour;
// a rule just added selected, and the level field shown disabled with
// "All levels".

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QListWidget>
#include <QMimeData>
#include <QPalette>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <map>

#include "gui/MakePageFixture.h"
#include "pages/PageHelp.h"
#include "pages/PageSet.h"

namespace folvex::test {
namespace {

class WindowDetailsTest : public MakePageFixture {
  protected:
    void ShowPage(int page) {
        QTabBar* tabs = Sheet().GetTabControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        ASSERT_EQ(Sheet().GetActiveIndex(), page);
    }
    template <class W = QWidget>
    W* RulesControl(const char* name) const {
        auto* widget = Sheet().GetPageSet()->findChild<W*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The widgets Tab reaches, `steps` presses from the focus (Shift+Tab
    // backwards).
    std::vector<QWidget*> Tabbing(int steps, bool backwards) {
        std::vector<QWidget*> reached;
        for (int i = 0; i < steps; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr) break;
            QTest::keyClick(focus, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
            reached.push_back(QApplication::focusWidget());
        }
        return reached;
    }
};

TEST_F(WindowDetailsTest, FocusStartsOnTheFolderField) {
    Show();
    QApplication::setActiveWindow(&Sheet());
    EXPECT_EQ(Focused(), Control("folder"));
}

// Guards against "Add" drawn as the default button and Enter in the name
// field or on the rule list adding a rule.
TEST_F(WindowDetailsTest, NoPageHasADefaultButtonAndEnterAddsNoRule) {
    AddUserRule("Code", {"h"});
    Show();
    for (int page = 0; page < Sheet().GetPageCount(); ++page) {
        for (QPushButton* button : Sheet().GetPage(page)->findChildren<QPushButton*>()) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
        }
    }
    ShowPage(1);
    auto* name = RulesControl<QLineEdit>("ruleName");
    auto* rules = RulesControl<QListWidget>("ruleList");
    struct Row {
        const char* name;
        QWidget* target;
        Qt::Key key;
    };
    const Row rows[] = {
        {"Return in the name", name, Qt::Key_Return},
        {"Enter in the name", name, Qt::Key_Enter},
        {"Return on the rule list", rules, Qt::Key_Return},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        name->setFocus();
        QTest::keyClicks(name, "Fresh");
        row.target->setFocus();
        QTest::keyClick(row.target, row.key);
        EXPECT_EQ(Sheet().GetRuleList()->GetCount(), 1);
        EXPECT_EQ(rules->count(), 3);
        EXPECT_TRUE(Messages().empty());
        for (QPushButton* button : Sheet().GetPageSet()->findChildren<QPushButton*>())
            EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        name->clear();
    }
}

// Guards against a radio button that joins the Tab order once it was
// clicked or moved to with an arrow key.
TEST_F(WindowDetailsTest, RadioButtonsStayOutOfTheTabOrder) {
    Show();
    auto* all = Control<QRadioButton>("allLevels");
    auto* limited = Control<QRadioButton>("limitedLevels");
    struct Row {
        const char* name;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"nothing done", [] {}},
        {"clicked", [this] { Click("limitedLevels"); }},
        {"clicked back", [this] { Click("allLevels"); }},
        {"arrow key",
         [this, all] {
             Click("allLevels");
             QTest::keyClick(
                 QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : all,
                 Qt::Key_Down);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        Edit("folder")->setFocus();
        for (const bool backwards : {false, true}) {
            for (QWidget* reached : Tabbing(30, backwards)) {
                EXPECT_NE(reached, all) << (backwards ? "Shift+Tab" : "Tab");
                EXPECT_NE(reached, limited) << (backwards ? "Shift+Tab" : "Tab");
            }
        }
    }
}

// Guards against pasted capitals in the extension edit ("*.PNG").
TEST_F(WindowDetailsTest, EveryCapitalThatReachesTheExtensionEditBecomesSmall) {
    AddUserRule("Pictures", {});
    m_sheet->GetData().GetSetData().m_nRuleSel = 2;
    Show();
    ShowPage(1);
    QTest::mouseClick(RulesControl<QPushButton>("editRule"), Qt::LeftButton);
    auto* ext = RulesControl<QLineEdit>("ext");
    ASSERT_TRUE(ext->isEnabled());
    struct Row {
        const char* name;
        std::function<void()> enter;
    };
    const Row rows[] = {
        {"typed", [ext] { QTest::keyClicks(ext, "PnG"); }},
        {"pasted",
         [ext] {
             QApplication::clipboard()->setText("PnG");
             QTest::keyClick(ext, Qt::Key_V, Qt::ControlModifier);
         }},
        {"inserted as by a drop", [ext] { ext->insert("PnG"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ext->setFocus();
        ext->clear();
        row.enter();
        EXPECT_EQ(ext->text().toStdString(), "png");
        QTest::mouseClick(RulesControl<QPushButton>("addExt"), Qt::LeftButton);
        const auto* list = RulesControl<QListWidget>("extList");
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text().toStdString(), "*.png");
        RulesControl<QListWidget>("extList")->item(0)->setSelected(true);
        QTest::mouseClick(RulesControl<QPushButton>("deleteExt"), Qt::LeftButton);
        ASSERT_EQ(list->count(), 0);
    }
}

// Guards against Ctrl+click clearing the rule list's selection, a state
// the user cannot reach otherwise.
TEST_F(WindowDetailsTest, TheUserCannotEmptyTheRuleListsSelection) {
    AddUserRule("Code", {"h"});
    Show();
    ShowPage(1);
    auto* rules = RulesControl<QListWidget>("ruleList");
    const auto clickRow = [rules](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(rules->viewport(), Qt::LeftButton, modifiers,
                          rules->visualItemRect(rules->item(row)).center());
    };
    clickRow(2, {});
    ASSERT_EQ(Sheet().GetData().GetCurRuleIndex(), 2);
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(rules->selectedItems().size(), 1);
    EXPECT_EQ(Sheet().GetData().GetCurRuleIndex(), 2);
    QTest::keyClick(rules, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(rules->selectedItems().size(), 1);
    // Below the last entry.
    QTest::mouseClick(rules->viewport(), Qt::LeftButton, {},
                      QPoint(5, rules->viewport()->height() - 2));
    EXPECT_EQ(rules->selectedItems().size(), 1);
    EXPECT_EQ(Sheet().GetData().GetCurRuleIndex(), 2);
    // Another rule is still chosen as usual.
    clickRow(0, Qt::ControlModifier);
    EXPECT_EQ(Sheet().GetData().GetCurRuleIndex(), 0);
}

// The relative luminance and contrast ratio of the accessibility
// guidelines, written here apart from the window's.
double Luminance(const QColor& color) {
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
    const double hi = std::max(Luminance(a), Luminance(b));
    const double lo = std::min(Luminance(a), Luminance(b));
    return (hi + 0.05) / (lo + 0.05);
}

// Guards against the engraved title at 1.3:1 on a dark palette: the colour
// most of the title's pixels have (its face, not the one-pixel highlight)
// against the window's.
TEST_F(WindowDetailsTest, TheTitleIsReadableOnEveryPalette) {
    Show();
    QPalette dark(QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    const std::pair<const char*, QPalette> palettes[] = {
        {"default", Sheet().palette()},
        {"light", QPalette(QColor(240, 240, 240))},
        {"dark", dark},
    };
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        Sheet().setPalette(palette);
        const QRect area = Sheet().GetTitleRect();
        const QImage image = Sheet().grab(area).toImage();
        const QColor face = palette.color(QPalette::Window);
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != face) ++counts[image.pixel(x, y)];
        ASSERT_FALSE(counts.empty());
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](auto& a, auto& b) { return a.second < b.second; });
        const QColor text = QColor::fromRgb(most->first);
        EXPECT_GE(Contrast(text, face), 3.0)
            << text.name().toStdString() << " on " << face.name().toStdString();
    }
}

// Guards against "Rule's properties" sitting higher than "Preset rules":
// the boxes share their top and bottom, and inside them the first controls
// start at one height, as in the template (the extension list a dialog unit
// above the rule name's edit).
TEST_F(WindowDetailsTest, TheRulesPagesGroupBoxesAlign) {
    Show();
    ShowPage(1);
    QWidget* page = Sheet().GetPageSet();
    const QRect preset = RulesControl<QGroupBox>("presetGroup")->geometry();
    const QRect properties = RulesControl<QGroupBox>("propertiesGroup")->geometry();
    EXPECT_EQ(preset.top(), properties.top());
    EXPECT_EQ(preset.bottom(), properties.bottom());
    EXPECT_LT(preset.right(), properties.left());
    const auto topOf = [page, this](const char* name) {
        QWidget* widget = RulesControl(name);
        return widget->mapTo(page, QPoint(0, 0)).y();
    };
    EXPECT_NEAR(topOf("extList"), topOf("ruleName"), 2);
    EXPECT_NEAR(topOf("ext"), topOf("ruleName"), 3);
}

// Guards against the manual link's box drawn in the link colour: its
// border has the colour of the help text's box.
TEST_F(WindowDetailsTest, TheManualLinksBoxHasTheFrameColour) {
    Show();
    ShowPage(3);
    QWidget* help = Sheet().GetPageHelp();
    auto* text = help->findChild<QWidget*>("helpText");
    auto* link = help->findChild<QWidget*>("manualLink");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(link, nullptr);
    const QImage page = help->grab().toImage();
    const QPoint textLeft = text->geometry().topLeft() + QPoint(0, text->height() / 2);
    const QColor frame = page.pixelColor(textLeft);
    ASSERT_NE(frame, help->palette().color(QPalette::Window)) << "the help text has a box";
    // The link's box: the first pixel from the link's middle leftwards that
    // is not the face.
    const QPoint middle = link->mapTo(help, QPoint(link->width() / 2, link->height() / 2));
    const QColor face = help->palette().color(QPalette::Window);
    const QColor linkColour = link->palette().color(QPalette::Link);
    QColor border = face;
    for (int x = link->mapTo(help, QPoint(0, 0)).x() + 1; x >= 0 && border == face; --x)
        border = page.pixelColor(x, middle.y());
    EXPECT_EQ(border.name().toStdString(), frame.name().toStdString());
    EXPECT_NE(border.name().toStdString(), linkColour.name().toStdString());
}

// Guards against a rule just added left unselected, so that "Edit" edits
// the rule selected before it.
TEST_F(WindowDetailsTest, ARuleJustAddedIsSelectedAndEditedNext) {
    AddUserRule("Web", {"htm"});
    m_sheet->GetData().GetSetData().m_nRuleSel = 2;
    Show();
    ShowPage(1);
    auto* name = RulesControl<QLineEdit>("ruleName");
    auto* rules = RulesControl<QListWidget>("ruleList");
    ASSERT_EQ(rules->currentRow(), 2);
    name->setFocus();
    QTest::keyClicks(name, "Docs");
    QTest::mouseClick(RulesControl<QPushButton>("addRule"), Qt::LeftButton);
    ASSERT_EQ(rules->count(), 4);
    EXPECT_EQ(rules->currentRow(), 3);
    EXPECT_TRUE(rules->item(3)->isSelected());
    EXPECT_EQ(RulesControl<QListWidget>("extList")->count(), 0);

    QTest::mouseClick(RulesControl<QPushButton>("editRule"), Qt::LeftButton);
    auto* ext = RulesControl<QLineEdit>("ext");
    QTest::keyClicks(ext, "txt");
    QTest::mouseClick(RulesControl<QPushButton>("addExt"), Qt::LeftButton);
    QTest::mouseClick(RulesControl<QPushButton>("saveEdit"), Qt::LeftButton);
    const CRuleList& list = *Sheet().GetRuleList();
    ASSERT_EQ(list.GetCount(), 2);
    ASSERT_EQ(list.GetAt(0)->GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetExtension(0), "htm") << "the rule selected before is untouched";
    ASSERT_EQ(list.GetAt(1)->GetCount(), 1);
    EXPECT_EQ(list.GetAt(1)->GetExtension(0), "txt");
}

// Guards against a level field that looks as if it took a value while "All
// levels" is chosen, on a palette that keeps an edit's white for disabled
// fields, as some desktops' palettes do: disabled, it has the face's colour
// and the disabled text; enabled, the edit's white.
TEST_F(WindowDetailsTest, TheLevelFieldLooksDisabledWithAllLevels) {
    QPalette whiteDisabled = QApplication::palette();
    whiteDisabled.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(whiteDisabled);
    Show();
    auto* levels = Control<QSpinBox>("levels");
    // A point inside the field, left of the centred value.
    const auto fieldColour = [levels] {
        const QImage image = levels->grab().toImage();
        return image.pixelColor(4, image.height() / 2);
    };
    const QColor face = levels->palette().color(QPalette::Disabled, QPalette::Window);
    ASSERT_NE(face, QColor(Qt::white));
    struct Row {
        const char* mode;
        bool enabled;
        QColor colour;
    };
    const Row rows[] = {
        {"allLevels", false, face},
        {"limitedLevels", true, Qt::white},
        {"allLevels", false, face},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        Click(row.mode);
        EXPECT_EQ(levels->isEnabled(), row.enabled);
        EXPECT_EQ(fieldColour().name().toStdString(), row.colour.name().toStdString());
    }
    QApplication::setPalette(before);
}

}  // namespace
}  // namespace folvex::test
