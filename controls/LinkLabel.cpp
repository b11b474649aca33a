#include "controls/LinkLabel.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include "platform/gui/DialogSeam.h"
#include "platform/gui/Gdi.h"

namespace folvex {

namespace {

COLORREF ToColorRef(const QColor& color) {
    return RGB(static_cast<unsigned>(color.red()), static_cast<unsigned>(color.green()),
               static_cast<unsigned>(color.blue()));
}

}  // namespace

CLinkLabel::CLinkLabel()
    : m_crText(ToColorRef(GetSysColor(COLOR_WINDOWTEXT))),
      m_lf(QApplication::font()),
      m_font(m_lf) {}

CLinkLabel& CLinkLabel::SetLink(bool bIsLink, const std::string& target) {
    m_bNotify = bIsLink;
    m_strLink = target;
    ApplyMouse();
    return *this;
}

CLinkLabel& CLinkLabel::SetLinkColor(COLORREF cr) {
    m_crText = cr;
    ApplyLook();
    RedrawWindow();
    return *this;
}

CLinkLabel& CLinkLabel::SetUnderline(bool bUnderline) {
    m_lf.setUnderline(bUnderline);
    ReconstructFont();
    ApplyLook();
    RedrawWindow();
    return *this;
}

CLinkLabel& CLinkLabel::SetLinkCursor(const QCursor* hCursor) {
    m_hCursor = hCursor;
    ApplyMouse();
    return *this;
}

void CLinkLabel::ReconstructFont() { m_font = m_lf; }

void CLinkLabel::OnSubclassed() {
    ApplyLook();
    ApplyMouse();
}

void CLinkLabel::ApplyLook() {
    QWidget* label = GetSafeHwnd();
    if (label == nullptr) return;
    label->setFont(m_font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(m_crText));
    label->setPalette(palette);
    // The face behind the label shows through: the page's own surface,
    // which a tab pane may draw in a shade of its own.
    label->setAutoFillBackground(false);
}

void CLinkLabel::ApplyMouse() {
    QWidget* label = GetSafeHwnd();
    if (label == nullptr) return;
    // A label that does not notify is transparent to the mouse.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, !m_bNotify);
    if (m_hCursor != nullptr) {
        label->setCursor(*m_hCursor);
    } else {
        label->unsetCursor();
    }
}

bool CLinkLabel::PreTranslate(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && m_bNotify &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Seam().ShellOpen(m_strLink.empty() ? GetWindowText() : m_strLink);
    }
    return false;
}

}  // namespace folvex
