#pragma once

#include "platform/gui/PropertyPage.h"
#include "rules/SheetData.h"

namespace folvex {

// The Rules page on template 105, holding the settings that the sheet loads
// into it. Placeholder: the page's controls, data exchange and rule editing
// come with the Rules page's own work and replace this class whole.
class CPageSet : public CPropertyPage, public CSetPageData {
  public:
    CPageSet();
};

}  // namespace folvex
