#pragma once

// Data exchange between a dialog's members and its controls. A dialog's
// DoDataExchange lists its exchanges; UpdateData(true) runs them from the
// controls into the members (with validation), UpdateData(false) from the
// members into the controls. A failed validation shows its message, puts the
// focus on the control concerned and stops the exchange there: the members
// after it keep their values and UpdateData returns false.

#include <string>

namespace folvex {

class CDialog;
class CWnd;

// Thrown by CDataExchange::Fail and caught by UpdateData: the end of an
// exchange whose validation failed.
struct DataExchangeFailed {};

class CDataExchange {
  public:
    CDataExchange(CDialog* pDlgWnd, bool bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    const bool m_bSaveAndValidate;
    CDialog* const m_pDlgWnd;

    // The control nIDC, remembered as the one a later Fail concerns.
    CWnd* PrepareCtrl(int nIDC);
    CWnd* PrepareEditCtrl(int nIDC);
    // Focuses the last prepared control (an edit with all its text
    // selected) and ends the exchange.
    [[noreturn]] void Fail();

  private:
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
};

// Binds a control object to control nIDC, once.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The window text of nIDC.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
// The window text of nIDC as a decimal integer; a text that is none fails
// with "Please enter an integer.".
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// From the controls only: a value outside minVal..maxVal fails with
// "Please enter an integer between %1 and %2.".
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
// The radio group that starts at nIDC: the index of the checked button, -1
// for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_Check(CDataExchange* pDX, int nIDC, bool& value);
// The selected entry of a single-selection list box or a combo box, -1 for
// none; towards the control a missing entry selects nothing.
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);

}  // namespace folvex
