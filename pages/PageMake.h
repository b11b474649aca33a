#pragma once

#include "platform/gui/PropertyPage.h"
#include "rules/SheetData.h"

namespace folvex {

// The Make page on template 102, holding the settings that the sheet loads
// into it. Placeholder: the page's controls, data exchange and list job
// come with the Make page's own work and replace this class whole.
class CPageMake : public CPropertyPage, public CMakePageData {
  public:
    CPageMake();
};

}  // namespace folvex
