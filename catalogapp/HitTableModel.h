#pragma once

#include <QAbstractTableModel>
#include <QIcon>

namespace folvex {

class CatalogWindowModel;

// The hits of the catalog window's model as a table for a QTreeView: one
// row per hit, the model's columns, its texts. Hits that are appended keep
// the rows above (so the selection and the scroll stay); any other change
// is a reset.
class HitTableModel : public QAbstractTableModel {
  public:
    HitTableModel(const CatalogWindowModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The window model's hits have changed: `appended` when the rows shown
    // are still its first rows.
    void HitsChanged(bool appended);

  private:
    const CatalogWindowModel& m_model;
    int m_rows = 0;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};

}  // namespace folvex
