/*
 * Gives Qt widgets the behaviour of Windows edit, group box and up-down controls, steered by
 * Windows style bits. The edit filters keys before QLineEdit sees them, and the group box paints
 * its own frame. The up-down control brings arrow clicks and the buddy's arrow keys together in
 * Step, which moves the position and reports it through m_notify.
 */
#include "platform/gui/ControlWidgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "platform/gui/WinTypes.h"

namespace folvex {

EditWidget::EditWidget(std::uint32_t style, QWidget* parent) : QLineEdit(parent), m_style(style) {
    setFrame((style & WS_BORDER) != 0);
    if ((style & ES_CENTER) != 0) setAlignment(Qt::AlignCenter);
    SetReadOnlyLook((style & ES_READONLY) != 0);
}

void EditWidget::SetReadOnlyLook(bool bReadOnly) {
    setReadOnly(bReadOnly);
    // A read-only edit shows the dialog's face colour, so it reads as not
    // editable.
    QPalette look = palette();
    // A default-made palette holds the application's colours, so switching read-only off brings
    // back the normal background whatever was set before.
    const QPalette standard;
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        look.setBrush(group, QPalette::Base,
                      standard.brush(group, bReadOnly ? QPalette::Window : QPalette::Base));
    // Disabled edits keep the style's own look, read-only or not.
    look.setBrush(QPalette::Disabled, QPalette::Base,
                  standard.brush(QPalette::Disabled, QPalette::Base));
    setPalette(look);
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Combinations with Ctrl or Alt do not count as typing, so shortcuts get past the digit and
    // lower-case filters below.
    const bool plainTyping = !text.isEmpty() && text.at(0).isPrint() &&
                             (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if ((m_style & ES_WANTRETURN) != 0 && !isReadOnly() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        insert(QStringLiteral("\r\n"));
        event->accept();
        return;
    }
    if (plainTyping && (m_style & ES_NUMBER) != 0 &&
        std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isDigit(); })) {
        // Accepting the event without inserting anything swallows the key, so it is not passed on
        // to the parent either.
        event->accept();
        return;
    }
    if (plainTyping && (m_style & ES_LOWERCASE) != 0 && !isReadOnly() && text != text.toLower()) {
        insert(text.toLower());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void GroupBoxWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // An etched line: dark, with a light one a pixel right and below.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    painter.setPen(palette().color(QPalette::Mid));
    // drawRect with a one-pixel pen covers one pixel more than the width and height. In a 100 by
    // 50 widget with a text height of 16, the dark line spans x 0 to 98 and y 8 to 48, and the
    // light one ends at 99 and 49, the last pixels of the widget.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    if (title().isEmpty()) return;
    const int indent = metrics.averageCharWidth();
    const QRect text(indent, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    // The top line runs through the middle of the title, so the background is painted over it
    // before the text is drawn.
    painter.fillRect(text, palette().window());
    style()->drawItemText(&painter, text, Qt::AlignCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}

UpDownWidget::UpDownWidget(std::uint32_t style, QWidget* parent)
    : QWidget(parent), m_style(style), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    for (QToolButton* arrow : {m_up, m_down}) {
        // A click on an arrow leaves the keyboard focus where it was, for instance in the buddy.
        // With auto-repeat, an arrow held down keeps sending clicks, and each one is a step.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setAutoRaise(false);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDownWidget::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The lower arrow takes the odd pixel: a height of 15 splits into 7 and 8.
    m_down->setGeometry(0, half, width(), height() - half);
}

void UpDownWidget::SetBuddy(QWidget* buddy) {
    if (m_buddy != nullptr) m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (buddy == nullptr) return;
    // The control takes its place out of the buddy's right end: a buddy at x 10 with width 60 and
    // a control 16 wide give a buddy of 44 and a control at x 54. Both need the same parent for
    // these coordinates to agree, and the control needs its final width before the call.
    if ((m_style & UDS_ALIGNRIGHT) != 0) {
        QRect area = buddy->geometry();
        area.setWidth(std::max(area.width() - width(), 0));
        buddy->setGeometry(area);
        setGeometry(area.right() + 1, area.top(), width(), area.height());
    }
    if ((m_style & UDS_ARROWKEYS) != 0) buddy->installEventFilter(this);
}

// The current position is not moved into the new range here; the next SetPos or Step does that.
void UpDownWidget::SetRange(int nLower, int nUpper) {
    m_nLower = nLower;
    m_nUpper = nUpper;
}

void UpDownWidget::SetPos(int nPos) {
    // The lower bound may be greater than the upper one, while std::clamp needs its limits in
    // order.
    m_nPos = std::clamp(nPos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
}

void UpDownWidget::Step(int nDelta) {
    if (!isEnabled()) return;
    // Up moves towards m_nUpper, even in a reversed range: from 100 to 0, a step up takes 40 to
    // 39.
    const int direction = m_nLower <= m_nUpper ? nDelta : -nDelta;
    const int previous = m_nPos;
    SetPos(m_nPos + direction);
    // At the end of the range nothing moves and nothing is reported.
    if (m_nPos == previous || !m_notify) return;
    m_notify(SB_THUMBPOSITION, m_nPos);
    m_notify(SB_ENDSCROLL, m_nPos);
}

bool UpDownWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            // The key is consumed even when the position could not move, so the buddy does not act
            // on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace folvex
