#pragma once

#include <QWidget>
#include <vector>

#include "sheet/CatalogTreemap.h"

namespace folvex {

class CatalogWindowModel;

// A drive's folders by size as the model lays them out: rectangles in the
// colours of their kinds, a folder's name in the band above its own
// children. A click goes into a folder, Backspace or a right click back up;
// a rectangle's tooltip tells its name and size.
class CatalogMapView : public QWidget {
  public:
    explicit CatalogMapView(CatalogWindowModel& model, QWidget* parent = nullptr);

    // The model's map has changed: laid out again at the next paint.
    void MapChanged();
    const std::vector<MapRect>& Rects() const { return m_rects; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void Layout();

    CatalogWindowModel& m_model;
    std::vector<MapRect> m_rects;
};

}  // namespace folvex
