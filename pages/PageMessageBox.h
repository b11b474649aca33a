#pragma once

#include "sheet/PageModel.h"

class QWidget;

namespace folvex {

// Shows a page model's message through the dialog seam, as the box of its
// kind: true when the answer is Yes (or OK).
bool ShowPageMessage(QWidget* owner, const PageMessage& message);

}  // namespace folvex
