#pragma once

#include <functional>
#include <string>

#include "win32app/WinApi.h"

namespace folvex::win32 {

// A static control of a dialog made a hyperlink: drawn in a colour and a
// font of its own on the button face, a cursor of its own over it, and a
// press of the mouse button asks the shell to open its target (its own
// text when the target is empty; a refusal is told where the dialog asks
// for it). The dialog procedure passes its
// WM_CTLCOLORSTATIC on to LinkLabelColor, which paints the links among its
// statics.
void AttachLinkLabel(HWND label);
void SetLink(HWND label, bool bIsLink, const std::string& target);
void SetLinkColor(HWND label, COLORREF color);
void SetUnderline(HWND label, bool bUnderline);
void SetLinkCursor(HWND label, HCURSOR cursor);
// Called with the target when the shell could not open it.
void SetLinkOpenFailed(HWND label, std::function<void(const std::string& target)> failed);

// The brush for a link label's WM_CTLCOLORSTATIC, its font and colour
// selected into `dc`; nullptr for any other control.
HBRUSH LinkLabelColor(HWND control, HDC dc);

// The target a click opens.
std::string LinkTarget(HWND label);

}  // namespace folvex::win32
