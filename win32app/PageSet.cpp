// The Rules page: a view of RulesPageModel. Notifications become the
// model's intents; ShowState puts the model's state into the controls after
// each.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/WinText.h"
#include "rules/ForbiddenChars.h"
#include "sheet/RulesPageModel.h"
#include "win32app/CloneDlg.h"
#include "win32app/FilterEdit.h"
#include "win32app/MainSheet.h"
#include "win32app/PagePrompts.h"
#include "win32app/WinApi.h"
#include "win32app/resource.h"

namespace folvex::win32 {

namespace {

// Carries the model's two kinds of question to the user, messages and the name for a cloned rule,
// with the page's window as the owner of both dialogs.
class Prompter : public RulesPageModel::Prompter {
  public:
    explicit Prompter(HWND page) : m_page(page) {}
    bool Show(const PageMessage& message) override { return ShowPageMessage(m_page, message); }
    // The namespace has to be written out: inside the class the plain name finds this member,
    // which hides the free function. The name is passed by reference, so the dialog can fill in
    // the caller's string.
    bool AskCloneName(std::string& name) override { return win32::AskCloneName(m_page, name); }

  private:
    HWND m_page;
};

// Lives as long as the dialog: created in OnInitDialog, found through DWLP_USER, deleted on
// WM_DESTROY. User input goes from OnCommand to the model, and the model's state comes back
// through ShowState. The prompter is declared before the model because the model's constructor
// takes it.
struct SetPage {
    SetPage(HWND window, MainSheet& owner)
        : hWnd(window), prompter(window), model(owner.Data(), prompter) {}

    HWND hWnd;
    Prompter prompter;
    RulesPageModel model;
    // Set while ShowState writes to the controls, so that OnCommand ignores the notifications this
    // causes.
    bool bShowing = false;
};

// Each control of the model and its id, in the template's order.
constexpr std::array<std::pair<RulesControl, int>, kRulesControlCount - 1> kControls = {{
    {RulesControl::presetGroup, IDC_GROUP_PRESET},
    {RulesControl::ruleName, IDC_RULE_NAME},
    {RulesControl::addRule, IDC_ADD_RULE},
    {RulesControl::deleteRule, IDC_DELETE_RULE},
    {RulesControl::ruleList, IDC_RULE_LIST},
    {RulesControl::propertiesGroup, IDC_GROUP_PROPERTIES},
    {RulesControl::ext, IDC_EXT},
    {RulesControl::addExt, IDC_ADD_EXT},
    {RulesControl::deleteExt, IDC_DELETE_EXT},
    {RulesControl::extList, IDC_EXT_LIST},
    {RulesControl::editRule, IDC_EDIT_RULE},
    {RulesControl::cloneRule, IDC_CLONE_RULE},
    {RulesControl::saveEdit, IDC_SAVE_EDIT},
    {RulesControl::cancelEdit, IDC_CANCEL_EDIT},
}};

SetPage* PageOf(HWND window) {
    return reinterpret_cast<SetPage*>(::GetWindowLongPtrW(window, DWLP_USER));
}

HWND Item(const SetPage& page, int id) { return ::GetDlgItem(page.hWnd, id); }

// Reads the list box back as UTF-8, in row order, so that FillList can compare it with the model's
// entries.
std::vector<std::string> ListEntries(HWND list) {
    std::vector<std::string> entries(
        static_cast<std::size_t>(::SendMessageW(list, LB_GETCOUNT, 0, 0)));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto length = ::SendMessageW(list, LB_GETTEXTLEN, i, 0);
        // One place more than the length, for the null that LB_GETTEXT writes: 3 characters take a
        // buffer of 4, cut back to 3 afterwards.
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        entries[i] = WideToUtf8(text);
    }
    return entries;
}

// Leaves a list that already shows these entries alone. Emptying and refilling it after each
// notification would lose its scroll position and make it flicker.
void FillList(HWND list, const std::vector<std::string>& entries) {
    if (ListEntries(list) == entries) return;
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries)
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(entry).c_str()));
}

// Entries come before selections, as a refilled list has lost its selection and the rows must
// exist before they can be selected. The enabled state of the controls is set from kControls, so a
// control missing from that table would keep whatever state it had.
void ShowState(SetPage& page) {
    const RulesPageState state = page.model.State();
    page.bShowing = true;
    HWND rules = Item(page, IDC_RULE_LIST);
    FillList(rules, state.rules);
    ::SendMessageW(rules, LB_SETCURSEL, static_cast<WPARAM>(state.ruleSel), 0);
    HWND extensions = Item(page, IDC_EXT_LIST);
    FillList(extensions, state.extensions);
    // Rows that are not selected are written too, which clears a selection the model no longer
    // has. Element i of extSelected belongs to row i of the extension list.
    for (std::size_t i = 0; i < state.extSelected.size(); ++i)
        ::SendMessageW(extensions, LB_SETSEL, state.extSelected[i] ? TRUE : FALSE,
                       static_cast<LPARAM>(i));
    SetControlText(Item(page, IDC_RULE_NAME), state.ruleName);
    SetControlText(Item(page, IDC_EXT), state.ext);
    for (const auto& [control, id] : kControls)
        ::EnableWindow(Item(page, id), state.IsEnabled(control) ? TRUE : FALSE);
    page.bShowing = false;
}

// Shows the state and then looks up the reply's focus in kControls. When no entry matches, the
// focus stays where it is. The state goes first so that a control it enables can take the focus.
void Show(SetPage& page, const RulesReply& reply) {
    ShowState(page);
    for (const auto& [control, id] : kControls) {
        if (control != reply.focus) continue;
        HWND focus = Item(page, id);
        ::SendMessageW(page.hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
        if (reply.bSelectAll) ::SendMessageW(focus, EM_SETSEL, 0, -1);
    }
}

void OnInitDialog(HWND window, MainSheet& sheet) {
    auto* page = new SetPage(window, sheet);
    ::SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
    SetForbiddenChars(Item(*page, IDC_RULE_NAME), kFileNameForbiddenChars);
    SetForbiddenChars(Item(*page, IDC_EXT), kExtensionForbiddenChars);
    ShowState(*page);
}

// The selected rows of a list box with multiple selection, as indexes from 0: with the first and
// third rows selected the count is 2 and the result {0, 2}.
std::vector<int> SelectedRows(HWND list) {
    const auto count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    // Covers an empty selection, which counts 0, and LB_ERR, which is negative and would turn into
    // a huge size in the cast below.
    if (count <= 0) return {};
    std::vector<int> rows(static_cast<std::size_t>(count));
    ::SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                   reinterpret_cast<LPARAM>(rows.data()));
    return rows;
}

// Each case checks the notification code, hands the input to the model and refreshes the page.
// Intents that return a reply go through Show, which may move the focus; the others need only
// ShowState.
void OnCommand(SetPage& page, int id, int code) {
    if (page.bShowing) return;
    RulesPageModel& model = page.model;
    switch (id) {
        case IDC_RULE_LIST:
            if (code == LBN_SELCHANGE) {
                model.SelectRuleForEditing(static_cast<int>(
                    ::SendMessageW(Item(page, IDC_RULE_LIST), LB_GETCURSEL, 0, 0)));
                ShowState(page);
            }
            break;
        case IDC_EXT_LIST:
            if (code == LBN_SELCHANGE) {
                // The rows are read before ShowState runs, since it sets the list's selection from
                // the model and would undo the user's click if the model had not heard of it.
                model.SelectExtensions(SelectedRows(Item(page, IDC_EXT_LIST)));
                ShowState(page);
            }
            break;
        case IDC_RULE_NAME:
            // Only the model is told here; the controls are left as they are until the next
            // ShowState.
            if (code == EN_CHANGE) model.SetRuleName(ControlText(Item(page, IDC_RULE_NAME)));
            break;
        // EN_UPDATE arrives before the edit draws its changed text, so ShowState can still replace
        // the text before a typed line break becomes visible.
        case IDC_EXT:
            // Enter in the multi-line edit puts a line break into the text,
            // which the model takes as "Add".
            if (code == EN_UPDATE) Show(page, model.SetExtension(ControlText(Item(page, IDC_EXT))));
            break;
        case IDC_ADD_RULE:
            // The edit's text as it is now: a multi-line edit tells no
            // change that the program made.
            if (code == BN_CLICKED) {
                model.SetRuleName(ControlText(Item(page, IDC_RULE_NAME)));
                Show(page, model.AddRule());
            }
            break;
        case IDC_DELETE_RULE:
            if (code == BN_CLICKED) Show(page, model.RemoveRule());
            break;
        case IDC_EDIT_RULE:
            if (code == BN_CLICKED) Show(page, model.BeginEdit());
            break;
        case IDC_CLONE_RULE:
            if (code == BN_CLICKED) {
                model.CloneRule();
                ShowState(page);
            }
            break;
        case IDC_ADD_EXT:
            if (code == BN_CLICKED) {
                // The reply to this call is not used: AddExtension follows at once, and its reply
                // decides the focus.
                model.SetExtension(ControlText(Item(page, IDC_EXT)));
                Show(page, model.AddExtension());
            }
            break;
        case IDC_DELETE_EXT:
            if (code == BN_CLICKED) {
                model.RemoveExtensions();
                ShowState(page);
            }
            break;
        case IDC_SAVE_EDIT:
            if (code == BN_CLICKED) {
                model.SaveEdit();
                ShowState(page);
            }
            break;
        case IDC_CANCEL_EDIT:
            if (code == BN_CLICKED) {
                model.CancelEdit();
                ShowState(page);
            }
            break;
        default:
            break;
    }
}

// The answers lie in DWLP_MSGRESULT, where 0 accepts the activation and FALSE lets the page go.
// This page therefore never holds the user back, unlike the Make page, whose model can refuse.
INT_PTR OnNotify(SetPage& page, const NMHDR& header) {
    switch (header.code) {
        case PSN_SETACTIVE:
            page.model.Enter();
            ShowState(page);
            ::SetWindowLongPtrW(page.hWnd, DWLP_MSGRESULT, 0);
            return TRUE;
        case PSN_KILLACTIVE:
            // Leaving the page keeps an edit in progress.
            page.model.Leave();
            ShowState(page);
            ::SetWindowLongPtrW(page.hWnd, DWLP_MSGRESULT, FALSE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR CALLBACK PageSetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        OnInitDialog(window, *SheetOfPage(lParam));
        return TRUE;
    }
    SetPage* page = PageOf(window);
    // True for messages that come before WM_INITDIALOG or after WM_DESTROY; they are left to the
    // default handling.
    if (page == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            OnCommand(*page, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            return OnNotify(*page, *reinterpret_cast<const NMHDR*>(lParam));
        // The stored pointer is cleared before the delete, so that the messages still to come,
        // WM_NCDESTROY among them, do not reach the deleted page.
        case WM_DESTROY:
            ::SetWindowLongPtrW(window, DWLP_USER, 0);
            delete page;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace folvex::win32
