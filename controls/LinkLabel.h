#pragma once

#include <QColor>
#include <QFont>
#include <string>

#include "platform/gui/Controls.h"

class QCursor;

namespace folvex {

// A static text that acts as a hyperlink: drawn in a colour and font of its
// own on the face of its dialog, with a cursor of its own over it, and opening its
// target through the shell when the mouse button goes down on it.
class CLinkLabel : public CStatic {
  public:
    CLinkLabel();

    // bIsLink false makes the label inert: clicks and the cursor are those
    // of the dialog behind it. An empty target opens the label's own text.
    CLinkLabel& SetLink(bool bIsLink, const std::string& target);
    CLinkLabel& SetLinkColor(COLORREF cr);
    CLinkLabel& SetUnderline(bool bUnderline);
    // nullptr: the default cursor. The cursor is not owned.
    CLinkLabel& SetLinkCursor(const QCursor* hCursor);

  protected:
    void OnSubclassed() override;
    bool PreTranslate(QEvent* event) override;

  private:
    void ReconstructFont();
    // What the colour request does: the label's font and text colour.
    void ApplyLook();
    void ApplyMouse();

    COLORREF m_crText;
    QFont m_lf;  // the desktop's GUI font; only the underline ever changes
    QFont m_font;
    const QCursor* m_hCursor = nullptr;
    std::string m_strLink;
    bool m_bNotify = false;  // answers the mouse
};

}  // namespace folvex
