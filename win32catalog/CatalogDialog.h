#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sheet/CatalogWindowModel.h"
#include "win32app/WinApi.h"

namespace folvex::win32 {

class MapWindow;

// The catalog window on Windows, a view of CatalogWindowModel: one modeless
// dialog of the template IDD_CATALOG with an edit that searches as one
// types, combo boxes for the filters, a virtual list view of the hits, a
// list view of the drives, buttons, a progress bar and Stop. Its dialog
// procedure forwards each command to the model and shows the model's state
// in the Show functions. What the model's threads post arrives as kTask
// messages, run on this thread. Every message box, the folder picker, Save
// As and the shell's "open" go through the dialog seam.
class CatalogDialog {
  public:
    struct Options {
        std::string db;  // as folvex-catalog's --db; empty: the default catalog
        bool bVisible = true;
    };

    explicit CatalogDialog(Options options);
    CatalogDialog(const CatalogDialog&) = delete;
    CatalogDialog& operator=(const CatalogDialog&) = delete;
    ~CatalogDialog();

    HWND Create();
    // Serves messages until the window has gone.
    void RunMessageLoop();
    // The keys of the window for one message: its accelerators, then the
    // dialog's own (Tab, Enter, Esc, the mnemonics). True when taken.
    bool TranslateKeys(MSG& message);
    bool HasEnded() const { return m_hWnd == nullptr && m_bCreated; }

    HWND Window() const { return m_hWnd; }
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    CatalogWindowModel& Model() { return *m_model; }
    // The map's window, once "Map..." has opened it.
    MapWindow* Map() const { return m_map.get(); }

    // How long typing must pause before the search starts; whether the
    // text typed waits for that pause to end.
    static constexpr UINT kDebounceMilliseconds = 100;
    bool SearchPending() const { return m_bSearchPending; }
    static constexpr UINT kTask = WM_APP + 7;

  private:
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id, int code);
    LRESULT OnNotify(const NMHDR& header);
    void OnSize();
    void Changed(unsigned what);
    void ShowHits();
    void ShowDrives();
    void ShowJob();
    void FiltersChanged();
    void AddDrive();
    void UpdateDrive();
    void RemoveDrive();
    void ExportHits(CatalogExportKind kind);
    void OpenCurrentHit();
    void CopyPath();
    void ShowMapWindow();
    // The search of the text and filters now, the pause waited for or not.
    void SearchNow();
    void EscapePressed();
    int CurrentHit() const;
    std::int64_t SelectedDrive() const;
    void DropTasks();

    struct Anchor {
        int id;
        RECT rect;  // at the template's size, client coordinates
        bool moveX, moveY, growX, growY;
    };

    Options m_options;
    std::unique_ptr<CatalogWindowModel> m_model;
    std::unique_ptr<MapWindow> m_map;
    HWND m_hWnd = nullptr;
    HACCEL m_keys = nullptr;
    HICON m_icon = nullptr;
    bool m_bCreated = false;
    bool m_bShowingFilters = false;
    bool m_bSearchPending = false;
    std::vector<Anchor> m_anchors;
    SIZE m_initialClient{};
    SIZE m_minimumWindow{};
    std::wstring m_cell;  // the text a list view asked for, kept while it reads it
};

}  // namespace folvex::win32
