#pragma once

#include <string>

#include "controls/FilterEdit.h"
#include "platform/gui/Dialog.h"

namespace folvex {

class CDataExchange;

// "Clone a rule" (template 131): asks for the name of a copy of a rule. The
// caller proposes a name in m_strNewName before DoModal and reads the
// accepted one there afterwards. The dialog refuses nothing: an empty name
// is accepted too, and the caller judges the name.
class CCloneDlg : public CDialog {
  public:
    explicit CCloneDlg(CWnd* pParentWnd = nullptr);

    std::string m_strNewName;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The focus starts on "OK", so Enter at once accepts the proposal.
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    CFilterEdit m_editNewName;
};

}  // namespace folvex
