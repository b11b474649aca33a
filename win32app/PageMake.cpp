// The Make page: a view of MakePageModel. Notifications become the model's
// intents; ShowState puts the model's state into the controls after each.
#include <string>
#include <vector>

#include "platform/win32/WinText.h"
#include "rules/SheetData.h"
#include "sheet/MakePageModel.h"
#include "sheet/SheetSession.h"
#include "win32app/AnimatedIcon.h"
#include "win32app/DialogSeam.h"
#include "win32app/FilterEdit.h"
#include "win32app/MainSheet.h"
#include "win32app/PagePrompts.h"
#include "win32app/WinApi.h"
#include "win32app/resource.h"

namespace folvex::win32 {

namespace {

// The timer's number among this window's timers, with its period below in milliseconds: 200 gives
// about five frames a second while a list is being made.
constexpr UINT_PTR kAnimationTimer = 1;
constexpr UINT kAnimationInterval = 200;
// Typed into a path field: the characters no name of a path may hold
// (backslash and colon stay, they belong to paths).
constexpr char kPathForbiddenChars[] = "/*?\"<>|";

// Passes the model's messages to ShowPageMessage with this page's window as the owner, and hands
// the answer back, so the model itself needs no window.
class Prompter : public PagePrompter {
  public:
    explicit Prompter(HWND page) : m_page(page) {}
    bool Show(const PageMessage& message) override { return ShowPageMessage(m_page, message); }

  private:
    HWND m_page;
};

// All that the page keeps between messages. OnInitDialog creates it and stores its address in the
// dialog's DWLP_USER, PageOf fetches it for each later message, and WM_DESTROY deletes it. The
// model holds the truth and the controls only mirror it: a notification changes the model, and
// ShowState then writes the whole state back.
struct MakePage {
    MakePage(HWND window, MainSheet& owner)
        : hWnd(window), sheet(owner), prompter(window), model(owner.Data(), prompter) {}

    HWND hWnd;
    MainSheet& sheet;
    // Must stay declared before the model: members are initialised in declaration order, and the
    // model's constructor is given this object.
    Prompter prompter;
    MakePageModel model;
    AnimatedIcon animIcon;
    // Zero until an animation has been started, which is how WM_DESTROY knows whether there is a
    // timer to end.
    UINT_PTR nTimer = 0;
    // The controls' own notifications while ShowState sets them are not
    // the user's.
    bool bShowing = false;
};

// Null before OnInitDialog has stored the pointer and again after WM_DESTROY has cleared it, so
// callers have to test the result.
MakePage* PageOf(HWND window) {
    return reinterpret_cast<MakePage*>(::GetWindowLongPtrW(window, DWLP_USER));
}

HWND Item(const MakePage& page, int id) { return ::GetDlgItem(page.hWnd, id); }

// Turns the control a reply names into its dialog id. The answer 0 stands for "no control", and
// Show takes it as leaving the focus where it is. With no default label, the compiler can warn
// when a new enumerator has no case here.
int ControlId(MakeControl control) {
    switch (control) {
        case MakeControl::folder:
            return IDC_FOLDER;
        case MakeControl::browseFolder:
            return IDC_BROWSE_FOLDER;
        case MakeControl::listPath:
            return IDC_LIST_PATH;
        case MakeControl::browseList:
            return IDC_BROWSE_LIST;
        case MakeControl::allLevels:
            return IDC_ALL_LEVELS;
        case MakeControl::limitedLevels:
            return IDC_LIMITED_LEVELS;
        case MakeControl::levels:
            return IDC_LEVELS;
        case MakeControl::makeList:
            return IDC_MAKE_LIST;
        case MakeControl::useDefault:
            return IDC_USE_DEFAULT;
        case MakeControl::editRules:
            return IDC_EDIT_RULES;
        case MakeControl::ruleCombo:
            return IDC_RULE_COMBO;
        case MakeControl::none:
            break;
    }
    return 0;
}

// Writes the model's whole state into the controls, whichever part has changed. Setting an edit's
// text sends EN_CHANGE back to this page at once, in the middle of this function. While bShowing
// is set, OnCommand drops such echoes. Without that, a half-updated page would be read back into
// the model as if the user had typed it. Every path out has to clear the flag, or the page stops
// listening.
void ShowState(MakePage& page) {
    const MakePageState state = page.model.State();
    page.bShowing = true;
    SetControlText(Item(page, IDC_FOLDER), state.folder);
    SetControlText(Item(page, IDC_LIST_PATH), state.listPath);
    SetControlText(Item(page, IDC_FOLDER_ERROR), state.folderError);
    SetControlText(Item(page, IDC_PATH_ERROR), state.pathError);
    ::CheckDlgButton(page.hWnd, IDC_USE_DEFAULT, state.bUseDefault ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(page.hWnd, IDC_ALL_LEVELS,
                     state.nLevelMode == 0 ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(page.hWnd, IDC_LIMITED_LEVELS,
                     state.nLevelMode == 1 ? BST_CHECKED : BST_UNCHECKED);
    // The number is written to the edit and to the spin control, so that the next click on an
    // arrow counts on from the number shown.
    SetControlText(Item(page, IDC_LEVELS), std::to_string(state.nLevels));
    ::SendMessageW(Item(page, IDC_LEVELS_SPIN), UDM_SETPOS32, 0, state.nLevels);

    HWND combo = Item(page, IDC_RULE_COMBO);
    // The combo's present entries are read back and compared with the model's rules. The list is
    // rebuilt only when they differ, since ShowState also runs after each keystroke in a path
    // field.
    std::vector<std::string> shown(
        static_cast<std::size_t>(::SendMessageW(combo, CB_GETCOUNT, 0, 0)));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto length = ::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
        // The length leaves out the terminating null that CB_GETLBTEXT also writes, hence the
        // extra place: an entry of 5 characters needs a buffer of 6, which is then cut back to 5
        // so that the comparison does not see the null.
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(length));
        shown[i] = WideToUtf8(text);
    }
    if (shown != state.rules) {
        ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (const std::string& rule : state.rules)
            ::SendMessageW(combo, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(Utf8ToWide(rule).c_str()));
    }
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(state.rule), 0);

    ::SendMessageW(Item(page, IDC_LIST_PATH), EM_SETREADONLY, state.bListPathReadOnly, 0);
    ::EnableWindow(Item(page, IDC_BROWSE_LIST), state.bBrowseListEnabled);
    ::EnableWindow(Item(page, IDC_LEVELS), state.bLevelsEnabled);
    ::EnableWindow(Item(page, IDC_LEVELS_SPIN), state.bLevelsEnabled);
    ::EnableWindow(Item(page, IDC_MAKE_LIST), state.bMakeListEnabled);
    page.bShowing = false;
}

// Shows the state, then gives the focus the reply names.
void Show(MakePage& page, const MakeReply& reply) {
    // Comes before the focus moves, so that a control which the new state enables is already
    // enabled when it receives the focus.
    ShowState(page);
    const int id = ControlId(reply.focus);
    if (id == 0) return;
    HWND control = Item(page, id);
    // Through the dialog manager, so that the sheet's default button
    // follows.
    ::SendMessageW(page.hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (reply.bSelectAll) {
        ::SendMessageW(control, EM_SETSEL, 0, -1);
        ::SendMessageW(control, EM_SCROLLCARET, 0, 0);
    }
}

// Lets the user pick the folder, starting from the one the model has now. When BrowseFolder
// returns false, neither the model nor the page changes.
void OnBrowseFolder(MakePage& page) {
    FolderRequest request;
    request.owner = page.hWnd;
    request.title = kFolderPickerTitle;
    // Only folders of the file system are accepted, and the dialog gets the status line that the
    // two callbacks below write the path to.
    request.flags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    const std::string initial = page.model.State().folder;
    request.onInitialized = [initial](FolderPicker& picker) {
        picker.SetSelection(initial);
        picker.SetStatusText(initial);
    };
    request.onSelChanged = [](FolderPicker& picker, const std::string& path) {
        picker.SetStatusText(path);
    };
    if (Seam().BrowseFolder(request)) Show(page, page.model.SetBrowsedFolder(request.path));
}

// The proposed name goes in through request.fileName, and the chosen one comes back in the same
// field. It reaches the model only when SaveAs returns true.
void OnBrowseListFile(MakePage& page) {
    SaveAsRequest request;
    request.owner = page.hWnd;
    request.title = kListFileDialogTitle;
    request.fileName = page.model.ListFileProposal();
    request.defaultExt = kListFileDefaultExt;
    // Pairs of description and pattern separated by bars, with a double bar at the end of the
    // list.
    request.filter = std::string(kListFileFilter) + "|*.txt||";
    request.flags = OFN_HIDEREADONLY | OFN_SHAREAWARE | OFN_NONETWORKBUTTON;
    if (Seam().SaveAs(request)) Show(page, page.model.SetBrowsedListFile(request.fileName));
}

// SetTimer with the same window and number replaces a running timer, so a second start does not
// make the icon turn twice as fast.
void StartAnimation(MakePage& page) {
    page.nTimer = ::SetTimer(page.hWnd, kAnimationTimer, kAnimationInterval, nullptr);
}

// Ends the timer first and then puts the program's own icon back, because the last frame would
// otherwise stay on the sheet's window.
void StopAnimation(MakePage& page) {
    ::KillTimer(page.hWnd, page.nTimer);
    AnimatedIcon::RestoreIcon(page.sheet.Window(), page.sheet.AppIcon());
}

void OnMakeList(MakePage& page) { Show(page, page.sheet.Session().MakeList()); }

void OnInitDialog(HWND window, MainSheet& sheet) {
    // Owned by the window from here on: the pointer is stored before anything else is set up, so
    // that notifications caused by the steps below already find the page.
    auto* page = new MakePage(window, sheet);
    ::SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
    // Without drives in the options the model keeps the source it was built with.
    if (sheet.GetOptions().drives)
        page->model.SetDriveSource(sheet.GetOptions().drives, sheet.GetOptions().pathRules);
    page->animIcon.LoadFrames(::GetModuleHandleW(nullptr), IDB_ANIMATION, 6, RGB(0, 0, 255));
    ::SendMessageW(Item(*page, IDC_LEVELS_SPIN), UDM_SETRANGE32, kMinLevels, kMaxLevels);
    SetForbiddenChars(Item(*page, IDC_FOLDER), kPathForbiddenChars);
    SetForbiddenChars(Item(*page, IDC_LIST_PATH), kPathForbiddenChars);
    sheet.Session().AttachMakePage(page->model);
    // Both functions hold the bare page pointer, so they may live no longer than the page.
    // WM_DESTROY replaces them with empty ones before it deletes it.
    sheet.SetMakePageView({[page](bool bBusy) {
                               if (bBusy) {
                                   StartAnimation(*page);
                               } else {
                                   StopAnimation(*page);
                               }
                           },
                           [page](const MakeReply& reply) { Show(*page, reply); }});
    // Comes last: the spin control limits a position to its range, so the range has to be set
    // before the model's level count is shown.
    ShowState(*page);
}

// Reads the control that changed, passes its value to the model and shows the reply. Controls send
// several codes under one id, such as focus changes beside EN_CHANGE, so each case tests the code
// as well.
void OnCommand(MakePage& page, int id, int code) {
    if (page.bShowing) return;
    switch (id) {
        case IDC_FOLDER:
            if (code == EN_CHANGE)
                Show(page, page.model.SetFolder(ControlText(Item(page, IDC_FOLDER))));
            break;
        case IDC_LIST_PATH:
            if (code == EN_CHANGE)
                Show(page, page.model.SetListPath(ControlText(Item(page, IDC_LIST_PATH))));
            break;
        case IDC_USE_DEFAULT:
            if (code == BN_CLICKED)
                Show(page, page.model.SetUseDefault(
                               ::IsDlgButtonChecked(page.hWnd, IDC_USE_DEFAULT) == BST_CHECKED));
            break;
        case IDC_ALL_LEVELS:
            // The level modes are the numbers ShowState compares with: 0 checks "all levels", 1
            // checks "limited levels".
            if (code == BN_CLICKED) Show(page, page.model.SetLevelMode(0));
            break;
        case IDC_LIMITED_LEVELS:
            if (code == BN_CLICKED) Show(page, page.model.SetLevelMode(1));
            break;
        case IDC_RULE_COMBO:
            if (code == CBN_SELCHANGE)
                Show(page, page.model.ChooseRule(static_cast<int>(
                               ::SendMessageW(Item(page, IDC_RULE_COMBO), CB_GETCURSEL, 0, 0))));
            break;
        case IDC_EDIT_RULES:
            if (code == BN_CLICKED) page.sheet.SetActivePage(MainSheet::pageSet);
            break;
        case IDC_BROWSE_FOLDER:
            if (code == BN_CLICKED) OnBrowseFolder(page);
            break;
        case IDC_BROWSE_LIST:
            if (code == BN_CLICKED) OnBrowseListFile(page);
            break;
        case IDC_MAKE_LIST:
            if (code == BN_CLICKED) OnMakeList(page);
            break;
        default:
            break;
    }
}

// The sheet's notifications: entering, leaving, and a close while busy.
INT_PTR OnNotify(MakePage& page, const NMHDR& header) {
    switch (header.code) {
        case PSN_SETACTIVE:
            Show(page, page.model.Enter());
            ::SetWindowLongPtrW(page.hWnd, DWLP_MSGRESULT, 0);
            return TRUE;
        // TRUE as the result keeps this page in front, so a reply without bGoOn holds the user
        // here, with the focus on the control it names. The reply is shown in either case.
        case PSN_KILLACTIVE: {
            const MakeReply reply = page.model.Leave();
            Show(page, reply);
            ::SetWindowLongPtrW(page.hWnd, DWLP_MSGRESULT, reply.bGoOn ? FALSE : TRUE);
            return TRUE;
        }
        // TRUE refuses the close. It is given while the sheet is busy, when Exit is disabled too.
        case PSN_QUERYCANCEL:
            ::SetWindowLongPtrW(page.hWnd, DWLP_MSGRESULT,
                                page.sheet.IsExitEnabled() ? FALSE : TRUE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR CALLBACK PageMakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        OnInitDialog(window, *SheetOfPage(lParam));
        return TRUE;
    }
    MakePage* page = PageOf(window);
    // Some messages, such as WM_SETFONT, reach a dialog before WM_INITDIALOG, when there is no
    // page object yet.
    if (page == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            OnCommand(*page, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            return OnNotify(*page, *reinterpret_cast<const NMHDR*>(lParam));
        // The level count reaches the model from here, as the spin control reports its clicks by
        // scroll messages. The sender is compared because lParam tells which control scrolled.
        case WM_VSCROLL:
            if (reinterpret_cast<HWND>(lParam) == Item(*page, IDC_LEVELS_SPIN) && !page->bShowing)
                Show(*page, page->model.SetLevels(static_cast<int>(::SendMessageW(
                                reinterpret_cast<HWND>(lParam), UDM_GETPOS32, 0, 0))));
            return TRUE;
        case WM_TIMER:
            page->animIcon.ShowNextFrame(page->sheet.Window(), page->sheet.AppIcon());
            return TRUE;
        // The order matters: the timer, the sheet's view functions and the session let go of the
        // page before it is deleted. DWLP_USER is cleared because WM_NCDESTROY still follows, and
        // PageOf must then return null and not a deleted page.
        case WM_DESTROY:
            if (page->nTimer != 0) ::KillTimer(window, page->nTimer);
            page->sheet.SetMakePageView({});
            page->sheet.Session().DetachMakePage();
            ::SetWindowLongPtrW(window, DWLP_USER, 0);
            delete page;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace folvex::win32
