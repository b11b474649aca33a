// The framework layer: page activation rules, data exchange with its
// validation, the notification lockout, modal dialogs from templates, tab
// order and the up-down control.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "gui/RecordingSeam.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/PropertyPage.h"
#include "platform/gui/PropertySheet.h"
#include "platform/gui/WinApp.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace folvex {
namespace {

using K = ControlKind;
// The child and visible bits shared by every control of the two templates below; each entry adds
// the style bits of its own kind.
constexpr std::uint32_t kVisible = WS_CHILD | WS_VISIBLE;

// The template for ExchangePage, with one control or group for each kind of exchange. Controls 102
// and 103 make one radio group: WS_GROUP on 102 opens it and WS_GROUP on 104 starts the next. The
// exchange names only 102 and counts from there, so 102 is choice 0 and 103 is choice 1.
const DialogTemplate kExchangeTemplate = {
    9001,
    "Exchange",
    200,
    120,
    "MS Sans Serif",
    8,
    0x48C00040,
    {
        {100, K::Edit, "", 5, 5, 80, 14, kVisible | WS_BORDER | WS_TABSTOP},
        {101, K::Edit, "", 5, 22, 80, 14, kVisible | WS_BORDER | WS_TABSTOP},
        {102, K::RadioButton, "One", 5, 40, 50, 10, kVisible | WS_GROUP | BS_AUTORADIOBUTTON},
        {103, K::RadioButton, "Two", 60, 40, 50, 10, kVisible | BS_AUTORADIOBUTTON},
        {104, K::CheckBox, "Check", 5, 54, 50, 10,
         kVisible | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX},
        {105, K::ListBox, "", 5, 68, 60, 40,
         kVisible | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY},
        {106, K::ComboBox, "", 100, 68, 60, 50, kVisible | WS_TABSTOP | CBS_DROPDOWNLIST},
    },
};

// One edit that can take the focus is enough here, since the pages built from it log calls and
// exchange no values.
const DialogTemplate kPlainTemplate = {
    9002,
    "Plain",
    200,
    120,
    "MS Sans Serif",
    8,
    0x48C00040,
    {{200, K::Edit, "", 5, 5, 80, 14, kVisible | WS_BORDER | WS_TABSTOP}},
};

using Log = std::vector<std::string>;

// A page that logs what the framework does with it.
class LoggingPage : public CPropertyPage {
  public:
    // The log is kept by reference, so it has to outlive the page. Two pages given the same log
    // write into one sequence, which is how the tests see the order of calls between pages.
    LoggingPage(const DialogTemplate& tmpl, std::string name, Log& log)
        : CPropertyPage(tmpl), m_name(std::move(name)), m_log(log) {}

    int m_nInits = 0;

  protected:
    // The note is made before the base call, so whatever the base class sets off is logged after
    // "init". The two activation overrides below keep the same order.
    bool OnInitDialog() override {
        ++m_nInits;
        Note("init");
        return CPropertyPage::OnInitDialog();
    }
    bool OnSetActive() override {
        Note("setactive");
        return CPropertyPage::OnSetActive();
    }
    bool OnKillActive() override {
        Note("killactive");
        return CPropertyPage::OnKillActive();
    }
    // Only the direction is logged; for page A this gives "A:show" or "A:hide".
    void OnShowWindow(bool bShow, unsigned) override { Note(bShow ? "show" : "hide"); }
    // No data is moved. The flag tells the direction: true is from the controls to the members
    // ("save"), false is from the members to the controls ("load").
    void DoDataExchange(CDataExchange* pDX) override {
        Note(pDX->m_bSaveAndValidate ? "save" : "load");
    }
    void Note(const std::string& what) { m_log.push_back(m_name + ":" + what); }

  private:
    std::string m_name;
    // Owned by the test, which clears it between steps so that each expectation lists the calls of
    // one step only.
    Log& m_log;
};

// The exchanges of every kind, with counts of the notifications that reach
// the message table.
class ExchangePage : public CPropertyPage {
  public:
    ExchangePage() : CPropertyPage(kExchangeTemplate) {}

    std::string m_strText;
    // Starts inside the range of 1 to 10 that DoDataExchange checks, so a save passes unless a
    // test changes the number.
    int m_nNumber = 5;
    // -1 stands for no choice, here and in the list and combo indices below; real choices count
    // from 0.
    int m_nRadio = -1;
    bool m_bCheck = false;
    int m_nList = -1;
    int m_nCombo = -1;
    int m_nTextChanges = 0;
    int m_nListChanges = 0;
    int m_nComboChanges = 0;

    // Both objects get their controls through DDX_Control in DoDataExchange, so they can be used
    // only after the page's first exchange.
    CListBox m_list;
    CComboBox m_combo;

  protected:
    // Ties three controls to the counters. The number edit, the radio buttons and the check box
    // have no entry, so changes in them are not counted.
    void MessageMap() override {
        MapChange(100, &ExchangePage::OnChangeText);
        MapSelChange(105, &ExchangePage::OnSelChangeList);
        MapSelChange(106, &ExchangePage::OnSelChangeCombo);
    }
    // The base call has to come first: the list and combo objects must have their controls before
    // AddString can fill them. The exchange is run again afterwards because an index can select
    // only an item that already exists.
    bool OnInitDialog() override {
        CPropertyPage::OnInitDialog();
        for (const char* item : {"first", "second", "third"}) {
            m_list.AddString(item);
            m_combo.AddString(item);
        }
        UpdateData(false);
        return true;
    }
    // The order matters. The control objects are attached before anything else, and each value is
    // then exchanged in turn. A refused value ends the exchange at that point: with "42" in edit
    // 101 the text of edit 100 is already stored, while the radio, check, list and combo members
    // keep their old values.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, 105, m_list);
        DDX_Control(pDX, 106, m_combo);
        DDX_Text(pDX, 100, m_strText);
        DDX_Text(pDX, 101, m_nNumber);
        // Has to follow the exchange of the same member directly, because it checks the value just
        // read and the field just handled is the one to get the focus on a refusal.
        DDV_MinMaxInt(pDX, m_nNumber, 1, 10);
        DDX_Radio(pDX, 102, m_nRadio);
        DDX_Check(pDX, 104, m_bCheck);
        DDX_LBIndex(pDX, 105, m_nList);
        DDX_CBIndex(pDX, 106, m_nCombo);
    }

  private:
    void OnChangeText() { ++m_nTextChanges; }
    void OnSelChangeList() { ++m_nListChanges; }
    void OnSelChangeCombo() { ++m_nComboChanges; }
};

// The result is null when the widget of this id is of another class, so T must match the kind in
// the template: QLineEdit for K::Edit, QListWidget for K::ListBox, and so on.
template <class T>
T* Control(CDialog& dialog, int id) {
    return qobject_cast<T*>(dialog.GetControlWidget(id));
}

// The seam records message box requests in place of a user answering them. It is declared before
// the application object, so it is built first and destroyed last, and the pages and sheets local
// to a test are gone before either.
class FrameworkTest : public ::testing::Test {
  protected:
    test::RecordingSeam seam;
    CWinApp app;
};

// Guards the activation rules: a page's window is made on its first showing
// only, OnInitDialog runs once, later activations exchange towards the
// controls, and leaving exchanges from them before the other page shows.
TEST_F(FrameworkTest, PagesAreMadeOnFirstShowAndExchangeOnEveryChange) {
    Log log;
    // The pages are declared before the sheet, which is handed their addresses. Locals are
    // destroyed in reverse order, so the sheet goes first and its pages still exist while it does.
    LoggingPage first(kPlainTemplate, "A", log);
    LoggingPage second(kPlainTemplate, "B", log);
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.Create();

    // Creating the sheet already activates and shows the first page; the second has been added but
    // has no window yet.
    EXPECT_EQ(log, (Log{"A:init", "A:load", "A:setactive", "A:show"}));
    EXPECT_EQ(second.GetSafeHwnd(), nullptr);

    log.clear();
    sheet.GetTabControl()->setCurrentIndex(1);  // as a click on the tab does
    // Page A is left and saved before B is made, so a refusal by A can stop the change early. A is
    // hidden only once B is active.
    EXPECT_EQ(log, (Log{"A:killactive", "A:save", "B:init", "B:load", "B:setactive", "A:hide",
                        "B:show"}));

    log.clear();
    sheet.GetTabControl()->setCurrentIndex(0);
    // There is no "init" on the way back, as the window of A still exists. The load now follows
    // "setactive", whereas on a first showing it comes before it.
    EXPECT_EQ(log, (Log{"B:killactive", "B:save", "A:setactive", "A:load", "B:hide", "A:show"}));
    EXPECT_EQ(first.m_nInits, 1);
    EXPECT_EQ(second.m_nInits, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
}

// One row of the refusal test: the text put into the number edit and the message expected for it.
// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct RefusalCase {
    const char* name;
    const char* numberText;
    const char* message;
};

class RefusedChangeTest : public FrameworkTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

// Guards the refused change: a failed validation keeps the page, says why,
// focuses the field with its text selected and leaves later members alone.
TEST_P(RefusedChangeTest, FailedValidationKeepsThePage) {
    ExchangePage page;
    Log log;
    // The second page is only a target for the change; its log is not looked at, but the
    // constructor needs one.
    LoggingPage other(kPlainTemplate, "B", log);
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&page);
    sheet.AddPage(&other);
    sheet.Create();
    // QApplication::focusWidget() reports a widget only in the active window, so without this the
    // focus check below would get null.
    QApplication::setActiveWindow(sheet.GetSafeHwnd());

    // One field before the number in the exchange order, the number itself and one after it, so
    // the test can tell where the exchange stopped.
    Control<QLineEdit>(page, 100)->setText("kept");
    Control<QLineEdit>(page, 101)->setText(GetParam().numberText);
    Control<QRadioButton>(page, 103)->click();
    sheet.GetTabControl()->setCurrentIndex(1);

    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // The tab control has moved to index 1 by itself when the refusal comes, so the sheet has to
    // put it back to 0.
    EXPECT_EQ(sheet.GetTabControl()->currentIndex(), 0);
    EXPECT_EQ(other.GetSafeHwnd(), nullptr);
    // An assertion that ends the test, because the lines below index the first request. It also
    // demands that the refusal is reported just once.
    ASSERT_EQ(seam.Requests().size(), 1u);
    EXPECT_EQ(seam.Requests()[0].text, GetParam().message);
    EXPECT_EQ(seam.Requests()[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(seam.Requests()[0].caption, AfxGetAppName());
    auto* number = Control<QLineEdit>(page, 101);
    EXPECT_EQ(QApplication::focusWidget(), number);
    // Holds for the empty case as well, where both the text and the selection are empty.
    EXPECT_EQ(number->selectedText(), number->text());
    EXPECT_EQ(page.m_strText, "kept");  // exchanged before the failure
    EXPECT_EQ(page.m_nRadio, -1);       // after it: untouched
}

// The numbers 42 and 0 can be read and fail only at the range check. "4x" and the empty text fail
// before that, when the text is converted, so their message names no range.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RefusedChangeTest,
    ::testing::Values(RefusalCase{"OutOfRange", "42", "Please enter an integer between 1 and 10."},
                      RefusalCase{"BelowRange", "0", "Please enter an integer between 1 and 10."},
                      RefusalCase{"NotANumber", "4x", "Please enter an integer."},
                      RefusalCase{"Empty", "", "Please enter an integer."}),
    [](const auto& row) { return std::string(row.param.name); });

// Guards the lockout: the exchange's own changes of the controls never reach
// the message table; the user's do.
TEST_F(FrameworkTest, ExchangeHoldsBackNotificationsOfItsOwnControls) {
    ExchangePage page;
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&page);
    sheet.Create();

    // Each value differs from what the controls show after Create (no text, nothing selected), so
    // the exchange really changes all three and would raise the counters if it were not locked
    // out.
    page.m_strText = "set by the program";
    page.m_nList = 2;
    page.m_nCombo = 1;
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(page.m_nTextChanges, 0);
    EXPECT_EQ(page.m_nListChanges, 0);
    EXPECT_EQ(page.m_nComboChanges, 0);

    auto* edit = Control<QLineEdit>(page, 100);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(page.m_nTextChanges, 1);

    auto* list = Control<QListWidget>(page, 105);
    // The exchange had selected item 2, so clicking item 0 is a real change of selection. The
    // click goes to the viewport, the widget inside the list that receives mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(page.m_nListChanges, 1);

    auto* combo = Control<QComboBox>(page, 106);
    // The combo stood at index 1, so Down moves it to 2.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(page.m_nComboChanges, 1);

    // The control objects change their controls quietly as well.
    page.m_list.SetCurSel(1);
    page.m_combo.SetCurSel(0);
    // The list went from 0 to 1 and the combo from 2 to 0, both real changes, yet the counts stay
    // where the user's actions left them.
    EXPECT_EQ(page.m_nListChanges, 1);
    EXPECT_EQ(page.m_nComboChanges, 1);
}

TEST_F(FrameworkTest, ExchangesCarryEveryKindBothWays) {
    ExchangePage page;
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&page);
    sheet.Create();

    page.m_strText = "text";
    page.m_nNumber = 7;
    // The second button of the group, so 103 is checked and 102 is not.
    page.m_nRadio = 1;
    page.m_bCheck = true;
    page.m_nList = 2;
    page.m_nCombo = 0;
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(Control<QLineEdit>(page, 100)->text(), "text");
    EXPECT_EQ(Control<QLineEdit>(page, 101)->text(), "7");
    EXPECT_FALSE(Control<QRadioButton>(page, 102)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(page, 103)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(page, 104)->isChecked());
    EXPECT_EQ(page.m_list.GetCurSel(), 2);
    EXPECT_EQ(Control<QComboBox>(page, 106)->currentText(), "first");

    // None chosen, and indices the controls do not have, show nothing.
    page.m_nRadio = -1;
    // The list has three items, indices 0 to 2, so 7 is out of range. The save below then reads
    // back -1, not 7, because it asks the control what is selected.
    page.m_nList = 7;
    page.m_nCombo = -1;
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_FALSE(Control<QRadioButton>(page, 102)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(page, 103)->isChecked());
    EXPECT_TRUE(Control<QListWidget>(page, 105)->selectedItems().isEmpty());
    EXPECT_EQ(Control<QComboBox>(page, 106)->currentIndex(), -1);
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.m_nRadio, -1);
    EXPECT_EQ(page.m_nList, -1);
    EXPECT_EQ(page.m_nCombo, -1);

    // The user's choices come back.
    QTest::keyClicks(Control<QLineEdit>(page, 100), "!");
    // Blanks around the number are accepted, so this is read as 3.
    Control<QLineEdit>(page, 101)->setText(" 3 ");
    Control<QRadioButton>(page, 102)->click();
    // The box was checked by the exchange, so one click clears it.
    Control<QCheckBox>(page, 104)->click();
    page.m_list.SetCurSel(1);
    page.m_combo.SetCurSel(2);
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.m_strText, "text!");
    EXPECT_EQ(page.m_nNumber, 3);
    EXPECT_EQ(page.m_nRadio, 0);
    EXPECT_FALSE(page.m_bCheck);
    EXPECT_EQ(page.m_nList, 1);
    EXPECT_EQ(page.m_nCombo, 2);
}

// QLineEdit::setText moves the caret to the end even for an equal text, which would put it at 4
// here instead of 2. The exchange therefore has to leave an edit alone when its text already
// matches the member.
TEST_F(FrameworkTest, ExchangeTowardsAnEditKeepsItsCaretWhenTheTextIsTheSame) {
    ExchangePage page;
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&page);
    sheet.Create();
    auto* edit = Control<QLineEdit>(page, 100);
    QTest::keyClicks(edit, "abcd");
    edit->setCursorPosition(2);
    ASSERT_TRUE(page.UpdateData(true));
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(edit->cursorPosition(), 2);
}

// A modal dialog from template 131 (the clone dialog's): the first tab stop,
// the default OK button, takes the focus, so Enter accepts at once; Esc and
// the close box cancel.
class NameDialog : public CDialog {
  public:
    NameDialog() : CDialog(IDD_CLONE) {}
    std::string m_strNewName = "Copy of Web";

  protected:
    // The one exchange serves both directions: it fills the edit when the dialog opens and brings
    // the typed name back on OK.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NEW_NAME, m_strNewName); }
};

TEST_F(FrameworkTest, ModalDialogEndsWithEnterEscAndItsCloseBox) {
    struct Case {
        const char* name;
        // Receives the open dialog's window and has to end the dialog, as DoModal does not return
        // before that.
        std::function<void(QWidget*)> act;
        int result;
        const char* newName;
    };
    const std::vector<Case> cases = {
        {"Enter", [](QWidget* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Return); }, IDOK,
         "Copy of Web"},
        {"TypedThenOK",
         [](QWidget* w) {
             auto* edit = w->findChild<QLineEdit*>();
             // With everything selected, typing replaces the default name; otherwise "Mine" would
             // be added to it.
             edit->selectAll();
             QTest::keyClicks(edit, "Mine");
             for (auto* button : w->findChildren<QPushButton*>())
                 if (button->text() == "OK") button->click();
         },
         IDOK, "Mine"},
        {"Esc", [](QWidget* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); }, IDCANCEL,
         "Copy of Web"},
        {"CloseBox", [](QWidget* w) { w->close(); }, IDCANCEL, "Copy of Web"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so the name starts from its default again.
        NameDialog dialog;
        QString focused;
        // DoModal blocks in an event loop of its own, so the action is queued beforehand and runs
        // inside that loop. The references it captures stay valid because DoModal returns within
        // the same pass of the loop.
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            QApplication::setActiveWindow(window);
            // Read before the action, which closes the window. Going through the "text" property
            // works for a button and an edit alike.
            focused = window->focusWidget() != nullptr
                          ? window->focusWidget()->property("text").toString()
                          : "";
            c.act(window);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(focused, "OK");
        EXPECT_EQ(dialog.m_strNewName, c.newName);
        // The window is gone once DoModal returns, but the members can still be read from the
        // dialog object.
        EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    }
}

// Tab stops in template order; controls without WS_TABSTOP are skipped.
class TemplatePage : public CPropertyPage {
  public:
    explicit TemplatePage(int id) : CPropertyPage(id) {}
    CSpinButtonCtrl m_spin;
    std::vector<std::pair<unsigned, unsigned>> m_scrolls;
    CWnd* m_pLastScroller = nullptr;

  protected:
    // The spin control is attached only when the page's template has one, so the class can also be
    // used with templates that lack it.
    void DoDataExchange(CDataExchange* pDX) override {
        if (GetTemplate()->Find(IDC_LEVELS_SPIN) != nullptr)
            DDX_Control(pDX, IDC_LEVELS_SPIN, m_spin);
    }
    // Keeps every report in order, together with its sender, and changes nothing on the page.
    void OnVScroll(unsigned nSBCode, unsigned nPos, CWnd* pScrollBar) override {
        m_scrolls.emplace_back(nSBCode, nPos);
        m_pLastScroller = pScrollBar;
    }
};

TEST_F(FrameworkTest, TabOrderFollowsTheTemplatesTabStops) {
    TemplatePage page(IDD_PAGE_MAKE);
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&page);
    sheet.Create();
    // The Tab key's path through the page: every widget that takes the
    // focus by Tab, from the first one round to it again.
    std::vector<int> order;
    // Qt's focus chain is a ring, so the walk may start at any widget and ends when it comes back
    // to it. The test is at the bottom of the loop because the start itself has to be visited.
    QWidget* first = page.GetControlWidget(IDC_FOLDER);
    QWidget* widget = first;
    do {
        // The chain also holds widgets that do not take the focus by Tab, such as labels. Those
        // with strong focus are traced back to their template id by comparing widgets; one without
        // a matching id above 0 adds nothing.
        if (widget->focusPolicy() == Qt::StrongFocus) {
            for (const ControlTemplate& control : page.GetTemplate()->controls)
                if (control.id > 0 && page.GetControlWidget(control.id) == widget)
                    order.push_back(control.id);
        }
        widget = widget->nextInFocusChain();
    } while (widget != first);
    EXPECT_EQ(order, (std::vector<int>{IDC_FOLDER, IDC_BROWSE_FOLDER, IDC_LIST_PATH,
                                       IDC_BROWSE_LIST, IDC_LEVELS, IDC_MAKE_LIST, IDC_USE_DEFAULT,
                                       IDC_EDIT_RULES, IDC_RULE_COMBO}));
}

TEST_F(FrameworkTest, UpDownStepsWithinItsRangeAndReportsToThePage) {
    TemplatePage page(IDD_PAGE_MAKE);
    CPropertySheet sheet(IDS_TITLE);
    sheet.AddPage(&page);
    sheet.Create();
    page.m_spin.SetRange(1, 10);
    // One step below the top, so the first key press reaches 10 and the second meets the limit.
    page.m_spin.SetPos(9);
    QWidget* buddy = page.m_spin.GetBuddy();
    ASSERT_EQ(buddy, page.GetControlWidget(IDC_LEVELS));
    // QRect::right() is the last column inside the rectangle, so adding 1 gives the first one
    // beyond it: the arrows touch the edit without a gap or an overlap.
    EXPECT_EQ(buddy->geometry().right() + 1, page.m_spin.GetSafeHwnd()->geometry().left());

    QTest::keyClick(buddy, Qt::Key_Up);  // UDS_ARROWKEYS
    EXPECT_EQ(page.m_spin.GetPos(), 10);
    // One step gives two reports, the new position and then the end of the scroll, both carrying
    // 10.
    EXPECT_EQ(page.m_scrolls, (std::vector<std::pair<unsigned, unsigned>>{{SB_THUMBPOSITION, 10},
                                                                          {SB_ENDSCROLL, 10}}));
    EXPECT_EQ(page.m_pLastScroller, &page.m_spin);
    QTest::keyClick(buddy, Qt::Key_Up);  // at the top: nothing moves, nothing is reported
    EXPECT_EQ(page.m_spin.GetPos(), 10);
    EXPECT_EQ(page.m_scrolls.size(), 2u);
    // The control only reports its position. TemplatePage does not write it into the edit, so the
    // edit stays empty although the position is 10.
    EXPECT_EQ(Control<QLineEdit>(page, IDC_LEVELS)->text(),
              "");  // the buddy is the page's business
}

}  // namespace
}  // namespace folvex
