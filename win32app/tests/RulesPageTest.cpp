// The Rules page driven with window messages: its state table, the rule
// list's Add, Delete and Clone, and the editing of a rule's extensions with
// typed keys.
#include "WindowFixture.h"
#include "platform/win32/WinText.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "win32app/DialogSeam.h"
#include "win32app/resource.h"

namespace folvex::win32::test {

namespace {

constexpr int kRules = MainSheet::pageSet;

// LB_GETTEXT takes no buffer length, so the entries read here must be shorter than 256 characters.
// If the list is not a list box or is missing, LB_GETCOUNT does not give a positive number and the
// result is empty.
std::vector<std::string> Entries(HWND list) {
    std::vector<std::string> entries;
    const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.push_back(WideToUtf8(text));
    }
    return entries;
}

class RulesPageTest : public WindowTest {
  protected:
    // Two user rules in the settings file: Web (htm, html) and Code (c).
    void OpenWithRules() {
        // The file has to be complete before Open(), because the sheet takes its rules from it
        // while it is being built.
        CSheetData data;
        auto web = std::make_unique<CRule>("Web");
        web->AddExtension("htm");
        web->AddExtension("html");
        data.GetRuleList()->AddTail(std::move(web));
        auto code = std::make_unique<CRule>("Code");
        code->AddExtension("c");
        data.GetRuleList()->AddTail(std::move(code));
        CSettingsFile(m_settingsPath).Save(data);
        Open();
        ShowPage(kRules);
    }
    std::vector<std::string> RuleEntries() { return Entries(Item(kRules, IDC_RULE_LIST)); }
    std::vector<std::string> ExtEntries() { return Entries(Item(kRules, IDC_EXT_LIST)); }
    // Counts user rules only, while the list box shows two built-in entries first: row 2 of the
    // list is Rule(0), Web, and row 3 is Rule(1), Code.
    const CRule* Rule(int nPos) { return m_sheet->Data().GetRuleList()->GetAt(nPos); }
};

// Which controls each state enables: no user rule (states 2 and 0), a user
// rule (9), a user rule being edited (5).
TEST_F(RulesPageTest, StateTableEnablesTheControls) {
    OpenWithRules();
    // The order of the ids is the column order of the three vectors below; a control added here
    // needs a value at the same place in each of them.
    const int ids[] = {IDC_GROUP_PRESET, IDC_RULE_NAME,  IDC_ADD_RULE,    IDC_RULE_LIST,
                       IDC_EDIT_RULE,    IDC_CLONE_RULE, IDC_DELETE_RULE, IDC_GROUP_PROPERTIES,
                       IDC_EXT,          IDC_ADD_EXT,    IDC_DELETE_EXT,  IDC_SAVE_EDIT,
                       IDC_CANCEL_EDIT,  IDC_EXT_LIST};
    //                         group name add list edit clone del | group ext add del save cancel |
    //                         list
    const std::vector<int> noUserRule = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<int> userRule = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1};
    // Editing turns the upper half of the page off and the lower half on, so that no other rule
    // can be chosen while one is being changed. The extension list is the one control that is
    // enabled both here and for a selected user rule.
    const std::vector<int> editing = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
    // The rows share one sheet and depend on their order: "saved" needs the edit begun by
    // "editing", and "cancelled" the one begun by "editing again". The vectors are held by
    // reference and outlive the table.
    const struct {
        const char* name;
        std::function<void()> reach;
        int nState;
        const std::vector<int>& enabled;
    } rows[] = {
        {"no rule", [] {}, 2, noUserRule},
        {"built-in", [&] { ChooseInList(kRules, IDC_RULE_LIST, 1); }, 0, noUserRule},
        {"user rule", [&] { ChooseInList(kRules, IDC_RULE_LIST, 3); }, 9, userRule},
        {"editing", [&] { Click(kRules, IDC_EDIT_RULE); }, 5, editing},
        {"saved", [&] { Click(kRules, IDC_SAVE_EDIT); }, 9, userRule},
        {"editing again", [&] { Click(kRules, IDC_EDIT_RULE); }, 5, editing},
        {"cancelled", [&] { Click(kRules, IDC_CANCEL_EDIT); }, 9, userRule},
        {"none again", [&] { ChooseInList(kRules, IDC_RULE_LIST, -1); }, 2, noUserRule},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.reach();
        for (std::size_t i = 0; i < std::size(ids); ++i)
            EXPECT_EQ(IsEnabled(kRules, ids[i]), row.enabled[i] != 0) << "control " << ids[i];
        EXPECT_EQ(m_sheet->Data().GetSetData().m_nState, row.nState);
    }
    // Neither saving nor cancelling an edit may ask the user anything.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RulesPageTest, SelectingARuleShowsItsExtensionsAndMakesItCurrent) {
    OpenWithRules();
    EXPECT_EQ(RuleEntries(),
              (std::vector<std::string>{"All Dirs and Files", "Dirs Only", "Web", "Code"}));
    ChooseInList(kRules, IDC_RULE_LIST, 2);
    EXPECT_EQ(ExtEntries(), (std::vector<std::string>{"*.htm", "*.html"}));
    // The current rule is counted as the list box counts, built-in entries included, so the first
    // user rule has index 2 and not 0.
    EXPECT_EQ(m_sheet->Data().GetCurRuleIndex(), 2);
    ChooseInList(kRules, IDC_RULE_LIST, 3);
    EXPECT_EQ(ExtEntries(), (std::vector<std::string>{"*.c"}));
    // Going back to Web shows that the extension list is refilled on each choice: leftovers of
    // Code would appear as a third entry.
    ChooseInList(kRules, IDC_RULE_LIST, 2);
    EXPECT_EQ(ExtEntries(), (std::vector<std::string>{"*.htm", "*.html"}));
    ChooseInList(kRules, IDC_RULE_LIST, 0);
    EXPECT_TRUE(ExtEntries().empty());
}

TEST_F(RulesPageTest, AddRefusesTakenNamesInAnyCase) {
    OpenWithRules();
    HWND page = m_sheet->GetPage(kRules);
    // Two built-in names and one user rule, each in other letters than the list shows, so that
    // both kinds are compared without regard to case.
    for (const char* taken : {"dirs only", "ALL DIRS AND FILES", "wEB"}) {
        m_seam.Clear();
        Type(kRules, IDC_RULE_NAME, taken);
        Click(kRules, IDC_ADD_RULE);
        const auto boxes = m_seam.RequestsOf(RecordingSeam::Request::messageBox);
        // Has to be an ASSERT, since the lines below index the first box.
        ASSERT_EQ(boxes.size(), 1u) << taken;
        EXPECT_EQ(boxes[0].text, "This name already exists.");
        // The page's own box: owned by the page, no icon.
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
        EXPECT_EQ(boxes[0].owner, page);
        EXPECT_EQ(Text(kRules, IDC_RULE_NAME), "");
        EXPECT_EQ(::GetFocus(), Item(kRules, IDC_RULE_NAME));
    }
    // A leading blank makes a different name, which is accepted as typed. The empty name after it
    // adds nothing and brings no message, so the four entries become five and the user rules
    // three.
    m_seam.Clear();
    Type(kRules, IDC_RULE_NAME, " Web");
    Click(kRules, IDC_ADD_RULE);
    Type(kRules, IDC_RULE_NAME, "");
    Click(kRules, IDC_ADD_RULE);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(RuleEntries().back(), " Web");
    EXPECT_EQ(RuleEntries().size(), 5u);
    EXPECT_EQ(m_sheet->Data().GetRuleList()->GetCount(), 3);
}

// Guards against "Edit" after "Add" editing the rule that was selected
// before the new one was added.
TEST_F(RulesPageTest, AnAddedRuleIsSelectedAndEditedNext) {
    OpenWithRules();
    ChooseInList(kRules, IDC_RULE_LIST, 2);
    const std::string documents = "\xE6\x96\x87\xE6\xA1\xA3";  // 文档
    Type(kRules, IDC_RULE_NAME, documents);
    Click(kRules, IDC_ADD_RULE);
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(RuleEntries().back(), documents);
    // Rows 0 to 3 were taken, so the new rule is row 4, and the selection has moved there from Web
    // at row 2.
    EXPECT_EQ(::SendMessageW(Item(kRules, IDC_RULE_LIST), LB_GETCURSEL, 0, 0), 4);
    EXPECT_TRUE(ExtEntries().empty());
    EXPECT_TRUE(IsEnabled(kRules, IDC_EDIT_RULE));

    Click(kRules, IDC_EDIT_RULE);
    Type(kRules, IDC_EXT, "txt");
    Click(kRules, IDC_ADD_EXT);
    Click(kRules, IDC_SAVE_EDIT);
    const CRuleList& rules = *m_sheet->Data().GetRuleList();
    ASSERT_EQ(rules.GetCount(), 3);
    EXPECT_EQ(rules.GetAt(0)->GetCount(), 2) << "Web keeps its extensions";
    ASSERT_EQ(rules.GetAt(2)->GetCount(), 1);
    // Rules store the bare extension; the "*." in front belongs to the list box entries only.
    EXPECT_EQ(rules.GetAt(2)->GetExtension(0), "txt");
}

// Typed keys: the name edit drops what no file name may hold.
TEST_F(RulesPageTest, NameEditDropsForbiddenTypedCharacters) {
    OpenWithRules();
    // The string holds all nine forbidden characters around a d and an x, so exactly these two
    // letters are left.
    TypeChars(kRules, IDC_RULE_NAME, L"d:\\x/*?\"<>|");
    EXPECT_EQ(Text(kRules, IDC_RULE_NAME), "dx");
}

TEST_F(RulesPageTest, DeleteAsksAndSelectsTheRuleAbove) {
    OpenWithRules();
    ChooseInList(kRules, IDC_RULE_LIST, 3);
    m_seam.Clear();
    // The answer must be queued before the click: the box is shown and answered inside Click,
    // which returns only when the deletion has been decided.
    m_seam.AnswerMessageBox(IDNO);
    Click(kRules, IDC_DELETE_RULE);
    ASSERT_EQ(Messages(), (std::vector<std::string>{"Delete this rule?"}));
    EXPECT_EQ(m_seam.Requests()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_EQ(RuleEntries().size(), 4u);

    m_seam.Clear();
    m_seam.AnswerMessageBox(IDYES);
    Click(kRules, IDC_DELETE_RULE);
    EXPECT_EQ(RuleEntries(), (std::vector<std::string>{"All Dirs and Files", "Dirs Only", "Web"}));
    // Row 3 is gone and the selection goes up to row 2, Web, whose extensions replace those of the
    // deleted rule.
    EXPECT_EQ(::SendMessageW(Item(kRules, IDC_RULE_LIST), LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(ExtEntries(), (std::vector<std::string>{"*.htm", "*.html"}));

    m_seam.AnswerMessageBox(IDYES);
    Click(kRules, IDC_DELETE_RULE);
    // Deleting Web at row 2 moves the selection to row 1, a built-in entry. That one can be
    // neither edited nor deleted, hence the two disabled buttons.
    EXPECT_EQ(::SendMessageW(Item(kRules, IDC_RULE_LIST), LB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(IsEnabled(kRules, IDC_EDIT_RULE));
    EXPECT_FALSE(IsEnabled(kRules, IDC_DELETE_RULE));
    EXPECT_EQ(m_sheet->Data().GetRuleList()->GetCount(), 0);
}

TEST_F(RulesPageTest, ExtensionsEditedWithKeysThenCancelledOrSaved) {
    OpenWithRules();
    ChooseInList(kRules, IDC_RULE_LIST, 2);
    Click(kRules, IDC_EDIT_RULE);
    EXPECT_EQ(::GetFocus(), Item(kRules, IDC_EXT));

    // A full stop typed is dropped; Enter adds the extension.
    TypeChars(kRules, IDC_EXT, L"tar.gz\r");
    // New entries go to the end of the list, so back() is the one just added.
    EXPECT_EQ(ExtEntries().back(), "*.targz");
    EXPECT_EQ(Text(kRules, IDC_EXT), "");
    // Pasted, the full stop stays.
    Type(kRules, IDC_EXT, "tar.gz");
    Click(kRules, IDC_ADD_EXT);
    EXPECT_EQ(ExtEntries().back(), "*.tar.gz");
    // A blank before Enter does not reach the entry; a listed one in other
    // letters is refused by the page's own box.
    m_seam.Clear();
    TypeChars(kRules, IDC_EXT, L"HTM \r");
    // The blank is dropped as it is typed, which leaves "HTM"; that matches the listed "htm"
    // because case does not count.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"This type already exists."}));
    // Pasted forbidden characters: the application's box names all nine.
    m_seam.Clear();
    // Text set as a whole does not pass the filter for typed keys, so the check made by "Add" is
    // the one that has to find the colon.
    Type(kRules, IDC_EXT, "a:b");
    Click(kRules, IDC_ADD_EXT);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "\\/:*?\"<>| can not be used as file names");
    // The exclamation icon tells this box from the page's own, which has MB_OK alone.
    EXPECT_EQ(m_seam.Requests()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(Text(kRules, IDC_EXT), "");

    // Two entries selected (each click toggles) and deleted at once.
    HWND extList = Item(kRules, IDC_EXT_LIST);
    // The list now holds *.htm, *.html, *.targz and *.tar.gz; rows 0 and 2 are the first and the
    // third. LB_SETSEL does not notify the parent as a user's click would, so LBN_SELCHANGE is
    // sent by hand after each selection.
    for (int row : {0, 2}) {
        ::SendMessageW(extList, LB_SETSEL, TRUE, row);
        ::SendMessageW(m_sheet->GetPage(kRules), WM_COMMAND,
                       MAKEWPARAM(IDC_EXT_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(extList));
    }
    Click(kRules, IDC_DELETE_EXT);
    // Both chosen rows are gone and no others: removing row 0 first must not shift the second
    // deletion on to *.tar.gz.
    EXPECT_EQ(ExtEntries(), (std::vector<std::string>{"*.html", "*.tar.gz"}));

    // Cancelling drops the added and the deleted entries together, and the rule in the sheet's
    // data still has its two extensions.
    Click(kRules, IDC_CANCEL_EDIT);
    EXPECT_EQ(ExtEntries(), (std::vector<std::string>{"*.htm", "*.html"}));
    EXPECT_EQ(Rule(0)->GetCount(), 2);

    Click(kRules, IDC_EDIT_RULE);
    TypeChars(kRules, IDC_EXT, L"css\r");
    Click(kRules, IDC_SAVE_EDIT);
    ASSERT_EQ(Rule(0)->GetCount(), 3);
    // Only saving changes the stored rule; css comes third, after htm and html.
    EXPECT_EQ(Rule(0)->GetExtension(2), "css");
}

TEST_F(RulesPageTest, LeavingThePageWhileEditingSavesTheEdit) {
    OpenWithRules();
    ChooseInList(kRules, IDC_RULE_LIST, 3);
    Click(kRules, IDC_EDIT_RULE);
    TypeChars(kRules, IDC_EXT, L"h\r");
    // No click on "Save" comes before this: changing the page is what has to store the edit.
    ShowPage(MainSheet::pageMake);
    ASSERT_EQ(Rule(1)->GetCount(), 2);
    EXPECT_EQ(Rule(1)->GetExtension(1), "h");
    ShowPage(kRules);
    // Back on the page the edit is over: the rule can be edited again, and there is nothing left
    // to save.
    EXPECT_TRUE(IsEnabled(kRules, IDC_EDIT_RULE));
    EXPECT_FALSE(IsEnabled(kRules, IDC_SAVE_EDIT));
}

TEST_F(RulesPageTest, CloneProposesACopyAndAsksAgainForATakenName) {
    OpenWithRules();
    ChooseInList(kRules, IDC_RULE_LIST, 2);
    std::string proposed;
    // The driver has to be queued before "Clone" is clicked, as the dialog runs inside that click.
    // For the same reason it may capture locals by reference.
    m_seam.DriveDialog([&](HWND dialog) {
        proposed = WindowTextOf(::GetDlgItem(dialog, IDC_NEW_NAME));
        ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    Click(kRules, IDC_CLONE_RULE);
    EXPECT_EQ(proposed, "Copy of Web");
    EXPECT_EQ(RuleEntries().back(), "Copy of Web");
    ASSERT_EQ(Rule(2)->GetCount(), 2);
    EXPECT_EQ(Rule(2)->GetExtension(1), "html");
    // Unlike "Add", cloning leaves the selection on the source rule and not on the new row 4. The
    // next clone below is therefore made from Web again.
    EXPECT_EQ(::SendMessageW(Item(kRules, IDC_RULE_LIST), LB_GETCURSEL, 0, 0), 2);

    // The same name again: refused, the dialog comes back with it; the
    // typed name there drops a colon.
    std::vector<std::string> shown;
    // One driver is used up by each dialog. This first one accepts the proposed name, which is
    // taken by now, so a message box and a second dialog follow.
    m_seam.DriveDialog([&](HWND dialog) {
        shown.push_back(WindowTextOf(::GetDlgItem(dialog, IDC_NEW_NAME)));
        ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    m_seam.DriveDialog([&](HWND dialog) {
        HWND edit = ::GetDlgItem(dialog, IDC_NEW_NAME);
        shown.push_back(WindowTextOf(edit));
        ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        // The characters are sent one by one because only typed keys pass the filter: "W:2"
        // arrives as "W2".
        for (wchar_t c : std::wstring(L"W:2")) ::SendMessageW(edit, WM_CHAR, c, 1);
        ::SendMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    // Clear() forgets the recorded requests only; the two drivers queued above stay in place.
    m_seam.Clear();
    Click(kRules, IDC_CLONE_RULE);
    EXPECT_EQ(shown, (std::vector<std::string>{"Copy of Web", "Copy of Web"}));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"This name already exists."}));
    const auto dialogs = m_seam.RequestsOf(RecordingSeam::Request::modalDialog);
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].templateId, IDD_CLONE);
    EXPECT_EQ(RuleEntries().back(), "W2");

    // Cancelled: no rule.
    m_seam.Clear();
    // No driver is left, so the seam cancels the dialog.
    Click(kRules, IDC_CLONE_RULE);
    // Four entries from the start, "Copy of Web" and "W2" make six.
    EXPECT_EQ(RuleEntries().size(), 6u);
}

}  // namespace

}  // namespace folvex::win32::test
