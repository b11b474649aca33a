/*
 * Answers a Qt view's questions about the window model's hits straight from that list, holding
 * only a row count and two icons of its own. The count moves solely in HitsChanged, between Qt's
 * begin and end calls, so the view hears of rows as they appear. HitsChanged must therefore follow
 * each change of the hits before the view asks again.
 */
#include "catalogapp/HitTableModel.h"

#include <QApplication>
#include <QStyle>

#include "sheet/CatalogWindowModel.h"

namespace folvex {

HitTableModel::HitTableModel(const CatalogWindowModel& model, QObject* parent)
    : QAbstractTableModel(parent),
      m_model(model),
      m_folderIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      m_fileIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

int HitTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is itself a hit and has no rows below it.
    return parent.isValid() ? 0 : m_rows;
}

int HitTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kCatalogColumns;
}

QVariant HitTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows) return {};
    const CatalogHitRow& hit = m_model.Hits()[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<CatalogColumn>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(CatalogWindowModel::CellText(hit, column));
        case Qt::ToolTipRole:
            return column == CatalogColumn::name || column == CatalogColumn::folder
                       ? QVariant(QString::fromStdString(hit.path))
                       : QVariant();
        case Qt::DecorationRole:
            if (column != CatalogColumn::name) return {};
            return hit.isFolder ? m_folderIcon : m_fileIcon;
        case Qt::TextAlignmentRole:
            if (column == CatalogColumn::size)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant HitTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromStdString(ColumnTitle(static_cast<CatalogColumn>(section)));
}

// With 200 rows shown and 500 hits, an append inserts rows 200 to 499; with 200 still, nothing is
// signalled. Fewer hits than rows force a reset even when `appended` is set, since an insertion
// cannot express them.
void HitTableModel::HitsChanged(bool appended) {
    const int rows = static_cast<int>(m_model.Hits().size());
    if (appended && rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
        return;
    }
    if (appended && rows == m_rows) return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

}  // namespace folvex
