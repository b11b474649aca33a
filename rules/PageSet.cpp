#include "rules/PageSet.h"

#include "res/Resource.h"

namespace folvex {

CPageSet::CPageSet() : CPropertyPage(IDD_PAGE_SET) {}

}  // namespace folvex
