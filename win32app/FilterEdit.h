#pragma once

#include <string>

#include "win32app/WinApi.h"

namespace folvex::win32 {

// Makes an edit control of a dialog refuse typed characters of `forbidden`
// (one byte each): a WM_CHAR whose code has the low byte of one of them is
// dropped before the edit sees it. Text that arrives otherwise (pasted, or
// set by the program) is not filtered. Calling it again replaces the set.
void SetForbiddenChars(HWND edit, const std::string& forbidden);

}  // namespace folvex::win32
