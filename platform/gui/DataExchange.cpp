/*
 * Moves values between a dialog's members and its controls, in the direction given by
 * m_bSaveAndValidate. The dialog's DoDataExchange calls the functions below in turn, and those
 * that move a value first record their control in the CDataExchange, so that a failed check knows
 * where to put the focus. DDV_MinMaxInt names no control and so must directly follow the DDX_Text
 * of its value. A failure shows its message first and then leaves by an exception, which
 * CDialog::UpdateData turns into a false result.
 */
#include "platform/gui/DataExchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QWidget>
#include <cerrno>
#include <cstdlib>

#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/WinApp.h"
#include "res/StringTable.h"

namespace folvex {

namespace {

// A decimal integer with blanks around it and nothing else.
bool ParseInt(const std::string& text, int& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    // An unmoved end means that no digits were found, as in an empty text. The explicit limits
    // matter where long has 64 bits: 3000000000 parses there without ERANGE but does not fit an
    // int.
    if (end == begin || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    // "12 " passes, while "12a" and "1 2" fail. value is written only after this check, so a
    // rejected text leaves the caller's member alone.
    for (const char* rest = end; *rest != '\0'; ++rest)
        if (*rest != ' ' && *rest != '\t') return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string FrameworkText(int id, const char* fallback) {
    std::string text;
    if (!LoadString(id, text)) text = fallback;
    return text;
}

// The search goes on behind the inserted value, so a value that contains the mark is not replaced
// again. The mark must not be empty, as find would then match at every position and the loop would
// not end.
void ReplaceAll(std::string& text, const std::string& mark, const std::string& value) {
    for (auto at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
}

}  // namespace

CWnd* CDataExchange::PrepareCtrl(int nIDC) {
    m_idLastControl = nIDC;
    m_bEditLastControl = false;
    return m_pDlgWnd->GetDlgItem(nIDC);
}

// The flag is set after PrepareCtrl because that call clears it.
CWnd* CDataExchange::PrepareEditCtrl(int nIDC) {
    CWnd* control = PrepareCtrl(nIDC);
    m_bEditLastControl = true;
    return control;
}

// An id of 0 stands for no control prepared yet. The throw leaves DoDataExchange at once, so
// callers must show their message before they call this.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_idLastControl != 0) {
        if (QWidget* control = m_pDlgWnd->GetControlWidget(m_idLastControl)) {
            control->setFocus(Qt::OtherFocusReason);
            auto* edit = qobject_cast<QLineEdit*>(control);
            if (m_bEditLastControl && edit != nullptr) edit->selectAll();
        }
    }
    throw DataExchangeFailed{};
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // DoDataExchange runs again with each UpdateData; an object that already has its window is
    // left as it is.
    if (rControl.GetSafeHwnd() == nullptr) pDX->m_pDlgWnd->BindControl(nIDC, rControl);
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    CWnd* control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        value = control->GetWindowText();
    } else if (control->GetWindowText() != value) {
        // Setting an equal text would only move the caret.
        control->SetWindowText(value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    CWnd* control = pDX->PrepareEditCtrl(nIDC);
    if (control == nullptr) return;
    if (!pDX->m_bSaveAndValidate) {
        const std::string text = std::to_string(value);
        if (control->GetWindowText() != text) control->SetWindowText(text);
        return;
    }
    // ParseInt writes straight into the member, but only when the whole text is valid.
    if (!ParseInt(control->GetWindowText(), value)) {
        AfxMessageBox(FrameworkText(IDS_PARSE_INT, "Please enter an integer."), MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

// Relies on the control recorded by the preceding DDX_Text for the focus. By then that call has
// already stored the number, so the member holds the out-of-range value when this fails.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    std::string text =
        FrameworkText(IDS_PARSE_INT_RANGE, "Please enter an integer between %1 and %2.");
    ReplaceAll(text, "%1", std::to_string(minVal));
    ReplaceAll(text, "%2", std::to_string(maxVal));
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    pDX->PrepareCtrl(nIDC);
    const std::vector<QWidget*> group = pDX->m_pDlgWnd->GetRadioGroup(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // Buttons are counted from 0 within the group, so with the second of three checked the
        // result is 1.
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            auto* radio = qobject_cast<QAbstractButton*>(group[i]);
            if (radio != nullptr && radio->isChecked()) value = static_cast<int>(i);
        }
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        auto* radio = qobject_cast<QAbstractButton*>(group[i]);
        if (radio == nullptr) continue;
        // An exclusive group refuses to clear its checked button.
        QButtonGroup* buttons = radio->group();
        const bool exclusive = buttons != nullptr && buttons->exclusive();
        // Exclusivity is lifted for each button in turn. With button 2 checked and value 0, button
        // 0 is checked first and button 2 is cleared two rounds later. A value of -1 clears them
        // all.
        if (exclusive) buttons->setExclusive(false);
        radio->setChecked(static_cast<int>(i) == value);
        if (exclusive) buttons->setExclusive(true);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, bool& value) {
    pDX->PrepareCtrl(nIDC);
    auto* button = qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetControlWidget(nIDC));
    if (button == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        value = button->isChecked();
    } else {
        const QSignalBlocker quiet(button);
        button->setChecked(value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    pDX->PrepareCtrl(nIDC);
    auto* list = qobject_cast<QListWidget*>(pDX->m_pDlgWnd->GetControlWidget(nIDC));
    if (list == nullptr) return;
    CListBox view;  // the list box's operations, without binding it
    view.SubclassWindow(list, nIDC, pDX->m_pDlgWnd);
    if (pDX->m_bSaveAndValidate) {
        index = view.GetCurSel();
    } else {
        view.SetCurSel(index);
    }
    // view is a local object, so it lets go of the widget before it goes out of scope, in both
    // directions.
    view.UnsubclassWindow();
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    pDX->PrepareCtrl(nIDC);
    auto* combo = qobject_cast<QComboBox*>(pDX->m_pDlgWnd->GetControlWidget(nIDC));
    if (combo == nullptr) return;
    CComboBox view;
    view.SubclassWindow(combo, nIDC, pDX->m_pDlgWnd);
    if (pDX->m_bSaveAndValidate) {
        index = view.GetCurSel();
    } else {
        view.SetCurSel(index);
    }
    view.UnsubclassWindow();
}

}  // namespace folvex
