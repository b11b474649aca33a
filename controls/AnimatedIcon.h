#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class QWidget;

namespace folvex {

// The turning icon of the main window while a list is being made: every
// 200 ms the next frame of the strip becomes the window's icon, and the
// stop gives the window the application's icon back. The frame sequence
// carries on from job to job.
class CAnimatedIcon : public QObject {
  public:
    static constexpr int kInterval = 200;  // milliseconds

    explicit CAnimatedIcon(QObject* parent = nullptr);

    // Cuts bitmap nBitmapID into nFrames frames of 16 pixels width; pixels
    // of `mask` are transparent. False, changing nothing, for nFrames <= 0;
    // true otherwise, even when the bitmap cannot be had (no frames then).
    bool LoadFrames(int nBitmapID, int nFrames, QColor mask);
    // Shows frame 0, 1, ... nFrames - 1, 0, ... on the window. False, doing
    // nothing, without frames.
    bool ShowNextFrame();
    int GetCurFrame() const { return m_nCurFrame; }

    void Start(QWidget* window);
    void Stop();
    bool IsRunning() const { return m_timer.isActive(); }
    // How many times the animation was started.
    int GetStartCount() const { return m_nStarts; }

  private:
    std::vector<QIcon> m_frames;
    int m_nCurFrame = -1;  // the frame shown last; the first step shows 0
    int m_nFrames = 0;
    int m_nStarts = 0;
    QPointer<QWidget> m_window;
    QTimer m_timer;
};

}  // namespace folvex
