// The Rules page in the real main sheet, driven by clicks and keys: rules
// added, cloned and deleted, extension lists edited, saved and cancelled,
// and what reaches the rule list, the current rule and the settings file.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainApp.h"
#include "app/MyPropertySheet.h"
#include "gui/ModalDriver.h"
#include "gui/RecordingSeam.h"
#include "job/ListJob.h"
#include "pages/PageSet.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "rules/SettingsSamples.h"
#include "rules/SheetData.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace folvex {
namespace {

using Request = test::RecordingSeam::Request;
using test::BoxKind;
using test::KindOf;
using Strings = std::vector<std::string>;

struct RuleSample {
    std::string name;
    Strings extensions;
};

// Enabled controls by state: no user rule (states 0 and 2), a user rule
// (9), a user rule being edited (5).
struct EnabledRow {
    const char* name;
    bool noUserRule, userRule, editing;
};
const EnabledRow kEnabledTable[] = {
    {"presetGroup", true, true, false}, {"ruleName", true, true, false},
    {"addRule", true, true, false},     {"ruleList", true, true, false},
    {"editRule", false, true, false},   {"cloneRule", false, true, false},
    {"deleteRule", false, true, false}, {"propertiesGroup", false, false, true},
    {"ext", false, false, true},        {"addExt", false, false, true},
    {"deleteExt", false, false, true},  {"saveEdit", false, false, true},
    {"cancelEdit", false, false, true}, {"extList", false, true, true},
};

class PageSetTest : public testing::Test {
  protected:
    void SetUp() override { test::MakeFolder(m_dir / "bin"); }

    // Beside where a copy of folvex-list goes.
    std::string Cfg() const { return m_dir / "bin/Folvex.cfg"; }

    // A settings file with these user rules and this Rules page selection.
    void WriteSettingsFile(const std::vector<RuleSample>& rules, int nRuleSel = -1) {
        CSheetData data;
        for (const RuleSample& sample : rules) {
            auto rule = std::make_unique<CRule>(sample.name);
            for (const std::string& extension : sample.extensions) rule->AddExtension(extension);
            data.GetRuleList()->AddTail(std::move(rule));
        }
        data.GetSetData().m_nRuleSel = nRuleSel;
        test::WriteFile(Cfg(), WriteSettings(data));
    }

    // Builds the sheet as start-up does, reading Cfg(), and shows `page`.
    void Open(int page = 1) {
        m_sheet = std::make_unique<CMyPropertySheet>(Cfg());
        m_sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_sheet.get()));
        ASSERT_TRUE(m_sheet->SetActivePage(page));
    }

    // Ends the sheet as "Exit" does, which writes Cfg(), and destroys it.
    void Close() {
        QTest::mouseClick(m_sheet->GetExitButton(), Qt::LeftButton);
        ASSERT_TRUE(m_sheet->HasEnded());
        m_sheet.reset();
    }

    CPageSet& Page() const { return *m_sheet->GetPageSet(); }
    QWidget* Control(const char* name) const { return Page().findChild<QWidget*>(name); }
    QListWidget* RuleList() const { return qobject_cast<QListWidget*>(Control("ruleList")); }
    QListWidget* ExtList() const { return qobject_cast<QListWidget*>(Control("extList")); }
    QLineEdit* NameEdit() const { return qobject_cast<QLineEdit*>(Control("ruleName")); }
    QLineEdit* ExtEdit() const { return qobject_cast<QLineEdit*>(Control("ext")); }
    QWidget* FocusWidget() const { return m_sheet->focusWidget(); }

    void Click(const char* name) {
        auto* button = qobject_cast<QPushButton*>(Control(name));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << "button " << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void ClickEntry(QListWidget* list, int row) {
        ASSERT_LT(row, list->count());
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void ClickRule(int row) { ClickEntry(RuleList(), row); }
    void ClickExt(int row) { ClickEntry(ExtList(), row); }

    void AddRule(const std::string& name) {
        QTest::keyClicks(NameEdit(), QString::fromStdString(name));
        Click("addRule");
    }
    void TypeExt(const QString& text) { QTest::keyClicks(ExtEdit(), text); }
    void PasteExt(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(ExtEdit(), Qt::Key_V, Qt::ControlModifier);
    }

    static Strings Entries(const QListWidget* list) {
        Strings entries;
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(list->item(i)->text().toStdString());
        return entries;
    }
    static int Selected(const QListWidget* list) {
        const auto selected = list->selectedItems();
        return selected.isEmpty() ? -1 : list->row(selected.first());
    }

    Strings RuleNames() const {
        Strings names;
        const CRuleList* rules = m_sheet->GetRuleList();
        for (int i = 0; i < rules->GetCount(); ++i) names.push_back(rules->GetAt(i)->GetName());
        return names;
    }
    Strings ExtensionsOf(int nPos) const {
        Strings extensions;
        const CRule* rule = m_sheet->GetRuleList()->GetAt(nPos);
        if (rule == nullptr) return {"(no rule)"};
        for (int i = 0; i < rule->GetCount(); ++i) extensions.push_back(rule->GetExtension(i));
        return extensions;
    }

    // The page's controls are enabled as the state table says for `state`.
    void ExpectEnabledFor(int state) const {
        for (const EnabledRow& row : kEnabledTable) {
            const bool expected = state == 5   ? row.editing
                                  : state == 9 ? row.userRule
                                               : row.noUserRule;
            EXPECT_EQ(Control(row.name)->isEnabled(), expected)
                << "control " << row.name << " in state " << state;
        }
        EXPECT_EQ(Page().Data().m_nState, state);
    }

    Strings MessageTexts() const {
        Strings texts;
        for (const Request& request : m_seam.RequestsOf(Request::messageBox))
            texts.push_back(request.text);
        return texts;
    }

    test::TempDir m_dir;
    test::RecordingSeam m_seam;
    std::unique_ptr<CMyPropertySheet> m_sheet;
};

const Strings kBuiltIns = {"All Dirs and Files", "Dirs Only"};

Strings With(Strings head, const Strings& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(PageSetTest, FreshPageShowsTheBuiltInRulesAndNoSelection) {
    Open();
    EXPECT_EQ(Entries(RuleList()), kBuiltIns);
    EXPECT_EQ(Selected(RuleList()), -1);
    ExpectEnabledFor(2);
    EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), -1);

    ClickRule(1);
    ExpectEnabledFor(0);
    EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), 1);
    EXPECT_TRUE(Entries(ExtList()).empty());
}

// Guards against a stored index that names no entry being kept or shown.
TEST_F(PageSetTest, StoredSelectionIsShownOnlyWhenItNamesAnEntry) {
    WriteSettingsFile({{"Web", {"htm", "css"}}}, 2);
    Open();
    EXPECT_EQ(Selected(RuleList()), 2);
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.htm", "*.css"}));
    ExpectEnabledFor(9);
    EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), 2);
    Close();

    WriteSettingsFile({{"Web", {"htm"}}}, 9);
    Open();
    EXPECT_EQ(Selected(RuleList()), -1);
    EXPECT_TRUE(Entries(ExtList()).empty());
    ExpectEnabledFor(2);
    EXPECT_EQ(Page().Data().m_nRuleSel, -1);
}

TEST_F(PageSetTest, NewRuleNamesAreUniqueWithoutRegardToCase) {
    WriteSettingsFile({{"Web", {"htm"}}}, 2);
    Open();
    const struct {
        const char* name;
        bool added;
    } cases[] = {
        {"all dirs and files", false},
        {"DIRS ONLY", false},
        {"web", false},
        {"WEB", false},
        {" Web", true},
        {"Docs", true},
        {"docs", false},
    };
    Strings expected = RuleNames();
    int selected = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_seam.Clear();
        AddRule(c.name);
        if (c.added) {
            expected.push_back(c.name);
            EXPECT_TRUE(m_seam.Requests().empty());
            selected = 1 + static_cast<int>(expected.size());
        } else {
            ASSERT_EQ(m_seam.Requests().size(), 1u);
            // The page's own box: OK, no icon.
            EXPECT_EQ(m_seam.Requests()[0].text, "This name already exists.");
            EXPECT_EQ(KindOf(m_seam.Requests()[0]), BoxKind(QMessageBox::Ok, QMessageBox::NoIcon));
        }
        EXPECT_EQ(RuleNames(), expected);
        EXPECT_EQ(Entries(RuleList()), With(kBuiltIns, expected));
        EXPECT_EQ(NameEdit()->text(), "");
        EXPECT_EQ(FocusWidget(), NameEdit());
        // A rule added is selected; a refused name keeps the selection.
        EXPECT_EQ(Selected(RuleList()), selected);
    }

    m_seam.Clear();
    Click("addRule");  // empty name
    EXPECT_TRUE(m_seam.Requests().empty());
    EXPECT_EQ(RuleNames(), expected);

    // Typed names lose the nine characters that file names may not hold.
    QTest::keyClicks(NameEdit(), "a\\b/c:d*e?f\"g<h>i|j.k");
    EXPECT_EQ(NameEdit()->text(), "abcdefghij.k");
}

TEST_F(PageSetTest, ExtensionsAreCheckedAsTheyAreAdded) {
    WriteSettingsFile({{"Docs", {"TXT"}}}, 2);
    Open();
    Click("editRule");
    ExpectEnabledFor(5);
    EXPECT_EQ(FocusWidget(), ExtEdit());

    // A listed TXT blocks txt: the check ignores letter case.
    TypeExt("txt");
    Click("addExt");
    ASSERT_EQ(MessageTexts(), Strings{"This type already exists."});
    EXPECT_EQ(KindOf(m_seam.Requests()[0]), BoxKind(QMessageBox::Ok, QMessageBox::NoIcon));
    EXPECT_EQ(Entries(ExtList()), Strings{"*.TXT"});
    EXPECT_EQ(ExtEdit()->text(), "");

    // Typed: the full stop is dropped and letters become small.
    m_seam.Clear();
    TypeExt("Tar.GZ");
    EXPECT_EQ(ExtEdit()->text(), "targz");
    Click("addExt");
    // Pasted: the full stop stays.
    PasteExt("tar.gz");
    EXPECT_EQ(ExtEdit()->text(), "tar.gz");
    Click("addExt");
    EXPECT_TRUE(m_seam.Requests().empty());
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.TXT", "*.targz", "*.tar.gz"}));

    // A pasted colon: the application's box names all nine characters.
    PasteExt("a:b");
    Click("addExt");
    ASSERT_EQ(MessageTexts(), Strings{"\\/:*?\"<>| can not be used as file names"});
    EXPECT_EQ(KindOf(m_seam.Requests()[0]), BoxKind(QMessageBox::Ok, QMessageBox::Warning));
    EXPECT_EQ(ExtEdit()->text(), "");
    EXPECT_EQ(FocusWidget(), ExtEdit());
    EXPECT_EQ(Entries(ExtList()).size(), 3u);

    // An empty extension adds nothing and says nothing.
    m_seam.Clear();
    Click("addExt");
    EXPECT_TRUE(m_seam.Requests().empty());
    EXPECT_EQ(Entries(ExtList()).size(), 3u);

    Click("saveEdit");
    ExpectEnabledFor(9);
    EXPECT_EQ(ExtensionsOf(0), (Strings{"TXT", "targz", "tar.gz"}));
}

TEST_F(PageSetTest, EnterInTheExtensionEditAddsTheExtension) {
    WriteSettingsFile({{"Web", {}}}, 2);
    Open();
    Click("editRule");
    const struct {
        const char* name;
        std::function<void()> input;
        const char* entry;
    } cases[] = {
        {"htm Enter",
         [&] {
             TypeExt("htm");
             QTest::keyClick(ExtEdit(), Qt::Key_Return);
         },
         "*.htm"},
        {"css, blank, Enter",
         [&] {
             TypeExt("css ");
             QTest::keyClick(ExtEdit(), Qt::Key_Return);
         },
         "*.css"},
        {"Enter inside the text",
         [&] {
             TypeExt("jpeg");
             ExtEdit()->setCursorPosition(2);
             QTest::keyClick(ExtEdit(), Qt::Key_Enter);
         },
         "*.jpeg"},
        // Guards against the character before a lone line feed being taken
        // for a carriage return and dropped.
        {"pasted lines", [&] { PasteExt("ab\ncd"); }, "*.abcd"},
    };
    Strings expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.input();
        expected.push_back(c.entry);
        EXPECT_EQ(Entries(ExtList()), expected);
        EXPECT_EQ(ExtEdit()->text(), "");
        EXPECT_EQ(FocusWidget(), ExtEdit());
    }
    // Enter alone adds nothing; Enter after a listed one says so.
    QTest::keyClick(ExtEdit(), Qt::Key_Return);
    EXPECT_TRUE(m_seam.Requests().empty());
    TypeExt("htm");
    QTest::keyClick(ExtEdit(), Qt::Key_Return);
    EXPECT_EQ(MessageTexts(), Strings{"This type already exists."});
    EXPECT_EQ(Entries(ExtList()), expected);
    EXPECT_EQ(ExtEdit()->text(), "");
}

TEST_F(PageSetTest, DeletingRulesMovesTheSelectionUp) {
    WriteSettingsFile({{"Web", {"htm"}}, {"Docs", {"txt"}}, {"Code", {"c", "h"}}}, 4);
    Open();
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.c", "*.h"}));

    // "No" keeps the rule.
    Click("deleteRule");
    ASSERT_EQ(MessageTexts(), Strings{"Delete this rule?"});
    EXPECT_EQ(KindOf(m_seam.Requests()[0]),
              BoxKind(QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning));
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Docs", "Code"}));

    // The last of three: the rule above is selected with its extensions.
    m_seam.AnswerMessageBox(QMessageBox::Yes);
    Click("deleteRule");
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Docs"}));
    EXPECT_EQ(Entries(RuleList()), With(kBuiltIns, {"Web", "Docs"}));
    EXPECT_EQ(Selected(RuleList()), 3);
    EXPECT_EQ(Entries(ExtList()), Strings{"*.txt"});
    EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), 3);
    ExpectEnabledFor(9);

    // The first of two: the later one moves up a position.
    ClickRule(2);
    m_seam.AnswerMessageBox(QMessageBox::Yes);
    Click("deleteRule");
    EXPECT_EQ(RuleNames(), Strings{"Docs"});
    EXPECT_EQ(Selected(RuleList()), 1);

    // The only one: "Dirs Only" is selected and the rule buttons go off.
    ClickRule(2);
    m_seam.AnswerMessageBox(QMessageBox::Yes);
    Click("deleteRule");
    EXPECT_TRUE(RuleNames().empty());
    EXPECT_EQ(Entries(RuleList()), kBuiltIns);
    EXPECT_EQ(Selected(RuleList()), 1);
    EXPECT_TRUE(Entries(ExtList()).empty());
    ExpectEnabledFor(0);
    EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), 1);
}

// "Delete" is off with a built-in rule selected; the page still refuses
// when it is reached.
TEST_F(PageSetTest, BuiltInRulesAreNotDeleted) {
    Open();
    ClickRule(0);
    Control("deleteRule")->setEnabled(true);
    Click("deleteRule");
    EXPECT_EQ(MessageTexts(), Strings{"Can not delete default rules"});
    EXPECT_EQ(Entries(RuleList()), kBuiltIns);
}

TEST_F(PageSetTest, SelectedExtensionsAreDeletedTogether) {
    WriteSettingsFile({{"Web", {"htm", "html", "css", "js", "png"}}}, 2);
    Open();
    Click("editRule");
    for (int row : {0, 2, 3, 4, 4}) ClickExt(row);  // the second click on 4 deselects it
    EXPECT_EQ(ExtList()->selectedItems().size(), 3);
    Click("deleteExt");
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.html", "*.png"}));
    EXPECT_TRUE(m_seam.Requests().empty());
    // Nothing selected: nothing goes.
    Click("deleteExt");
    EXPECT_EQ(Entries(ExtList()).size(), 2u);
    Click("saveEdit");
    EXPECT_EQ(ExtensionsOf(0), (Strings{"html", "png"}));
}

TEST_F(PageSetTest, CancelRestoresAndSaveStoresInListOrder) {
    WriteSettingsFile({{"Web", {"htm", "css", "js"}}}, 2);
    Open();
    const auto editTwoOutOneIn = [&] {
        Click("editRule");
        ClickExt(0);
        ClickExt(2);
        Click("deleteExt");
        TypeExt("png");
        Click("addExt");
        EXPECT_EQ(Entries(ExtList()), (Strings{"*.css", "*.png"}));
    };

    editTwoOutOneIn();
    Click("cancelEdit");
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.htm", "*.css", "*.js"}));
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css", "js"}));
    ExpectEnabledFor(9);

    editTwoOutOneIn();
    Click("saveEdit");
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.css", "*.png"}));
    EXPECT_EQ(ExtensionsOf(0), (Strings{"css", "png"}));
    ExpectEnabledFor(9);

    // A second edit starts from the saved list, not from the first backup.
    Click("editRule");
    TypeExt("gif");
    Click("addExt");
    Click("cancelEdit");
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.css", "*.png"}));
}

TEST_F(PageSetTest, LeavingThePageWhileEditingSaves) {
    WriteSettingsFile({{"Web", {"htm"}}}, 2);
    Open();
    Click("editRule");
    TypeExt("css");
    Click("addExt");
    ASSERT_TRUE(m_sheet->SetActivePage(2));
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css"}));
    ASSERT_TRUE(m_sheet->SetActivePage(1));
    ExpectEnabledFor(9);
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.htm", "*.css"}));
    Close();

    Open();
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css"}));
}

TEST_F(PageSetTest, ClosingTheSheetWhileEditingDoesNotSave) {
    WriteSettingsFile({{"Web", {"htm"}}}, 2);
    Open();
    Click("editRule");
    TypeExt("css");
    Click("addExt");
    ClickExt(0);
    Click("deleteExt");
    Close();

    Open();
    EXPECT_EQ(ExtensionsOf(0), Strings{"htm"});
    EXPECT_EQ(Entries(ExtList()), Strings{"*.htm"});
    ExpectEnabledFor(9);
}

TEST_F(PageSetTest, CloneCopiesTheSelectedRuleUnderANewName) {
    WriteSettingsFile({{"Web", {"htm", "css"}}, {"Docs", {"txt"}}}, 2);
    Open();
    test::ModalDriver driver;
    std::string proposed;
    driver.Then([&](QDialog& dialog) {
        proposed = dialog.findChild<QLineEdit*>()->text().toStdString();
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    Click("cloneRule");
    EXPECT_EQ(proposed, "Copy of Web");
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Docs", "Copy of Web"}));
    EXPECT_EQ(Entries(RuleList()), With(kBuiltIns, {"Web", "Docs", "Copy of Web"}));
    EXPECT_EQ(ExtensionsOf(2), (Strings{"htm", "css"}));
    // The selection stays on the source.
    EXPECT_EQ(Selected(RuleList()), 2);
    EXPECT_EQ(Page().Data().m_nRuleSel, 2);

    // The copy is a rule of its own.
    ClickRule(4);
    Click("editRule");
    TypeExt("js");
    Click("addExt");
    Click("saveEdit");
    EXPECT_EQ(ExtensionsOf(2), (Strings{"htm", "css", "js"}));
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css"}));
    EXPECT_TRUE(m_seam.Requests().empty());
}

TEST_F(PageSetTest, CloneWithATakenNameAsksAgainUntilCancelled) {
    WriteSettingsFile({{"Web", {"htm"}}, {"Docs", {"txt"}}}, 2);
    Open();
    test::ModalDriver driver;
    std::string shownAgain;
    driver.Then([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->setText("DOCS");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    driver.Then([&](QDialog& dialog) {
        shownAgain = dialog.findChild<QLineEdit*>()->text().toStdString();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    Click("cloneRule");
    EXPECT_EQ(driver.Opened(), 2);
    ASSERT_EQ(MessageTexts(), Strings{"This name already exists."});
    EXPECT_EQ(KindOf(m_seam.Requests()[0]), BoxKind(QMessageBox::Ok, QMessageBox::NoIcon));
    EXPECT_EQ(shownAgain, "DOCS");
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Docs"}));
}

TEST_F(PageSetTest, CloneWithAnEmptyNameMakesAnEmptyEntry) {
    WriteSettingsFile({{"Web", {"htm"}}}, 2);
    Open();
    test::ModalDriver driver;
    const auto clearAndAccept = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>()->clear();
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    };
    driver.Then(clearAndAccept);
    Click("cloneRule");
    EXPECT_EQ(RuleNames(), (Strings{"Web", ""}));
    EXPECT_EQ(Entries(RuleList()), With(kBuiltIns, {"Web", ""}));
    EXPECT_EQ(ExtensionsOf(1), Strings{"htm"});
    EXPECT_TRUE(m_seam.Requests().empty());

    // A second empty name is taken now.
    driver.Then(clearAndAccept);
    driver.Then([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    Click("cloneRule");
    EXPECT_EQ(MessageTexts(), Strings{"This name already exists."});
    EXPECT_EQ(RuleNames(), (Strings{"Web", ""}));
}

// The Make page pushes its choice (PushCurRule) when its combo box changes;
// the Rules page shows it the next time it is opened.
TEST_F(PageSetTest, PushedRuleIsSelectedWhenThePageIsShownNext) {
    WriteSettingsFile({{"Web", {"htm"}}, {"Docs", {"txt"}}}, 2);
    Open();
    ASSERT_TRUE(m_sheet->SetActivePage(0));
    m_sheet->GetData().SetCurRule(3);
    m_sheet->GetData().PushCurRule(1);
    ASSERT_TRUE(m_sheet->SetActivePage(1));
    EXPECT_EQ(Selected(RuleList()), 3);
    EXPECT_EQ(Entries(ExtList()), Strings{"*.txt"});

    // Back and forth: each rule shows its own extensions every time.
    for (int row : {2, 3, 2}) {
        ClickRule(row);
        EXPECT_EQ(Entries(ExtList()), row == 2 ? Strings{"*.htm"} : Strings{"*.txt"});
        EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), row);
    }
}

// The Rules page sends its choice nowhere but to the current rule: the Make
// page shows its own choice again, and the list job uses that.
TEST_F(PageSetTest, MakePageKeepsItsOwnChoice) {
    WriteSettingsFile({{"Web", {"htm"}}, {"Docs", {"txt"}}});
    Open(0);
    auto* combo = m_sheet->GetPage(0)->findChild<QComboBox*>("ruleCombo");
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    for (int i = 0; i < 3 && combo->currentIndex() < 2; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), 2);

    ASSERT_TRUE(m_sheet->SetActivePage(1));
    EXPECT_EQ(Selected(RuleList()), 2);
    ClickRule(3);
    EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), 3);
    AddRule("Code");

    ASSERT_TRUE(m_sheet->SetActivePage(0));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(m_sheet->GetData().GetCurRuleIndex(), 2);
    // The Make page's list follows the rules.
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(combo->itemText(4), "Code");

    // The Rules page keeps its own choice too: the rule added last.
    ASSERT_TRUE(m_sheet->SetActivePage(1));
    EXPECT_EQ(Selected(RuleList()), 4);
    EXPECT_TRUE(Entries(ExtList()).empty());
}

// A rule made in the window reaches the settings file byte for byte, comes
// back after a restart, and folvex-list finds it there.
TEST_F(PageSetTest, RulesMadeInTheWindowAreInTheSettingsFile) {
    Open();
    AddRule("Web");
    ClickRule(2);
    Click("editRule");
    TypeExt("htm");
    QTest::keyClick(ExtEdit(), Qt::Key_Return);
    TypeExt("css");
    Click("addExt");
    Click("saveEdit");
    {
        test::ModalDriver driver;
        driver.Then([](QDialog& dialog) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Return); });
        Click("cloneRule");
    }
    ClickRule(3);
    Click("editRule");
    TypeExt("js");
    Click("addExt");
    Click("saveEdit");
    EXPECT_TRUE(m_seam.Requests().empty());
    Close();

    const std::string expected = test::FromHex(
        "01 00 00 00  01 00 00 00  00 00 00 00  FF FF FF FF"  // Make page: defaults
        "00  00"                                              // folder, list-file path
        "03 00 00 00  09 00 00 00"                            // Rules page: Copy of Web, state 9
        "02 00"                                               // two user rules
        "FF FF 01 00 05 00 43 52 75 6C 65"                    // new class CRule, schema 1
        "02 00 00 00  03 57 65 62  03 68 74 6D  03 63 73 73"  // Web: htm css
        "01 80"                                               // class 1 again
        "03 00 00 00  0B 43 6F 70 79 20 6F 66 20 57 65 62"    // Copy of Web:
        "03 68 74 6D  03 63 73 73  02 6A 73"                  // htm css js
        "03 00 00 00");                                       // current rule
    const std::string written = test::ReadFile(Cfg());
    EXPECT_EQ(test::Hex(written), test::Hex(expected));

    // A restart: a new sheet reads the file.
    Open();
    EXPECT_EQ(RuleNames(), (Strings{"Web", "Copy of Web"}));
    EXPECT_EQ(ExtensionsOf(0), (Strings{"htm", "css"}));
    EXPECT_EQ(Selected(RuleList()), 3);
    EXPECT_EQ(Entries(ExtList()), (Strings{"*.htm", "*.css", "*.js"}));
    Close();
    EXPECT_EQ(test::Hex(test::ReadFile(Cfg())), test::Hex(expected));

    std::filesystem::copy_file(FOLVEX_LIST_EXE, m_dir / "bin/folvex-list");
    test::MakeFolder(m_dir / "Demo/Sub");
    for (const char* file : {"a.htm", "b.txt", "c.js", "Sub/d.css", "Sub/e.c"})
        test::WriteFile(m_dir / "Demo/" + file, "");
    const auto run = test::RunProcess({m_dir / "bin/folvex-list", "--quiet", "--rule",
                                       "copy of web", m_dir / "Demo", "-o", m_dir / "cli.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(WriteTreeList(m_dir / "Demo", m_dir / "job.txt", 2, "Copy of Web",
                              {"htm", "css", "js"}, 0, 0)
                    .Succeeded());
    // Both without their first line, which holds the time.
    const auto withoutTime = [](const std::string& list) {
        return list.substr(list.find('\n') + 1);
    };
    EXPECT_EQ(withoutTime(test::ReadFile(m_dir / "cli.txt")),
              withoutTime(test::ReadFile(m_dir / "job.txt")));
    EXPECT_NE(test::ReadFile(m_dir / "cli.txt").find("c.js"), std::string::npos);
}

}  // namespace
}  // namespace folvex
