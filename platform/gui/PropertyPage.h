#pragma once

#include <string>

#include "platform/gui/Dialog.h"

namespace folvex {

class CPropertySheet;

// A page of a property sheet. Its window is made the first time its tab is
// shown (OnInitDialog runs then, once); every later activation runs the
// exchange towards the controls, and leaving the page runs the exchange
// from them, which refuses the change when it fails.
class CPropertyPage : public CDialog {
  public:
    explicit CPropertyPage(int nIDTemplate);
    explicit CPropertyPage(const DialogTemplate& dialogTemplate);

    // The tab's text: the template's caption.
    std::string GetCaption() const;
    CPropertySheet* GetSheet() const { return m_pSheet; }

  protected:
    // The page is becoming the active one. The first time, OnInitDialog has
    // just shown the members; later times this shows them again.
    virtual bool OnSetActive();
    // The page is being left; false keeps it.
    virtual bool OnKillActive();

  private:
    friend class CPropertySheet;
    CPropertySheet* m_pSheet = nullptr;
    bool m_bFirstSetActive = true;
};

}  // namespace folvex
