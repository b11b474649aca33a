#pragma once

#include <string>

#include "controls/LinkLabel.h"
#include "platform/gui/PropertyPage.h"

namespace folvex {

// The Help page (template 107): the help text and a link that opens the
// user manual beside the executable.
class CPageHelp : public CPropertyPage {
  public:
    CPageHelp();

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

  private:
    CLinkLabel m_linkManual;
    std::string m_strHelp;
};

}  // namespace folvex
