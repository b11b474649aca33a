/*
 * Turns a bitmap strip into an image list and sets its pictures, one after the other, as a
 * window's big icon. LoadFrames must come before ShowNextFrame, and RestoreIcon ends the run.
 * ImageList_GetIcon makes a new icon for each step, so the icon it displaces has to be destroyed,
 * or the handles would pile up.
 */
#include "win32app/AnimatedIcon.h"

namespace folvex::win32 {

namespace {

// Sets the big icon and destroys the one it replaces, unless that is the
// application's, which lives for the whole run.
void ReplaceBigIcon(HWND window, HICON icon, HICON appIcon) {
    auto old = reinterpret_cast<HICON>(
        ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)));
    if (old != nullptr && old != appIcon && old != icon) ::DestroyIcon(old);
}

}  // namespace

AnimatedIcon::~AnimatedIcon() {
    if (m_imageList != nullptr) ::ImageList_Destroy(m_imageList);
}

bool AnimatedIcon::LoadFrames(HINSTANCE instance, int bitmapId, int frames, COLORREF mask) {
    if (frames <= 0) return false;
    m_nFrames = frames;
    if (m_imageList != nullptr) ::ImageList_Destroy(m_imageList);
    m_imageList = ::ImageList_LoadImageW(instance, MAKEINTRESOURCEW(bitmapId), 16, 1, mask,
                                         IMAGE_BITMAP, LR_CREATEDIBSECTION);
    return true;
}

bool AnimatedIcon::ShowNextFrame(HWND window, HICON appIcon) {
    if (m_imageList == nullptr) return false;
    // The index starts at -1, so three frames run 0, 1, 2, 0.
    if (++m_nCurFrame >= m_nFrames) m_nCurFrame = 0;
    HICON frame = ::ImageList_GetIcon(m_imageList, m_nCurFrame, ILD_NORMAL);
    ReplaceBigIcon(window, frame, appIcon);
    return true;
}

void AnimatedIcon::RestoreIcon(HWND window, HICON appIcon) {
    ReplaceBigIcon(window, appIcon, appIcon);
}

}  // namespace folvex::win32
