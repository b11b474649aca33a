#pragma once

// The screenshot programs' capture of a window, for looking at a layout.

#include <windows.h>

#include <string>

namespace folvex::test {

// The window as the screen shows it, frame included, as a 24-bit bitmap
// file at `path`. False when the file could not be written.
bool Capture(HWND window, const std::wstring& path);

}  // namespace folvex::test
