/*
 * Ties a page's activation and leaving to the dialog's data exchange, in opposite directions.
 */
#include "platform/gui/PropertyPage.h"

namespace folvex {

CPropertyPage::CPropertyPage(int nIDTemplate) : CDialog(nIDTemplate) {}

CPropertyPage::CPropertyPage(const DialogTemplate& dialogTemplate) : CDialog(dialogTemplate) {}

std::string CPropertyPage::GetCaption() const {
    return GetTemplate() != nullptr ? std::string(GetTemplate()->caption) : std::string();
}

bool CPropertyPage::OnSetActive() {
    if (m_bFirstSetActive) {
        // The first call only clears the flag; once it is cleared, a call runs the exchange.
        m_bFirstSetActive = false;
    } else {
        UpdateData(false);
    }
    return true;
}

bool CPropertyPage::OnKillActive() { return UpdateData(true); }

}  // namespace folvex
