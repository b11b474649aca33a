#include "controls/AnimatedIcon.h"

#include "app/MainApp.h"
#include "platform/gui/WinApp.h"

namespace folvex {

namespace {

constexpr int kFrameWidth = 16;

HICON AppIcon() {
    const auto* app = dynamic_cast<const CMainApp*>(AfxGetApp());
    return app != nullptr ? app->GetAppIcon() : nullptr;
}

// Sets the main window's big icon and destroys the one it replaces, unless
// that is the application's own icon, which lives for the whole run.
void ReplaceMainIcon(HICON hIcon) {
    CWnd* mainWnd = AfxGetMainWnd();
    if (mainWnd == nullptr) return;
    HICON replaced = mainWnd->SetIcon(hIcon, true);
    if (replaced != nullptr && replaced != AppIcon()) DestroyIcon(replaced);
}

}  // namespace

CAnimatedIcon::~CAnimatedIcon() { m_imageList.DeleteImageList(); }

bool CAnimatedIcon::LoadFrames(int nBitmapID, int nFrames, COLORREF crMask) {
    if (nFrames <= 0) return false;
    m_nFrames = nFrames;
    m_imageList.Create(nBitmapID, kFrameWidth, 1, crMask);
    return true;
}

bool CAnimatedIcon::ShowNextFrame() {
    if (!m_imageList.IsCreated()) return false;
    if (++m_nCurFrame >= m_nFrames) m_nCurFrame = 0;
    m_hFrameIcon = m_imageList.ExtractIcon(m_nCurFrame);
    ReplaceMainIcon(m_hFrameIcon);
    return true;
}

UINT_PTR StartIconAnimation(CWnd& page) {
    return page.SetTimer(kAnimationTimer, kAnimationInterval);
}

void StopIconAnimation(CWnd& page, UINT_PTR nTimer) {
    page.KillTimer(nTimer);
    ReplaceMainIcon(AppIcon());
}

void KillIconAnimation(CWnd& page, UINT_PTR nTimer) {
    if (nTimer != 0) page.KillTimer(nTimer);
}

}  // namespace folvex
