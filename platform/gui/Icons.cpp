#include "platform/gui/Icons.h"

#include <QCursor>
#include <QFile>
#include <QPixmap>
#include <map>
#include <memory>

namespace folvex {

namespace {

int g_nLiveIcons = 0;

// Resources live in the Qt resource file as ":/<kind>/<number>".
QString ResourcePath(const char* kind, int nResourceID) {
    return QStringLiteral(":/%1/%2").arg(QLatin1String(kind)).arg(nResourceID);
}

// The hot spot of a cursor image: the XPM values line may carry it after
// width, height, colours and characters per pixel ("32 32 3 1 6 0").
QPoint XpmHotSpot(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QByteArray text = line.trimmed();
        if (!text.startsWith('"')) continue;
        const QList<QByteArray> values =
            text.mid(1, text.indexOf('"', 1) - 1).simplified().split(' ');
        if (values.size() >= 6) return {values[4].toInt(), values[5].toInt()};
        return {};
    }
    return {};
}

}  // namespace

HICON LoadIcon(int nResourceID) {
    // Kept to the end of the process: pixmaps must not outlive the GUI
    // library, which static destructors would make them do.
    static auto* icons = new std::map<int, std::unique_ptr<IconObject>>;
    auto& slot = (*icons)[nResourceID];
    if (!slot) {
        const QImage image(ResourcePath("icon", nResourceID));
        if (image.isNull()) return nullptr;
        slot = std::make_unique<IconObject>();
        slot->image = image;
        slot->icon = QIcon(QPixmap::fromImage(image));
        slot->bShared = true;
    }
    return slot.get();
}

HICON CreateIconFromImage(const QImage& image) {
    auto* icon = new IconObject;
    icon->image = image;
    icon->icon = QIcon(QPixmap::fromImage(image));
    ++g_nLiveIcons;
    return icon;
}

bool DestroyIcon(HICON hIcon) {
    if (hIcon == nullptr || hIcon->bShared) return false;
    delete hIcon;
    --g_nLiveIcons;
    return true;
}

int LiveIconCount() { return g_nLiveIcons; }

const QCursor* LoadCursor(int nResourceID) {
    static auto* cursors = new std::map<int, std::unique_ptr<QCursor>>;
    auto& slot = (*cursors)[nResourceID];
    if (!slot) {
        const QString path = ResourcePath("cursor", nResourceID);
        const QPixmap pixmap(path);
        if (pixmap.isNull()) return nullptr;
        const QPoint hotSpot = XpmHotSpot(path);
        slot = std::make_unique<QCursor>(pixmap, hotSpot.x(), hotSpot.y());
    }
    return slot.get();
}

QImage LoadBitmap(int nResourceID) { return QImage(ResourcePath("bitmap", nResourceID)); }

bool CImageList::Create(int nBitmapID, int cx, int, COLORREF crMask) {
    DeleteImageList();
    const QImage strip = LoadBitmap(nBitmapID);
    if (strip.isNull() || cx <= 0) return false;
    const QRgb mask = qRgb(static_cast<int>(crMask & 0xFF), static_cast<int>((crMask >> 8) & 0xFF),
                           static_cast<int>((crMask >> 16) & 0xFF));
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    for (int left = 0; left + cx <= argb.width(); left += cx) {
        QImage frame = argb.copy(left, 0, cx, argb.height());
        for (int y = 0; y < frame.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                if ((line[x] | 0xFF000000u) == mask) line[x] = qRgba(0, 0, 0, 0);
        }
        m_images.push_back(frame);
    }
    m_bCreated = true;
    return true;
}

QImage CImageList::GetImage(int nImage) const {
    if (nImage < 0 || nImage >= GetImageCount()) return {};
    return m_images[static_cast<std::size_t>(nImage)];
}

HICON CImageList::ExtractIcon(int nImage) const {
    if (nImage < 0 || nImage >= GetImageCount()) return nullptr;
    return CreateIconFromImage(m_images[static_cast<std::size_t>(nImage)]);
}

void CImageList::DeleteImageList() {
    m_images.clear();
    m_bCreated = false;
}

}  // namespace folvex
