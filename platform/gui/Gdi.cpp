/*
 * Maps window-painting calls onto Qt: a painter opened on a window's widget, and colours read from
 * the application palette or unpacked from a COLORREF.
 */
#include "platform/gui/Gdi.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "platform/gui/Wnd.h"

namespace folvex {

CPaintDC::CPaintDC(CWnd* pWnd) : QPainter(pWnd->GetSafeHwnd()) {}

QColor GetSysColor(int nIndex) {
    const QPalette palette = QApplication::palette();
    switch (nIndex) {
        case COLOR_WINDOWTEXT:
            return palette.color(QPalette::WindowText);
        case COLOR_BTNFACE:  // the face of dialogs and their controls
            return palette.color(QPalette::Window);
        case COLOR_BTNSHADOW:
            return palette.color(QPalette::Dark);
        case COLOR_BTNHIGHLIGHT:
            return palette.color(QPalette::Light);
        default:
            return palette.color(QPalette::Window);
    }
}

// Red sits in the lowest byte, the reverse of QRgb: 0x00FF8000 gives red 0, green 128, blue 255.
// The top byte is ignored.
QColor ToQColor(COLORREF color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace folvex
