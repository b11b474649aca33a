#pragma once

#include "platform/gui/Icons.h"
#include "platform/gui/Wnd.h"

namespace folvex {

// The frames of the main window's icon while a list is being made: each
// step shows the next frame as the main window's big icon. At most one frame
// icon is alive: each step destroys the one it replaces.
class CAnimatedIcon {
  public:
    CAnimatedIcon() = default;
    CAnimatedIcon(const CAnimatedIcon&) = delete;
    CAnimatedIcon& operator=(const CAnimatedIcon&) = delete;
    ~CAnimatedIcon();

    // Cuts bitmap nBitmapID into nFrames frames of 16 pixels width; pixels
    // of crMask are transparent. False, changing nothing, for nFrames <= 0;
    // true otherwise, even when the bitmap cannot be had (no frames then).
    bool LoadFrames(int nBitmapID, int nFrames, COLORREF crMask);
    // Shows frame 0, 1, ... nFrames - 1, 0, ... on the main window. False,
    // doing nothing, without frames.
    bool ShowNextFrame();
    int GetCurFrame() const { return m_nCurFrame; }

  private:
    CImageList m_imageList;
    int m_nCurFrame = -1;  // the frame shown last; the first step shows 0
    int m_nFrames = 0;
    HICON m_hFrameIcon = nullptr;
};

// The driving side, for the page that runs the list job (the Make page
// keeps the frames and the timer id as m_animIcon and m_nTimer):
//
//   StartAnimation: m_nTimer = StartIconAnimation(*this);
//   StopAnimation:  StopIconAnimation(*this, m_nTimer);
//   OnTimer:        m_animIcon.ShowNextFrame();
//   OnDestroy:      KillIconAnimation(*this, m_nTimer);
inline constexpr UINT_PTR kAnimationTimer = 1;
inline constexpr unsigned kAnimationInterval = 200;  // milliseconds

// Starts timer 1 of the page's window every 200 ms; returns its id, 0 when
// there is no timer.
UINT_PTR StartIconAnimation(CWnd& page);
// Kills the timer and gives the main window the application's icon back,
// destroying the frame icon that this replaces.
void StopIconAnimation(CWnd& page, UINT_PTR nTimer);
// On the page's destruction: kills the timer unless it is 0.
void KillIconAnimation(CWnd& page, UINT_PTR nTimer);

}  // namespace folvex
