// The main sheet: its pages and buttons, Exit and the settings file, the
// manual on F1 and from the Help page, the About page's texts and link.
#include "WindowFixture.h"
#include "platform/ModuleFolder.h"
#include "platform/ProgramFiles.h"
#include "platform/win32/WinText.h"
#include "rules/Rule.h"
#include "rules/SettingsFile.h"
#include "win32app/AnimatedIcon.h"
#include "win32app/LinkLabel.h"
#include "win32app/WinApi.h"
#include "win32app/resource.h"

namespace folvex::win32::test {

namespace {

// Reads at most 255 characters and cuts off the rest. The buffer starts zeroed, so a window
// without a text gives an empty string.
std::string WindowText(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return WideToUtf8(text);
}

TEST_F(WindowTest, FourPagesUnderTheTitleWithExitInsteadOfTheStandardButtons) {
    Open();
    HWND sheet = m_sheet->Window();
    EXPECT_EQ(WindowText(sheet), "Folvex1.0 beta3");
    HWND tabs = PropSheet_GetTabControl(sheet);
    // An ASSERT, because the loop below reads exactly four tabs.
    ASSERT_EQ(TabCtrl_GetItemCount(tabs), 4);
    const char* captions[] = {"Make", "Rules", "About", "Help"};
    for (int i = 0; i < 4; ++i) {
        wchar_t text[32] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 32;
        TabCtrl_GetItem(tabs, i, &item);
        EXPECT_EQ(WideToUtf8(text), captions[i]);
    }
    EXPECT_EQ(m_sheet->GetActiveIndex(), MainSheet::pageMake);
    constexpr int kApplyNow = 0x3021;
    for (int id : {IDOK, IDCANCEL, IDHELP, kApplyNow}) {
        HWND button = ::GetDlgItem(sheet, id);
        // A standard button may be missing or merely hidden; either will do, as long as the user
        // cannot see it.
        if (button != nullptr) {
            EXPECT_FALSE(::IsWindowVisible(button)) << "button " << id;
        }
    }
    HWND exitButton = ::GetDlgItem(sheet, IDC_EXIT);
    ASSERT_EQ(exitButton, m_sheet->ExitButton());
    EXPECT_EQ(WindowText(exitButton), "Exit");
    EXPECT_TRUE(::IsWindowEnabled(exitButton));
    // At the right end of the tab row: its top at 7, its left at 326.
    RECT rect = {};
    ::GetWindowRect(exitButton, &rect);
    ::MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&rect), 2);
    // MapWindowPoints has turned the screen rectangle, taken as two points, into client
    // coordinates of the sheet. Without it the numbers would depend on where the window stands.
    EXPECT_EQ(rect.left, 326);
    EXPECT_EQ(rect.top, 7);
    // "Catalog..." just before it, as wide, clear of the last tab.
    HWND catalogButton = ::GetDlgItem(sheet, IDC_CATALOG);
    ASSERT_EQ(catalogButton, m_sheet->CatalogButton());
    EXPECT_EQ(WindowText(catalogButton), "Catalog...");
    RECT catalog = {};
    ::GetWindowRect(catalogButton, &catalog);
    ::MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&catalog), 2);
    EXPECT_EQ(catalog.top, rect.top);
    EXPECT_EQ(catalog.right - catalog.left, rect.right - rect.left);
    EXPECT_LT(catalog.right, rect.left);
    // The tab control gives an item's rectangle in its own client coordinates, so this one is
    // mapped from the tab row and not from the screen before it is compared with the button.
    RECT lastTab = {};
    HWND tabRow = PropSheet_GetTabControl(sheet);
    TabCtrl_GetItemRect(tabRow, TabCtrl_GetItemCount(tabRow) - 1, &lastTab);
    ::MapWindowPoints(tabRow, sheet, reinterpret_cast<POINT*>(&lastTab), 2);
    EXPECT_LT(lastTab.right, catalog.left);
    const RECT title = m_sheet->TitleRect();
    EXPECT_LT(title.left, title.right);
    EXPECT_LT(title.top, title.bottom);
}

// The catalog window is a program of its own beside Folvex.exe: started,
// or a message naming it when it cannot be.
TEST_F(WindowTest, CatalogStartsTheCatalogWindowBesideTheProgram) {
    Open();
    const std::string program = ModuleFolder() + kCatalogProgram;
    // The shell result also answers StartProgram. The attempt is recorded in both rounds, so one
    // request is expected even when the start fails; only the message differs.
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started);
        m_seam.Clear();
        m_seam.SetShellResult(started);
        ::SendMessageW(m_sheet->CatalogButton(), BM_CLICK, 0, 0);
        Pump();
        const auto starts = m_seam.RequestsOf(RecordingSeam::Request::startProgram);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].text, program);
        const std::vector<std::string> messages = Messages();
        if (started) {
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{
                                    "The catalog window could not be started: " + program});
        }
    }
    // Starting the other program, or failing to, leaves this sheet open.
    EXPECT_FALSE(m_sheet->HasEnded());
}

TEST_F(WindowTest, BusyStateHoldsExitAndClose) {
    Open();
    m_sheet->EnableExit(false);
    EXPECT_FALSE(::IsWindowEnabled(m_sheet->ExitButton()));
    // FALSE asks for the menu the window is using; TRUE would reset it to the default one and lose
    // the state to be tested.
    HMENU menu = ::GetSystemMenu(m_sheet->Window(), FALSE);
    EXPECT_NE(::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_DISABLED, 0u);
    ::SendMessageW(m_sheet->ExitButton(), WM_COMMAND, 0, 0);
    ::SendMessageW(m_sheet->Window(), WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED),
                   reinterpret_cast<LPARAM>(m_sheet->ExitButton()));
    // A disabled button takes no clicks, but a WM_COMMAND sent straight to the sheet arrives all
    // the same. The sheet's own handler therefore has to hold back while it is busy.
    EXPECT_FALSE(m_sheet->HasEnded());
    m_sheet->EnableExit(true);
    EXPECT_TRUE(::IsWindowEnabled(m_sheet->ExitButton()));
    EXPECT_EQ(::GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_DISABLED, 0u);
}

TEST_F(WindowTest, ExitWritesTheSettingsOfBothPagesAndTheRules) {
    Open();
    // One change is made on each of the two pages, so that a page whose data is not collected at
    // the end shows up as a missing value below.
    Type(MainSheet::pageSet, IDC_RULE_NAME, "Web");
    Click(MainSheet::pageSet, IDC_ADD_RULE);
    ShowPage(MainSheet::pageMake);
    Click(MainSheet::pageMake, IDC_LIMITED_LEVELS);
    Click(MainSheet::pageMake, IDC_USE_DEFAULT);
    ::SendMessageW(m_sheet->ExitButton(), BM_CLICK, 0, 0);
    Pump();
    ASSERT_TRUE(m_sheet->HasEnded());
    // Once the sheet has ended, its window handle is null, so the checks from here on use the file
    // and not the controls.
    EXPECT_EQ(m_sheet->Window(), nullptr);

    CSheetData read;
    CSettingsFile file(m_settingsPath);
    // Must stop the test when the file does not load, since the values below would then be those
    // of a fresh CSheetData.
    ASSERT_EQ(file.Load(read), CSettingsFile::loaded);
    EXPECT_EQ(read.GetMakeData().m_nLevelMode, 1);
    EXPECT_FALSE(read.GetMakeData().m_bUseDefault);
    // The built-in entries are not part of the rule list, so the added rule is the only one in the
    // file.
    ASSERT_EQ(read.GetRuleList()->GetCount(), 1);
    EXPECT_EQ(read.GetRuleList()->GetAt(0)->GetName(), "Web");
}

TEST_F(WindowTest, ManualOpensOnF1OnEveryPageAndFromTheHelpLink) {
    Open();
    const std::string manual = ManualPath();
    for (int page :
         {MainSheet::pageMake, MainSheet::pageSet, MainSheet::pageAbout, MainSheet::pageHelp}) {
        m_seam.Clear();
        // The message goes to a control inside the page, as F1 does with the focus there.
        // DefWindowProc hands WM_HELP on from a child to its parent until a window handles it.
        HWND focus = ::GetWindow(ShowPage(page), GW_CHILD);
        HELPINFO info = {sizeof info, HELPINFO_WINDOW, 0, focus, 0, {0, 0}};
        ::SendMessageW(focus, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        Pump();
        const auto opened = m_seam.RequestsOf(RecordingSeam::Request::shellOpen);
        // Exactly one: if the page and the sheet both answered the same key, the manual would open
        // twice.
        ASSERT_EQ(opened.size(), 1u) << "page " << page;
        EXPECT_EQ(opened[0].text, manual);
    }
    m_seam.Clear();
    ::SendMessageW(Item(MainSheet::pageHelp, IDC_MANUAL_LINK), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // Pressing the mouse button is enough to open the link; no release is sent.
    const auto opened = m_seam.RequestsOf(RecordingSeam::Request::shellOpen);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, manual);
    EXPECT_TRUE(Messages().empty());

    // Nothing opened it: the message names the file.
    m_seam.Clear();
    // Stays in force to the end of the test, for F1 on the sheet and for the link after it.
    m_seam.SetShellResult(false);
    ::SendMessageW(m_sheet->Window(), WM_HELP, 0, 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find(manual), std::string::npos);
    // Guards against the Help page's link doing nothing then, where F1 and
    // the other window's link tell it: the same message.
    m_seam.Clear();
    ::SendMessageW(Item(MainSheet::pageHelp, IDC_MANUAL_LINK), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{ManualNotOpenedMessage(manual)});
}

TEST_F(WindowTest, HelpAndAboutPagesShowTheirTexts) {
    Open();
    const std::string help = Text(MainSheet::pageHelp, IDC_HELP_TEXT);
    // A find from the end that may match only at position 0 gives 0 exactly when the text begins
    // with these words.
    EXPECT_EQ(help.rfind("  This software helps you making a tree list file", 0), 0u);
    EXPECT_NE(help.find("\r\n\r\n  For more detailed help,see user manual."), std::string::npos);
    EXPECT_EQ(Text(MainSheet::pageHelp, IDC_MANUAL_LINK), "View User Manual");

    EXPECT_EQ(Text(MainSheet::pageAbout, IDC_VERSION), "Folvex1.0 beta3");
    // The expected text names one system, so this holds only where that version is reported to the
    // page. The line break at the end is part of the text.
    EXPECT_EQ(Text(MainSheet::pageAbout, IDC_SYS_VERSION),
              "Microsoft Windows XP Professional Service Pack 2 (Build 2600)\n");
    EXPECT_NE(Text(MainSheet::pageAbout, IDC_DECLARATION).find("MIT License"), std::string::npos);
    HWND link = Item(MainSheet::pageAbout, IDC_FEEDBACK);
    // A static control without SS_NOTIFY lets mouse messages through to the window beneath, and
    // the click below would then do nothing for a real user.
    EXPECT_NE(::GetWindowLongPtrW(link, GWL_STYLE) & SS_NOTIFY, 0);
    m_seam.Clear();
    ::SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    const auto opened = m_seam.RequestsOf(RecordingSeam::Request::shellOpen);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, "mailto: folvex@mail.test?subject=Feedback -- Folvex1.0 beta3");
}

// A link without a target opens its own text; one set inert lets the
// mouse through.
TEST_F(WindowTest, LinkLabelTargetsAndInertLabels) {
    Open();
    HWND link = Item(MainSheet::pageHelp, IDC_MANUAL_LINK);
    SetLink(link, true, "");
    EXPECT_EQ(LinkTarget(link), "View User Manual");
    SetLink(link, false, "x");
    // Making the label inert takes away the style that makes a static control receive the mouse,
    // even though a target was given.
    EXPECT_EQ(::GetWindowLongPtrW(link, GWL_STYLE) & SS_NOTIFY, 0);
    // Only link labels are painted by the link code.
    HDC dc = ::GetDC(link);
    // The label is inert since the call above and still counts as a link label; the plain help
    // text gets no brush from the link code.
    EXPECT_NE(LinkLabelColor(link, dc), nullptr);
    EXPECT_EQ(LinkLabelColor(Item(MainSheet::pageHelp, IDC_HELP_TEXT), dc), nullptr);
    ::ReleaseDC(link, dc);
}

}  // namespace

}  // namespace folvex::win32::test

namespace folvex::win32::test {

namespace {

// The frames turn 0 to 5 and round again in the sheet's big icon; the
// application's icon comes back at the end and is never destroyed.
TEST_F(WindowTest, AnimatedIconCyclesItsFramesAndGivesTheIconBack) {
    Open();
    HWND sheet = m_sheet->Window();
    // Asks the window itself for its icon, so the checks compare what the sheet really shows and
    // not what AnimatedIcon believes.
    const auto bigIcon = [sheet] {
        return reinterpret_cast<HICON>(::SendMessageW(sheet, WM_GETICON, ICON_BIG, 0));
    };
    // Loading no frames counts as a failure, and showing the next one then has to return false and
    // leave the sheet's icon alone.
    AnimatedIcon none;
    EXPECT_FALSE(none.LoadFrames(::GetModuleHandleW(nullptr), IDB_ANIMATION, 0, RGB(0, 0, 255)));
    EXPECT_FALSE(none.ShowNextFrame(sheet, m_sheet->AppIcon()));
    EXPECT_EQ(bigIcon(), m_sheet->AppIcon());

    AnimatedIcon icon;
    ASSERT_TRUE(icon.LoadFrames(::GetModuleHandleW(nullptr), IDB_ANIMATION, 6, RGB(0, 0, 255)));
    ASSERT_TRUE(icon.HasFrames());
    std::vector<int> frames;
    // Eight steps over six frames go past the end once: after frame 5 come 0 and 1 again.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(icon.ShowNextFrame(sheet, m_sheet->AppIcon()));
        frames.push_back(icon.CurrentFrame());
        EXPECT_NE(bigIcon(), m_sheet->AppIcon());
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 1}));
    // Static, so giving the icon back needs no loaded frames, only the window and the icon to
    // return to.
    AnimatedIcon::RestoreIcon(sheet, m_sheet->AppIcon());
    EXPECT_EQ(bigIcon(), m_sheet->AppIcon());
    // GetIconInfo fails for a destroyed icon, so its success shows that the application's icon
    // still exists. It also creates two bitmaps that belong to the caller, which is why both are
    // deleted afterwards.
    ICONINFO info = {};
    ASSERT_TRUE(::GetIconInfo(m_sheet->AppIcon(), &info));
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
}

}  // namespace

}  // namespace folvex::win32::test
