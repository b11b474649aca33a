#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/DriveSource.h"
#include "rules/SettingsFile.h"
#include "rules/SheetData.h"
#include "sheet/StatusLineModel.h"
#include "win32app/WinApi.h"

namespace folvex {
class FolderSource;
}

namespace folvex::win32 {

// The main window: a property sheet with the pages Make, Rules, About and
// Help built from the program's dialog templates, an "Exit" button at the
// right end of the tab row, the program title engraved under the pages,
// and the user manual on F1. It owns the sheet data (the pages' settings
// and the user rules), reads the settings file when it is built and writes
// it when the run ends. The sheet is modeless, so that the program's loop
// and the tests drive it alike.
class MainSheet {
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
    ~MainSheet();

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

    CSheetData& Data() { return m_data; }
    const Options& GetOptions() const { return m_options; }
    const CSettingsFile& SettingsFile() const { return m_settingsFile; }

    // Opens the user manual; when nothing can open it, says where it is.
    void OpenManual();

    // The status line under the pages (StatusLineModel's state): what a
    // list job is doing, or what the last one did, with "Stop" or the
    // written list's "Open list" and "Show in folder". Its "Stop" reaches
    // the Make page as that page's IDC_STATUS_STOP command.
    void ShowStatus(const StatusLineState& state);
    // What the status line says, whole (its lines show it cut to fit).
    const StatusLineState& Status() const { return m_status; }

  private:
    static LRESULT CALLBACK SheetProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    void OnInitSheet();
    void CreateStatusLine();
    void OnStatusCommand(int id);
    void OnPaint();

    Options m_options;
    CSheetData m_data;
    CSettingsFile m_settingsFile;
    std::string m_strTitle;
    HWND m_hWnd = nullptr;
    HWND m_hExit = nullptr;
    HWND m_hCatalog = nullptr;
    // The outcome and, below it, the folders that could not be read.
    HWND m_hStatusText = nullptr;
    HWND m_hStatusText2 = nullptr;
    HWND m_hStatusTip = nullptr;
    StatusLineState m_status;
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
