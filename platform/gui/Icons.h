#pragma once

// Icons, cursors and bitmaps of the program's resources, and icons made at
// run time. An icon handle made at run time is owned by its maker until
// DestroyIcon; an icon loaded from the resources is shared and lives for the
// whole run.

#include <QIcon>
#include <QImage>
#include <vector>

#include "platform/gui/WinTypes.h"

class QCursor;

namespace folvex {

struct IconObject {
    QIcon icon;
    QImage image;
    bool bShared = false;
};
using HICON = IconObject*;

// nullptr when the resources hold no such icon.
HICON LoadIcon(int nResourceID);
HICON CreateIconFromImage(const QImage& image);
// False, doing nothing, for a shared or null icon.
bool DestroyIcon(HICON hIcon);
// Icons made by CreateIconFromImage and not yet destroyed.
int LiveIconCount();

// The resource cursor with its hot spot; nullptr when there is none.
const QCursor* LoadCursor(int nResourceID);
// A null image when there is no such bitmap.
QImage LoadBitmap(int nResourceID);

// A row of equally wide images cut from one bitmap, with a mask colour.
class CImageList {
  public:
    // Cuts the bitmap into images cx wide and as high as the bitmap; every
    // pixel of crMask becomes transparent. False when the bitmap is missing.
    bool Create(int nBitmapID, int cx, int nGrow, COLORREF crMask);
    bool IsCreated() const { return m_bCreated; }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    QImage GetImage(int nImage) const;
    // A new icon of image nImage drawn through its mask; nullptr when there
    // is no such image.
    HICON ExtractIcon(int nImage) const;
    void DeleteImageList();

  private:
    bool m_bCreated = false;
    std::vector<QImage> m_images;
};

}  // namespace folvex
