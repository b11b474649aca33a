#pragma once

#include <string>

#include "controls/LinkLabel.h"
#include "platform/gui/PropertyPage.h"

namespace folvex {

// The About page (template 106): the program's picture and title, the
// freeware declaration, the maker's notice, the operating system, and the
// feedback link that opens a mail to the makers.
class CPageAbout : public CPropertyPage {
  public:
    CPageAbout();

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;

  private:
    CStatic m_iconAbout;
    CLinkLabel m_linkFeedback;
    std::string m_strDeclaration;
    std::string m_strVersion = "Folvex";
    std::string m_strSysVersion;
};

}  // namespace folvex
