/*
 * Draws the size map of one drive and turns pointer and key input into moves through its folders.
 * The model owns the tree and the folder shown; the view keeps the rectangles worked out from them
 * for its present size. Painting, clicks and tooltips read those rectangles, whose node numbers
 * are looked up in the model's current tree, so MapChanged must run whenever the tree or the
 * folder changes.
 */
#include "catalogapp/CatalogMapView.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "listing/SnapshotFormat.h"
#include "sheet/CatalogWindowModel.h"

namespace folvex {

namespace {

QColor ColourOf(CatalogFileKind kind) { return QColor::fromRgb(KindColour(kind)); }

}  // namespace

CatalogMapView::CatalogMapView(CatalogWindowModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    // Without focus the widget would get no Backspace; this policy takes it by Tab and by click.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 120);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CatalogMapView::MapChanged() {
    Layout();
    update();
}

void CatalogMapView::Layout() {
    const CatalogSizeTree* map = m_model.Map();
    // Emptied before the null check, so that no rectangle outlives the map it points into.
    m_rects.clear();
    if (map == nullptr) return;
    MapLayoutOptions options;
    options.header = fontMetrics().height() + 2;
    m_rects = LayoutMap(*map, m_model.MapFolder(), width(), height(), options);
}

void CatalogMapView::resizeEvent(QResizeEvent*) { Layout(); }

void CatalogMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const CatalogSizeTree* map = m_model.Map();
    if (map == nullptr) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(m_model.MapText()));
        return;
    }
    const QColor border = palette().color(QPalette::Base);
    // Order matters: an inner rectangle comes after the one around it and is painted over it.
    for (const MapRect& r : m_rects) {
        const CatalogSizeTree::Node& node = map->At(r.node);
        const QRectF box(r.x, r.y, r.w, r.h);
        QColor fill = ColourOf(node.kind);
        if (r.depth == 1 && node.folder) fill = fill.darker(135);
        painter.fillRect(box, fill);
        painter.setPen(border);
        // One pixel less each way keeps the outline inside: a box 50 wide gets a line from 0 to
        // 49.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        if (r.depth == 1 && r.w > 40 && r.h > fontMetrics().height()) {
            painter.setPen(Qt::white);
            // The 6 pixels are the two side margins of 3 used below: a box 100 wide leaves 94 for
            // the name.
            const QString name = fontMetrics().elidedText(QString::fromStdString(node.name),
                                                          Qt::ElideRight, int(r.w) - 6);
            painter.drawText(box.adjusted(3, 1, -3, -1), Qt::AlignLeft | Qt::AlignTop, name);
        }
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void CatalogMapView::mousePressEvent(QMouseEvent* event) {
    const CatalogSizeTree* map = m_model.Map();
    if (map == nullptr) return;
    if (event->button() == Qt::RightButton) {
        m_model.MapUp();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    if (const auto folder = FolderAt(*map, m_rects, at.x(), at.y()))
        m_model.EnterMapFolder(*folder);
}

void CatalogMapView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        m_model.MapUp();
        return;
    }
    // Other keys go to the base class, which lets the parent have them.
    QWidget::keyPressEvent(event);
}

bool CatalogMapView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const CatalogSizeTree* map = m_model.Map();
    // The innermost rectangle under the pointer: the last one drawn there.
    for (auto r = m_rects.rbegin(); map != nullptr && r != m_rects.rend(); ++r) {
        if (!QRectF(r->x, r->y, r->w, r->h).contains(help->pos())) continue;
        const CatalogSizeTree::Node& node = map->At(r->node);
        QToolTip::showText(help->globalPos(),
                           QString::fromStdString(node.name + " - " + HumanSize(node.size) + " (" +
                                                  KindText(node.kind) + ")"),
                           this);
        return true;
    }
    // Reached with no map or no rectangle under the pointer; a tip still showing would be wrong
    // there.
    QToolTip::hideText();
    return true;
}

}  // namespace folvex
