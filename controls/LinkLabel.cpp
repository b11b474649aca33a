#include "controls/LinkLabel.h"

#include <QMouseEvent>
#include <QPointer>

#include "platform/gui/DialogSeam.h"

namespace folvex {

CLinkLabel::CLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // The link colour of the palette in use, so a dark palette gets its own
    // readable shade; the face behind the label shows through.
    setForegroundRole(QPalette::Link);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

CLinkLabel& CLinkLabel::SetLink(bool bIsLink, const std::string& target) {
    m_bNotify = bIsLink;
    m_strLink = target;
    // A label that does not notify is transparent to the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_bNotify);
    return *this;
}

CLinkLabel& CLinkLabel::SetUnderline(bool bUnderline) {
    QFont underlined = font();
    underlined.setUnderline(bUnderline);
    setFont(underlined);
    return *this;
}

CLinkLabel& CLinkLabel::SetLinkCursor(const std::optional<QCursor>& cursor) {
    if (cursor) {
        setCursor(*cursor);
    } else {
        unsetCursor();
    }
    return *this;
}

void CLinkLabel::mousePressEvent(QMouseEvent* event) {
    if (m_bNotify && event->button() == Qt::LeftButton) {
        const std::string target = m_strLink.empty() ? text().toStdString() : m_strLink;
        // The desktop may refuse only once its opener has run, when the
        // label may be gone.
        const QPointer<CLinkLabel> label(this);
        const auto refused = [label, target] {
            if (label && label->onOpenFailed) label->onOpenFailed(target);
        };
        if (!Seam().ShellOpenWatched(target, refused)) refused();
    }
    QLabel::mousePressEvent(event);
}

}  // namespace folvex
