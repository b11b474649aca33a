#pragma once

// The Qt widgets that stand for template controls whose behaviour Qt's own
// widgets do not have: the edit with the typing styles of its template, and
// the up-down arrows beside a buddy edit.

#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <functional>

class QToolButton;

namespace folvex {

class EditWidget : public QLineEdit {
  public:
    EditWidget(std::uint32_t style, QWidget* parent);
    void SetReadOnlyLook(bool bReadOnly);

  protected:
    // ES_NUMBER drops typed non-digits, ES_LOWERCASE makes typed letters
    // small, ES_WANTRETURN inserts a line break for Enter.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::uint32_t m_style;
};

// A group box drawn as the desktop's dialogs draw one: the frame line runs
// through the middle of the caption, so controls placed just under the
// caption's top sit inside the frame.
class GroupBoxWidget : public QGroupBox {
  public:
    GroupBoxWidget(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class UpDownWidget : public QWidget {
  public:
    // Position changes: SB_THUMBPOSITION, then SB_ENDSCROLL.
    using Notify = std::function<void(unsigned nSBCode, int nPos)>;

    UpDownWidget(std::uint32_t style, QWidget* parent);
    void SetNotify(Notify notify) { m_notify = std::move(notify); }
    // UDS_ALIGNRIGHT: moves this control to the buddy's right edge and
    // narrows the buddy by its width. UDS_ARROWKEYS: the up and down keys in
    // the buddy step the position.
    void SetBuddy(QWidget* buddy);
    QWidget* Buddy() const { return m_buddy; }

    void SetRange(int nLower, int nUpper);
    int Lower() const { return m_nLower; }
    int Upper() const { return m_nUpper; }
    int Pos() const { return m_nPos; }
    void SetPos(int nPos);
    // One step up (+1) or down (-1), as a click on an arrow.
    void Step(int nDelta);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::uint32_t m_style;
    QToolButton* m_up;
    QToolButton* m_down;
    QWidget* m_buddy = nullptr;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    Notify m_notify;
};

}  // namespace folvex
