#include "pages/PageMake.h"

#include "res/Resource.h"

namespace folvex {

CPageMake::CPageMake() : CPropertyPage(IDD_PAGE_MAKE) {}

}  // namespace folvex
