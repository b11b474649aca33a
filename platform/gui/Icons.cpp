/*
 * Loads numbered pictures from the Qt resources and cuts strips into frames. A number first
 * becomes a resource path; a cursor reads that path twice, once as a pixmap and once as text for
 * its hot spot.
 */
#include "platform/gui/Icons.h"

#include <QFile>
#include <QPixmap>

#include "res/Resource.h"

namespace folvex {

namespace {

// Resources live in the Qt resource file as ":/<kind>/<number>".
QString ResourcePath(int nResourceID) {
    const char* kind = "icon";
    if (nResourceID == IDB_ANIMATION) kind = "bitmap";
    if (nResourceID == IDC_HAND_CURSOR) kind = "cursor";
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
        // Only the first quoted line counts: "32 32 3 1 6 0" splits into six fields, and the last
        // two give the hot spot (6, 0). With fewer fields it stays at (0, 0).
        const QList<QByteArray> values =
            text.mid(1, text.indexOf('"', 1) - 1).simplified().split(' ');
        if (values.size() >= 6) return {values[4].toInt(), values[5].toInt()};
        return {};
    }
    return {};
}

}  // namespace

QImage LoadPicture(int nResourceID) { return QImage(ResourcePath(nResourceID)); }

std::optional<QCursor> LoadCursor(int nResourceID) {
    const QString path = ResourcePath(nResourceID);
    const QPixmap pixmap(path);
    if (pixmap.isNull()) return std::nullopt;
    const QPoint hotSpot = XpmHotSpot(path);
    return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

std::vector<QImage> CutStrip(const QImage& strip, int cx, QColor mask) {
    std::vector<QImage> pictures;
    if (strip.isNull() || cx <= 0) return pictures;
    const QRgb maskRgb = mask.rgb();
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    // A remainder narrower than cx is dropped: a strip 100 wide with cx 32 gives three pictures.
    for (int left = 0; left + cx <= argb.width(); left += cx) {
        QImage picture = argb.copy(left, 0, cx, argb.height());
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // QColor::rgb() has alpha 255, so the pixel's alpha is forced to that too; a pixel of
            // the mask colour then matches whatever its own alpha.
            for (int x = 0; x < picture.width(); ++x)
                if ((line[x] | 0xFF000000u) == maskRgb) line[x] = qRgba(0, 0, 0, 0);
        }
        pictures.push_back(picture);
    }
    return pictures;
}

}  // namespace folvex
