/*
 * Ties a C++ window object to a Qt widget and passes operations, input, timers and control
 * notifications across that link. The widget is held in a QPointer, which turns null when Qt
 * deletes it, so operations on the widget test it first and do nothing without one. A widget is
 * either attached as owned and deleted with the object, or subclassed and left to its parent; both
 * ways make this object its event filter. Notifications find their handlers through a map in
 * OnCommand, timers through a map from the program's ids to Qt's.
 */
#include "platform/gui/Wnd.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimerEvent>
#include <QWidget>

#include "platform/gui/DialogSeam.h"
#include "platform/gui/Icons.h"
#include "platform/gui/WinApp.h"

namespace folvex {

QString ToQt(const std::string& text) {
    // The explicit length keeps text after an embedded zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }

unsigned CMenu::GetMenuItemID(int nPos) const {
    if (nPos < 0 || static_cast<std::size_t>(nPos) >= m_items.size()) return 0xFFFFFFFFu;
    return m_items[static_cast<std::size_t>(nPos)].id;
}

unsigned CMenu::EnableMenuItem(unsigned nIDItem, unsigned nEnable) {
    for (auto& item : m_items) {
        if (item.id != nIDItem) continue;
        const unsigned previous = item.state;
        // Other bits are dropped, so that a state of 0 means enabled, as IsItemEnabled expects.
        item.state = nEnable & (MF_GRAYED | MF_DISABLED);
        return previous;
    }
    return 0xFFFFFFFFu;
}

bool CMenu::IsItemEnabled(unsigned nIDItem) const {
    for (const auto& item : m_items)
        if (item.id == nIDItem) return item.state == MF_ENABLED;
    // An item the menu does not have counts as disabled.
    return false;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
    KillAllTimers();
    // If a Qt parent has already deleted the widget, the pointer is null and the delete has no
    // effect.
    if (m_bOwnsWindow) delete m_hWnd.data();
}

CWnd* CWnd::GetDlgItem(int nID) const {
    const auto it = m_children.find(nID);
    return it != m_children.end() ? it->second.data() : nullptr;
}

void CWnd::AddChildControl(int nID, CWnd* pChild) { m_children[nID] = pChild; }

bool CWnd::SubclassWindow(QWidget* widget, int nID, CWnd* pParentWnd) {
    // An object bound to a living widget refuses a second one; UnsubclassWindow has to come first.
    if (widget == nullptr || m_hWnd) return false;
    m_hWnd = widget;
    m_bOwnsWindow = false;
    m_nID = nID;
    m_pParentWnd = pParentWnd;
    widget->installEventFilter(this);
    // Called last, so that an override finds the widget, id and parent already set.
    OnSubclassed();
    return true;
}

void CWnd::UnsubclassWindow() {
    if (m_hWnd) m_hWnd->removeEventFilter(this);
    m_hWnd = nullptr;
    m_bOwnsWindow = false;
}

// Replaces the current widget pointer without deleting what it held, so a caller that reuses the
// object destroys the old window first.
void CWnd::AttachOwnedWindow(QWidget* widget, CWnd* pParentWnd, int nID) {
    m_hWnd = widget;
    m_bOwnsWindow = true;
    m_pParentWnd = pParentWnd;
    m_nID = nID;
    widget->installEventFilter(this);
}

void CWnd::DestroyOwnedWindow() {
    KillAllTimers();
    if (m_bOwnsWindow) delete m_hWnd.data();
    m_hWnd = nullptr;
    m_bOwnsWindow = false;
    m_hIconBig = nullptr;
    m_hIconSmall = nullptr;
}

bool CWnd::EnableWindow(bool bEnable) {
    if (!m_hWnd) return false;
    const bool wasDisabled = !m_hWnd->isEnabled();
    m_hWnd->setEnabled(bEnable);
    return wasDisabled;
}

bool CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->isEnabled(); }

bool CWnd::ShowWindow(int nCmdShow) {
    if (!m_hWnd) return false;
    // isHidden() looks at the widget's own state, so a control inside a hidden parent still counts
    // as visible here. IsWindowVisible uses isVisible(), which also needs the parents to be shown.
    const bool wasVisible = !m_hWnd->isHidden();
    m_hWnd->setVisible(nCmdShow != SW_HIDE);
    return wasVisible;
}

bool CWnd::IsWindowVisible() const { return m_hWnd && m_hWnd->isVisible(); }

void CWnd::SetWindowText(const std::string& text) {
    if (!m_hWnd) return;
    const QString qtext = ToQt(text);
    // Each kind of widget keeps its text in a different property; whatever matches none of these
    // gets a window title. GetWindowText tests the same kinds, so text set here can be read back
    // there.
    if (auto* edit = qobject_cast<QLineEdit*>(m_hWnd)) {
        edit->setText(qtext);
    } else if (auto* label = qobject_cast<QLabel*>(m_hWnd)) {
        label->setText(qtext);
    } else if (auto* button = qobject_cast<QAbstractButton*>(m_hWnd)) {
        button->setText(qtext);
    } else if (auto* group = qobject_cast<QGroupBox*>(m_hWnd)) {
        group->setTitle(qtext);
    } else {
        m_hWnd->setWindowTitle(qtext);
    }
}

std::string CWnd::GetWindowText() const {
    if (!m_hWnd) return {};
    if (auto* edit = qobject_cast<QLineEdit*>(m_hWnd)) return FromQt(edit->text());
    if (auto* label = qobject_cast<QLabel*>(m_hWnd)) return FromQt(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(m_hWnd)) return FromQt(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(m_hWnd)) return FromQt(group->title());
    return FromQt(m_hWnd->windowTitle());
}

void CWnd::SetFocus() {
    if (m_hWnd) m_hWnd->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetFont(const QFont& font, bool bRedraw) {
    if (!m_hWnd) return;
    m_hWnd->setFont(font);
    if (bRedraw) m_hWnd->update();
}

void CWnd::RedrawWindow() {
    if (m_hWnd) m_hWnd->repaint();
}

HICON CWnd::SetIcon(HICON hIcon, bool bBigIcon) {
    HICON& slot = bBigIcon ? m_hIconBig : m_hIconSmall;
    HICON previous = slot;
    slot = hIcon;
    if (m_hWnd) {
        // The window shows the big icon; the small one stands in without it.
        const HICON shown = m_hIconBig != nullptr ? m_hIconBig : m_hIconSmall;
        m_hWnd->setWindowIcon(shown != nullptr ? shown->icon : QIcon());
    }
    return previous;
}

HICON CWnd::GetIcon(bool bBigIcon) const { return bBigIcon ? m_hIconBig : m_hIconSmall; }

CMenu* CWnd::GetSystemMenu(bool bRevert) {
    // Made on first use and then kept with its item states. Reverting replaces the menu object, so
    // pointers from earlier calls become invalid.
    if (bRevert || !m_pSystemMenu) m_pSystemMenu = std::make_unique<CMenu>();
    return m_pSystemMenu.get();
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, unsigned nElapse) {
    if (!m_hWnd) return 0;
    // Without this, a timer already running under the same id would lose its map entry and could
    // no longer be stopped by KillTimer.
    KillTimer(nIDEvent);
    const int timerId = startTimer(static_cast<int>(nElapse));
    if (timerId == 0) return 0;
    m_timers[nIDEvent] = timerId;
    return nIDEvent;
}

bool CWnd::KillTimer(UINT_PTR nIDEvent) {
    const auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end()) return false;
    killTimer(it->second);
    m_timers.erase(it);
    return true;
}

void CWnd::KillAllTimers() {
    for (const auto& [id, timerId] : m_timers) killTimer(timerId);
    m_timers.clear();
}

void CWnd::timerEvent(QTimerEvent* event) {
    for (const auto& [id, timerId] : m_timers) {
        if (timerId == event->timerId()) {
            OnTimer(id);
            // The loop must end here: OnTimer may call SetTimer or KillTimer, which change the map
            // being walked.
            return;
        }
    }
    QObject::timerEvent(event);
}

void CWnd::OnTimer(UINT_PTR) {}

int CWnd::MessageBox(const std::string& text, const char* caption, unsigned type) {
    MessageBoxRequest request;
    request.owner = m_hWnd.data();
    request.text = text;
    request.caption = caption != nullptr ? std::string(caption) : AfxGetAppName();
    request.type = type;
    return Seam().MessageBox(request);
}

void CWnd::WinHelp(unsigned long, unsigned) {}

bool CWnd::OnCommand(int nID, int nCode) {
    // Returning true marks the notification as handled, so an override that calls this first skips
    // its own handling too.
    if (IsNotifyLockedOut()) return true;
    const auto it = m_messageMap.find({nID, nCode});
    if (it == m_messageMap.end()) return false;
    it->second();
    return true;
}

bool CWnd::PreTranslate(QEvent*) { return false; }

bool CWnd::eventFilter(QObject* watched, QEvent* event) {
    // PreTranslate sees events of the bound widget only, and before the widget does; returning
    // true keeps them from it.
    if (watched == m_hWnd.data() && PreTranslate(event)) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace folvex
