#pragma once

// Control objects of the framework layer. A page holds them as members and
// binds them to the controls of its template with DDX_Control; from then on
// they act on those controls. Changes made through them send no
// notifications: only the user's actions do.

#include <QRect>
#include <cstdint>
#include <string>

#include "platform/gui/Wnd.h"

namespace folvex {

class CStatic : public CWnd {};

class CButton : public CWnd {
  public:
    // Makes a push button window as a child of pParentWnd, whose message
    // table receives its clicks as command nID. rect is in pixels.
    bool Create(const std::string& caption, std::uint32_t style, const QRect& rect,
                CWnd* pParentWnd, int nID);
    // Check boxes and radio buttons: 1 checked, 0 not.
    int GetCheck() const;
    void SetCheck(int nCheck);
};

class CEdit : public CWnd {
  public:
    void SetReadOnly(bool bReadOnly = true);
    bool IsReadOnly() const;
    // Selects characters nStartChar up to nEndChar; 0, -1 selects all. The
    // caret goes to the end of the selection and is scrolled into view
    // unless bNoScroll.
    void SetSel(int nStartChar, int nEndChar, bool bNoScroll = false);
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(const std::string& text);
};

class CListBox : public CWnd {
  public:
    int GetCount() const;
    // Single-selection list: the selected entry, LB_ERR when none.
    int GetCurSel() const;
    // Single-selection list: selects entry nSelect; -1 or a missing entry
    // clears the selection and returns LB_ERR.
    int SetCurSel(int nSelect);
    // Multiple-selection list.
    int GetSelCount() const;
    int GetSel(int nIndex) const;  // > 0 selected, 0 not, LB_ERR missing
    int SetSel(int nIndex, bool bSelect = true);
    // Returns the new entry's index.
    int AddString(const std::string& text);
    // Returns the count left, LB_ERR for a missing entry.
    int DeleteString(int nIndex);
    void ResetContent();
    // LB_ERR for a missing entry.
    int GetText(int nIndex, std::string& text) const;
    // The first entry after nStartAfter (-1: from the top) equal to text
    // without regard to case, searching round to the top; LB_ERR when none.
    int FindStringExact(int nStartAfter, const std::string& text) const;
};

class CComboBox : public CWnd {
  public:
    int GetCount() const;
    int GetCurSel() const;       // CB_ERR when none
    int SetCurSel(int nSelect);  // -1 or a missing entry clears, CB_ERR
    int AddString(const std::string& text);
    int DeleteString(int nIndex);
    void ResetContent();
    int GetLBText(int nIndex, std::string& text) const;
    int FindStringExact(int nStartAfter, const std::string& text) const;
};

// Arrows beside a buddy edit. A click moves the position by one within the
// range and reports it to the parent's OnVScroll; the buddy's text is the
// parent's business.
class CSpinButtonCtrl : public CWnd {
  public:
    void SetRange(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos);  // returns the previous position
    int GetPos() const;
    QWidget* GetBuddy() const;
};

}  // namespace folvex
