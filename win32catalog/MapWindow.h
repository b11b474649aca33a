#pragma once

#include <vector>

#include "sheet/CatalogTreemap.h"
#include "win32app/WinApi.h"

namespace folvex {
class CatalogWindowModel;
}

namespace folvex::win32 {

// The map of a drive's sizes in a window of its own, owned by the catalog
// window: the path and size of the folder shown on the top line, below it
// the model's rectangles in the colours of their kinds. A click goes into a
// folder; Backspace or a right click back up; Ctrl+E exports the map as an
// HTML page; Esc closes the window.
class MapWindow {
  public:
    explicit MapWindow(CatalogWindowModel& model) : m_model(model) {}
    MapWindow(const MapWindow&) = delete;
    MapWindow& operator=(const MapWindow&) = delete;
    ~MapWindow();

    // Shows the window, made when it is not there yet.
    HWND Show(HWND owner, HFONT font);
    HWND Window() const { return m_hWnd; }
    // The model's map has changed.
    void MapChanged();
    const std::vector<MapRect>& Rects() const { return m_rects; }
    // Where the map begins below the top line, in client coordinates.
    int MapTop() const { return m_top; }

  private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Layout();
    void OnPaint();
    void ExportMap();

    CatalogWindowModel& m_model;
    HWND m_hWnd = nullptr;
    HFONT m_font = nullptr;
    int m_top = 0;
    int m_lineHeight = 16;
    std::vector<MapRect> m_rects;
};

}  // namespace folvex::win32
