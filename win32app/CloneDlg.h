#pragma once

#include <string>

#include "win32app/WinApi.h"

namespace folvex::win32 {

// The clone dialog: shows `name` in its edit; true with the accepted name
// in `name` on OK, false on Cancel, Esc or the close box.
bool AskCloneName(HWND owner, std::string& name);

}  // namespace folvex::win32
