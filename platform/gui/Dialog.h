#pragma once

// A dialog built from its template: the controls are made in template order
// (which is the tab order), laid out in dialog units of the dialog's font,
// and report their notifications to the dialog's message table.

#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/DialogTemplate.h"
#include "platform/gui/Wnd.h"

class QFont;
class QWidget;

namespace folvex {

class CDataExchange;
class CPropertySheet;

// Dialog units of a font: the average width of the 52 letters, rounded,
// and the font's height, as the desktop computes them.
DialogUnits DialogUnitsOf(const QFont& font);

class CDialog : public CWnd {
  public:
    explicit CDialog(int nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    const DialogTemplate* GetTemplate() const { return m_pTemplate; }

    // Runs the dialog in a window of its own, modal to the main window;
    // returns the value given to EndDialog (IDOK, IDCANCEL, ...), or -1
    // when the template is missing.
    virtual int DoModal();
    void EndDialog(int nResult);

    // Runs DoDataExchange: from the controls when bSaveAndValidate, else
    // towards them. The notifications of the dialog's own controls are
    // ignored meanwhile. False when a validation failed.
    bool UpdateData(bool bSaveAndValidate = true);

    // The control object bound to nID, else a plain one of the control's
    // kind (a CEdit for an edit, a CListBox for a list box, ...).
    CWnd* GetDlgItem(int nID) const override;
    QWidget* GetControlWidget(int nID) const;
    // Every control of the template, in template order (ids -1 included).
    std::vector<QWidget*> GetControlWidgets() const;
    // The controls of the radio group that starts at nIDFirst.
    std::vector<QWidget*> GetRadioGroup(int nIDFirst) const;
    // Binds rControl to control nID unless it is bound already.
    bool BindControl(int nID, CWnd& rControl);

    const DialogUnits& GetDialogUnits() const { return m_units; }
    // A rectangle in dialog units, in pixels of this dialog.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    // The dialog's size in pixels.
    QSize GetTemplateSize() const;

  protected:
    // The framework's part runs the first exchange towards the controls.
    // True puts the focus on the first tab stop.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    // IDOK: the exchange from the controls, then the end with IDOK.
    virtual void OnOK();
    // IDCANCEL: the end with IDCANCEL.
    virtual void OnCancel();
    virtual void OnShowWindow(bool bShow, unsigned nStatus);
    // The window is about to go; its controls still exist.
    virtual void OnDestroy();
    // A notification of an up-down control: SB_THUMBPOSITION, then
    // SB_ENDSCROLL, each with the new position.
    virtual void OnVScroll(unsigned nSBCode, unsigned nPos, CWnd* pScrollBar);

    bool OnCommand(int nID, int nCode) override;

    // Makes the dialog's controls in `window` and runs OnInitDialog.
    void CreateFromTemplate(QWidget* window, CWnd* pParentWnd);
    void DestroyWindow();

  private:
    friend class CPropertySheet;
    struct Control;

    void CreateControls(QWidget* window);
    void NotifyVScroll(QWidget* control, unsigned nSBCode, int nPos);
    void FocusFirstTabStop();

    const DialogTemplate* m_pTemplate = nullptr;
    CWnd* m_pParentWndGiven = nullptr;
    DialogUnits m_units;
    std::vector<std::unique_ptr<Control>> m_controls;
    int m_nModalResult = IDCANCEL;
};

}  // namespace folvex
