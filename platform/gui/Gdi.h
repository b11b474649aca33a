#pragma once

#include <QColor>
#include <QPainter>

#include "platform/gui/WinTypes.h"

namespace folvex {

class CWnd;

// Paints a window from inside its paint event.
class CPaintDC : public QPainter {
  public:
    explicit CPaintDC(CWnd* pWnd);
};

// The desktop's colour for a COLOR_ number: the application palette's
// counterpart.
QColor GetSysColor(int nIndex);
QColor ToQColor(COLORREF color);

}  // namespace folvex
