#pragma once

#include "win32app/WinApi.h"

namespace folvex::win32 {

// The frames that turn in the main window's big icon while a list is being
// made: a strip of 16 x 16 pictures on a mask colour, shown one after the
// other.
class AnimatedIcon {
  public:
    AnimatedIcon() = default;
    AnimatedIcon(const AnimatedIcon&) = delete;
    AnimatedIcon& operator=(const AnimatedIcon&) = delete;
    ~AnimatedIcon();

    // False, changing nothing, for a frame count below 1. True otherwise,
    // even when the bitmap could not be loaded: then there are no frames.
    bool LoadFrames(HINSTANCE instance, int bitmapId, int frames, COLORREF mask);
    // Gives `window` the next frame as its big icon and destroys the frame
    // icon that this replaces (never `appIcon`). False without frames.
    bool ShowNextFrame(HWND window, HICON appIcon);
    // Gives `window` `appIcon` back and destroys the last frame shown.
    static void RestoreIcon(HWND window, HICON appIcon);

    int CurrentFrame() const { return m_nCurFrame; }
    bool HasFrames() const { return m_imageList != nullptr; }

  private:
    HIMAGELIST m_imageList = nullptr;
    int m_nCurFrame = -1;
    int m_nFrames = 0;
};

}  // namespace folvex::win32
