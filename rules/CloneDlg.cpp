/*
 * Runs the dialog that asks for a rule's new name, moving the text both ways between m_strNewName
 * and a filtered edit.
 */
#include "rules/CloneDlg.h"

#include "platform/gui/DataExchange.h"
#include "res/Resource.h"
#include "rules/ForbiddenChars.h"

namespace folvex {

CCloneDlg::CCloneDlg(CWnd* pParentWnd) : CDialog(IDD_CLONE, pParentWnd) {}

void CCloneDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NEW_NAME, m_editNewName);
    DDX_Text(pDX, IDC_NEW_NAME, m_strNewName);
}

bool CCloneDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // After the base call, since the edit must be bound first.
    m_editNewName.SetForbiddenChars(kFileNameForbiddenChars);
    return true;
}

void CCloneDlg::OnOK() { CDialog::OnOK(); }

}  // namespace folvex
