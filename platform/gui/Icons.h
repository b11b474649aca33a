#pragma once

// The program's drawn pictures (res/images), compiled in as Qt resources:
// the window and About icons, the animation strip and the hand cursor.

#include <QColor>
#include <QCursor>
#include <QImage>
#include <optional>
#include <vector>

namespace folvex {

// A null image when the resources hold no such picture.
QImage LoadPicture(int nResourceID);
// The cursor with the hot spot its picture names; nothing when there is none.
std::optional<QCursor> LoadCursor(int nResourceID);
// A strip cut into pictures cx wide and as high as the strip; every pixel
// of `mask` becomes transparent. Empty for a null strip or cx <= 0.
std::vector<QImage> CutStrip(const QImage& strip, int cx, QColor mask);

}  // namespace folvex
