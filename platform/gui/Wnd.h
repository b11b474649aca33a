#pragma once

// The window object of the framework layer: a C++ object bound to a Qt
// widget, with the operations the pages use on their controls and a message
// table that routes control notifications to member handlers.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/WinTypes.h"

class QFont;

namespace folvex {

struct IconObject;
using HICON = IconObject*;
using UINT_PTR = std::uintptr_t;

// A window's system menu, reduced to what the program touches: the enabled
// state of its items. The dialog-style menu holds Move and Close.
class CMenu {
  public:
    // The command id of the item at nPos; 0xFFFFFFFF when there is none.
    unsigned GetMenuItemID(int nPos) const;
    // MF_ENABLED, MF_GRAYED or MF_DISABLED by command; returns the previous
    // state, or 0xFFFFFFFF when the menu has no such item.
    unsigned EnableMenuItem(unsigned nIDItem, unsigned nEnable);
    bool IsItemEnabled(unsigned nIDItem) const;

  private:
    struct Item {
        unsigned id;
        unsigned state;
    };
    std::vector<Item> m_items = {{SC_MOVE, MF_ENABLED}, {SC_CLOSE, MF_ENABLED}};
};

class CWnd : public QObject {
  public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    QWidget* GetSafeHwnd() const { return m_hWnd.data(); }
    int GetDlgCtrlID() const { return m_nID; }
    CWnd* GetParent() const { return m_pParentWnd; }
    // The child control nID made by a control object's Create.
    virtual CWnd* GetDlgItem(int nID) const;
    void AddChildControl(int nID, CWnd* pChild);

    // Binds this object to an existing control window that its parent made,
    // so that this object sees the control's input first (as subclassing does).
    // The window stays its parent's.
    bool SubclassWindow(QWidget* widget, int nID, CWnd* pParentWnd);
    void UnsubclassWindow();

    // Returns whether the window was disabled before.
    bool EnableWindow(bool bEnable = true);
    bool IsWindowEnabled() const;
    // Returns whether the window was visible before.
    bool ShowWindow(int nCmdShow);
    bool IsWindowVisible() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetFocus();
    void SetFont(const QFont& font, bool bRedraw = true);
    void RedrawWindow();

    // The window's icons; each call returns the icon it replaces.
    HICON SetIcon(HICON hIcon, bool bBigIcon);
    HICON GetIcon(bool bBigIcon) const;
    CMenu* GetSystemMenu(bool bRevert);

    // A timer of this window; returns nIDEvent, or 0 when there is no window.
    // OnTimer receives nIDEvent. A running timer of the same id restarts.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, unsigned nElapse);
    bool KillTimer(UINT_PTR nIDEvent);

    // The window's own message box: owner this window, caption the
    // application name unless one is given, no icon unless type names one.
    int MessageBox(const std::string& text, const char* caption = nullptr, unsigned type = MB_OK);

    // The help request of the main window.
    virtual void WinHelp(unsigned long dwData, unsigned nCmd = HELP_CONTEXT);

    // A notification of child control nID; ignored while this window's data
    // exchange runs. Returns whether the message table handled it.
    virtual bool OnCommand(int nID, int nCode);
    bool IsNotifyLockedOut() const { return m_nLockoutNotify > 0; }

  protected:
    // Message table entries, made in one place by each window class.
    template <class T>
    void MapCommand(int nID, int nCode, void (T::*handler)()) {
        T* self = static_cast<T*>(this);
        m_messageMap[{nID, nCode}] = [self, handler] { (self->*handler)(); };
    }
    template <class T>
    void MapClicked(int nID, void (T::*handler)()) {
        MapCommand(nID, BN_CLICKED, handler);
    }
    template <class T>
    void MapChange(int nID, void (T::*handler)()) {
        MapCommand(nID, EN_CHANGE, handler);
    }
    template <class T>
    void MapUpdate(int nID, void (T::*handler)()) {
        MapCommand(nID, EN_UPDATE, handler);
    }
    template <class T>
    void MapSelChange(int nID, void (T::*handler)()) {
        MapCommand(nID, LBN_SELCHANGE, handler);
    }

    // The message table of the class: its MapClicked, MapChange, ...
    // entries. Called once, before the first window is made.
    virtual void MessageMap() {}
    void EnsureMessageMap() {
        if (m_bMessageMapDeclared) return;
        MessageMap();
        m_bMessageMapDeclared = true;
    }
    virtual void OnTimer(UINT_PTR nIDEvent);
    // Input of the bound window before the window handles it; true consumes
    // the event.
    virtual bool PreTranslate(QEvent* event);
    // The object has just been bound to a control by SubclassWindow.
    virtual void OnSubclassed() {}

    // Makes `widget` this object's own window: deleted with this object.
    void AttachOwnedWindow(QWidget* widget, CWnd* pParentWnd, int nID = 0);
    // Deletes the own window and stops this window's timers.
    void DestroyOwnedWindow();
    void KillAllTimers();

    friend class NotifyLockout;
    int m_nLockoutNotify = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    QPointer<QWidget> m_hWnd;
    bool m_bOwnsWindow = false;
    CWnd* m_pParentWnd = nullptr;
    int m_nID = 0;
    std::map<std::pair<int, int>, std::function<void()>> m_messageMap;
    std::map<int, QPointer<CWnd>> m_children;
    bool m_bMessageMapDeclared = false;
    std::map<UINT_PTR, int> m_timers;  // nIDEvent -> Qt timer id
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
    std::unique_ptr<CMenu> m_pSystemMenu;
};

// Holds back the notifications of a window's controls for its lifetime.
class NotifyLockout {
  public:
    explicit NotifyLockout(CWnd& wnd) : m_wnd(wnd) { ++m_wnd.m_nLockoutNotify; }
    ~NotifyLockout() { --m_wnd.m_nLockoutNotify; }
    NotifyLockout(const NotifyLockout&) = delete;
    NotifyLockout& operator=(const NotifyLockout&) = delete;

  private:
    CWnd& m_wnd;
};

// Text conversions between the program's byte strings (UTF-8) and Qt.
QString ToQt(const std::string& text);
std::string FromQt(const QString& text);

}  // namespace folvex
