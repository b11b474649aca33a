// The clone dialog on its own: the proposal, the ways it ends, the typing
// filter of its name edit.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "gui/ModalDriver.h"
#include "gui/RecordingSeam.h"
#include "pages/CloneDlg.h"

namespace folvex {
namespace {

// Takes the first line edit found among the dialog's children, so it identifies the name edit only
// while the dialog has no other; nullptr if there is none.
QLineEdit* NameEdit(QDialog& dialog) {
    for (auto* edit : dialog.findChildren<QLineEdit*>()) return edit;
    return nullptr;
}

// Matches the whole label, so a mnemonic such as "&OK" would not be found as "OK"; nullptr if no
// button matches.
QPushButton* Button(QDialog& dialog, const char* text) {
    for (auto* button : dialog.findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// One way to end the dialog. The action must close it, because exec() returns only then; newName
// is what m_strNewName holds afterwards, not what the edit shows.
struct EndCase {
    const char* name;
    std::function<void(QDialog&)> action;
    int result;
    const char* newName;
};

TEST(CloneDlgTest, EndsAsTheUserEndsIt) {
    const EndCase cases[] = {
        // Guards against the focus starting in the edit, where Enter would
        // still accept but the proposal could be typed over by accident.
        {"Enter at once accepts the proposal",
         [](QDialog& dialog) {
             // A failed ASSERT leaves only this lambda, so Enter is then not pressed.
             ASSERT_EQ(dialog.focusWidget(), Button(dialog, "OK"));
             QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
         },
         QDialog::Accepted, "Copy of Web"},
        {"a typed name, Enter in the edit",
         [](QDialog& dialog) {
             QLineEdit* edit = NameEdit(dialog);
             edit->setFocus();
             // With the proposal selected, the first typed character replaces it. The dot in
             // "v1.2" must pass the filter.
             edit->selectAll();
             QTest::keyClicks(edit, "Site v1.2");
             QTest::keyClick(edit, Qt::Key_Return);
         },
         QDialog::Accepted, "Site v1.2"},
        {"the forbidden nine are not typed",
         [](QDialog& dialog) {
             QLineEdit* edit = NameEdit(dialog);
             edit->setFocus();
             edit->clear();
             // Ten letters with one forbidden character between each pair; dropping those nine
             // leaves "abcdefghij".
             QTest::keyClicks(edit, "a\\b/c:d*e?f\"g<h>i|j");
             QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
         },
         QDialog::Accepted, "abcdefghij"},
        {"an empty name is accepted",
         [](QDialog& dialog) {
             NameEdit(dialog)->clear();
             QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
         },
         QDialog::Accepted, ""},
        {"Cancel keeps the name as it was",
         [](QDialog& dialog) {
             // The edit now differs from m_strNewName, so copying it back on Cancel would show up
             // as "changed".
             NameEdit(dialog)->setText("changed");
             QTest::mouseClick(Button(dialog, "Cancel"), Qt::LeftButton);
         },
         QDialog::Rejected, "Copy of Web"},
        {"Esc",
         [](QDialog& dialog) {
             NameEdit(dialog)->setText("changed");
             QTest::keyClick(&dialog, Qt::Key_Escape);
         },
         QDialog::Rejected, "Copy of Web"},
        {"the close box", [](QDialog& dialog) { dialog.close(); }, QDialog::Rejected,
         "Copy of Web"},
    };
    // Shared by all the cases, so a message shown in any of them fails the check after the loop.
    test::RecordingSeam seam;
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::ModalDriver driver;
        std::string shown;
        std::string caption;
        // Queued before exec(), which blocks until the dialog closes. The caption and text are
        // read before the action, which may change the edit.
        driver.Then([&](QDialog& dialog) {
            caption = dialog.windowTitle().toStdString();
            shown = NameEdit(dialog)->text().toStdString();
            c.action(dialog);
        });
        CCloneDlg dlg;
        dlg.m_strNewName = "Copy of Web";
        EXPECT_EQ(dlg.exec(), c.result);
        EXPECT_EQ(dlg.m_strNewName, c.newName);
        EXPECT_EQ(shown, "Copy of Web");
        EXPECT_EQ(caption, "Clone a rule");
    }
    EXPECT_TRUE(seam.Requests().empty());
}

// The page runs the dialog again after a refused name: the second run shows
// what the first one accepted.
TEST(CloneDlgTest, ASecondRunShowsTheNameOfTheFirst) {
    test::ModalDriver driver;
    std::string shownSecond;
    driver.Then([](QDialog& dialog) {
        NameEdit(dialog)->setText("Docs");
        QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
    });
    // Steps run in the order queued, one for each exec() below.
    driver.Then([&](QDialog& dialog) {
        shownSecond = NameEdit(dialog)->text().toStdString();
        QTest::mouseClick(Button(dialog, "Cancel"), Qt::LeftButton);
    });
    CCloneDlg dlg;
    dlg.m_strNewName = "Copy of Web";
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(shownSecond, "Docs");
    // Cancelling the second run keeps the name accepted in the first, not the original "Copy of
    // Web".
    EXPECT_EQ(dlg.m_strNewName, "Docs");
}

}  // namespace
}  // namespace folvex
