/*
 * A repeating timer, switched by Start and Stop, steps through the icons that LoadFrames cut from
 * a bitmap strip and puts them in turn on the window Start was given.
 */
#include "controls/AnimatedIcon.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "platform/gui/Icons.h"

namespace folvex {

namespace {
constexpr int kFrameWidth = 16;
}

CAnimatedIcon::CAnimatedIcon(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { ShowNextFrame(); });
}

bool CAnimatedIcon::LoadFrames(int nBitmapID, int nFrames, QColor mask) {
    if (nFrames <= 0) return false;
    m_nFrames = nFrames;
    m_frames.clear();
    for (const QImage& frame : CutStrip(LoadPicture(nBitmapID), kFrameWidth, mask))
        m_frames.emplace_back(QPixmap::fromImage(frame));
    return true;
}

bool CAnimatedIcon::ShowNextFrame() {
    if (m_frames.empty()) return false;
    if (++m_nCurFrame >= m_nFrames) m_nCurFrame = 0;
    // m_nFrames is the requested count, so with 4 requested and 3 cut, step 3 leaves the window's
    // icon as it is. The QPointer turns null once the window is destroyed.
    if (m_window != nullptr && m_nCurFrame < static_cast<int>(m_frames.size()))
        m_window->setWindowIcon(m_frames[static_cast<std::size_t>(m_nCurFrame)]);
    return true;
}

void CAnimatedIcon::Start(QWidget* window) {
    m_window = window;
    ++m_nStarts;
    m_timer.start();
}

void CAnimatedIcon::Stop() {
    m_timer.stop();
    if (m_window != nullptr) m_window->setWindowIcon(QApplication::windowIcon());
}

}  // namespace folvex
