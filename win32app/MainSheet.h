#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/DriveSource.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "sheet/SheetSession.h"
#include "win32app/WinApi.h"

namespace folvex {
class FolderSource;
}

namespace folvex::win32 {

// The main window: a property sheet with the pages Make, Rules, About and
// Help built from the program's dialog templates, an "Exit" button at the
// right end of the tab row, the program title engraved under the pages, a
// status line below, and the user manual on F1. It is a view of the sheet
// session, which holds the sheet data (the pages' settings and the user
// rules), reads the settings file when the sheet is built, runs the list
// job and writes the settings when the run ends. The sheet is modeless, so
// that the program's loop and the tests drive it alike.
class MainSheet : private SheetView {
  public:
    enum Page { pageMake, pageSet, pageAbout, pageHelp, pageCount };

    struct Options {
        std::string settingsPath = DefaultSettingsPath();
        // The About page's system description.
        std::function<bool(std::string&)> systemVersion;
        // The Make page's path checks ask these drives (tests give their own).
        std::shared_ptr<DriveSource> drives;
        PathRules pathRules = kHostPathRules;
        // Where the list job's folders come from; the disk when null.
        FolderSource* folderSource = nullptr;
        bool bVisible = true;
    };

    explicit MainSheet(Options options);
    MainSheet(const MainSheet&) = delete;
    MainSheet& operator=(const MainSheet&) = delete;
    ~MainSheet() override;

    // Creates the sheet's window; the Make page is shown first.
    HWND Create();
    // Serves messages until the run has ended.
    void RunMessageLoop();
    // Ends the run: the settings are written, the window goes.
    void End();
    bool HasEnded() const { return m_bEnded; }

    // The busy state: false disables Exit and the Close command while a list
    // is being made, true allows both again.
    void EnableExit(bool bEnable);
    bool IsExitEnabled() const { return !m_bBusy; }

    bool SetActivePage(int nPage);
    int GetActiveIndex() const;
    // The page's window; nullptr until it has been shown once.
    HWND GetPage(int nPage) const;

    HWND Window() const { return m_hWnd; }
    HWND ExitButton() const { return m_hExit; }
    HWND CatalogButton() const { return m_hCatalog; }
    // "Catalog...": the catalog window, a program of its own beside this
    // one; when it cannot be started, a message says so.
    void OpenCatalog();
    HICON AppIcon() const { return m_hAppIcon; }
    const std::string& Title() const { return m_strTitle; }
    // Where the title is painted, in the sheet's client coordinates.
    RECT TitleRect() const;

    CSheetData& Data() { return m_session.Data(); }
    SheetSession& Session() { return m_session; }
    const Options& GetOptions() const { return m_options; }
    const CSettingsFile& SettingsFile() const { return m_session.SettingsFile(); }

    // Opens the user manual; when nothing can open it, says where it is.
    void OpenManual();

    // What the status line says, whole (its lines show it cut to fit):
    // what a list job is doing, or what the last one did, with "Stop" or
    // the written list's "Open list" and "Show in folder".
    const StatusLineState& Status() const { return m_session.Status(); }

    // The Make page, while its window exists: how it turns the icon and
    // shows its model after the session's job has started or ended.
    struct MakePageView {
        std::function<void(bool bBusy)> showBusy;
        std::function<void(const MakeReply& reply)> show;
    };
    void SetMakePageView(MakePageView view) { m_makePage = std::move(view); }

  private:
    // SheetView
    void Wake() override;
    void ShowBusy(bool bBusy) override;
    void ShowStatus(const StatusLineState& state) override;
    void ShowMakePage(const MakeReply& reply) override;
    void ShowMessage(const std::string& text) override;
    bool OpenFile(const std::string& path, std::function<void()> refused) override;
    bool ShowInFolder(const std::string& path, std::function<void()> refused) override;

    static LRESULT CALLBACK SheetProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    void OnInitSheet();
    void CreateStatusLine();
    void OnStatusCommand(int id);
    void OnPaint();

    Options m_options;
    // Where the job's thread posts its news; null once the window goes.
    // Before the session, which joins that thread when it goes.
    std::atomic<HWND> m_hReports{nullptr};
    MakePageView m_makePage;
    SheetSession m_session;
    std::string m_strTitle;
    HWND m_hWnd = nullptr;
    HWND m_hExit = nullptr;
    HWND m_hCatalog = nullptr;
    // The outcome and, below it, the folders that could not be read.
    HWND m_hStatusText = nullptr;
    HWND m_hStatusText2 = nullptr;
    HWND m_hStatusTip = nullptr;
    HWND m_hStatusStop = nullptr;
    HWND m_hStatusOpen = nullptr;
    HWND m_hStatusShow = nullptr;
    HICON m_hAppIcon = nullptr;
    HFONT m_fontTitle = nullptr;
    HFONT m_fontExit = nullptr;
    bool m_bBusy = false;
    bool m_bEnded = false;
};

// The dialog procedures of the pages and what each takes as its
// PROPSHEETPAGE's lParam: the sheet.
INT_PTR CALLBACK PageMakeProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageSetProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageAboutProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PageHelpProc(HWND, UINT, WPARAM, LPARAM);

// The sheet a page belongs to, as its WM_INITDIALOG received it.
MainSheet* SheetOfPage(LPARAM initDialogParam);

}  // namespace folvex::win32
