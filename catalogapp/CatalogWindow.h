#pragma once

#include <QMainWindow>
#include <memory>
#include <string>

#include "sheet/CatalogWindowModel.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeView;
class QTreeWidget;

namespace folvex {

class CatalogMapView;
class HitTableModel;

// The catalog window, a view of CatalogWindowModel: a search field that
// searches as one types, the filters, the hits, the drives with their
// buttons, and a status bar with the count, the job's progress and Stop.
// Every question and every request to the desktop goes through the dialog
// seam; the clipboard is the application's.
class CatalogWindow : public QMainWindow {
  public:
    // `db` as folvex-catalog's --db; empty: the default catalog.
    explicit CatalogWindow(const std::string& db, QWidget* parent = nullptr);
    ~CatalogWindow() override;

    CatalogWindowModel& Model() { return *m_model; }

    // How long typing must pause before the search starts.
    static constexpr int kDebounceMilliseconds = 100;

    void AddDrive();
    void UpdateDrive();
    void RemoveDrive();
    void ExportHits(CatalogExportKind kind);
    void ExportMap();
    void OpenCurrentHit();
    void CopyPath();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildMenus();
    void Connect();
    void Changed(unsigned what);
    void ShowHits();
    void ShowDrives();
    void ShowJob();
    void ShowMap();
    void FiltersChanged();
    void EscapePressed();
    std::int64_t SelectedDrive() const;
    int CurrentHitRow() const;

    std::unique_ptr<CatalogWindowModel> m_model;
    HitTableModel* m_hitTable = nullptr;
    QTimer* m_debounce = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_date = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_drive = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeView* m_hits = nullptr;
    CatalogMapView* m_map = nullptr;
    QLabel* m_mapText = nullptr;
    QPushButton* m_mapUp = nullptr;
    QPushButton* m_exportMap = nullptr;
    QTreeWidget* m_drives = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_remove = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_jobText = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
    QAction* m_addAction = nullptr;
    QAction* m_updateAction = nullptr;
    QAction* m_removeAction = nullptr;
    QAction* m_exportListAction = nullptr;
    QAction* m_exportHtmlAction = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_copyAction = nullptr;
    bool m_showingFilters = false;
};

}  // namespace folvex
