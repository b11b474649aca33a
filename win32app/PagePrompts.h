#pragma once

#include <string>

#include "sheet/PageModel.h"
#include "win32app/WinApi.h"

namespace folvex::win32 {

// The message boxes the page models ask for, as the Windows window shows
// them: a page's own box (owner the page, no icon) for notes, the
// application's box (exclamation icon; the stop icon for failures)
// otherwise. True when the answer is Yes, or the box has only OK.
bool ShowPageMessage(HWND page, const PageMessage& message);

// Text of a dialog's control, and setting it only when it differs, so that
// the caret stays where it is.
std::string ControlText(HWND control);
void SetControlText(HWND control, const std::string& text);

}  // namespace folvex::win32
