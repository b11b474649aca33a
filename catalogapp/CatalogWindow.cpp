/*
 * Builds the main window of the catalog program and links its widgets to the window model, which
 * holds the hits, the drives, the running job and the map. User actions go to the model as calls;
 * the model reports back through Changed with a set of bits, and the Show methods then copy the
 * matching state into the widgets. Searches start from typing after a short pause, or at once from
 * Enter and the filters. Adding, updating, removing and exporting are refused while a job runs,
 * both by disabled controls and by checks in the handlers. The file dialogs and the opening of
 * folders go through Seam().
 */
#include "catalogapp/CatalogWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "catalogapp/CatalogMapView.h"
#include "catalogapp/HitTableModel.h"
#include "platform/gui/DialogSeam.h"

namespace folvex {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The texts keep their order, because FiltersChanged later turns the index of the chosen item
// straight into an enum value.
void FillCombo(QComboBox* combo, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) combo->addItem(Q(text));
}

}  // namespace

CatalogWindow::CatalogWindow(const std::string& db, QWidget* parent) : QMainWindow(parent) {
    // Workers hand their results to the GUI thread as queued calls; a call
    // still queued when the window has gone is dropped by Qt.
    auto post = [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    };
    // The model must exist before BuildControls, which hands it to the hit table and the map view.
    m_model =
        std::make_unique<CatalogWindowModel>(db, post, [this](unsigned what) { Changed(what); });
    BuildControls();
    BuildMenus();
    // Signals are connected only after the combos have been filled, so filling them starts no
    // search. BuildMenus has to run before this too, since its actions are connected here.
    Connect();
    setWindowTitle(Q("Folvex Catalog - " + m_model->CatalogName()));
    // The window fills itself once by hand here; later the same methods run when the model reports
    // a change.
    ShowHits();
    ShowDrives();
    ShowJob();
    ShowMap();
    m_search->setFocus();
}

CatalogWindow::~CatalogWindow() = default;

void CatalogWindow::BuildControls() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    m_search = new QLineEdit(central);
    m_search->setObjectName("search");
    m_search->setPlaceholderText(tr("Search every drive: a part of a name, or a pattern as *.jpg"));
    m_search->setClearButtonEnabled(true);
    auto* searchLabel = new QLabel(tr("&Search:"), central);
    searchLabel->setBuddy(m_search);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    layout->addLayout(searchRow);

    m_size = new QComboBox(central);
    m_size->setObjectName("size");
    FillCombo(m_size, SizeFilterTexts());
    m_date = new QComboBox(central);
    m_date->setObjectName("date");
    FillCombo(m_date, DateFilterTexts());
    m_type = new QComboBox(central);
    m_type->setObjectName("type");
    FillCombo(m_type, TypeFilterTexts());
    m_drive = new QComboBox(central);
    m_drive->setObjectName("drive");
    m_drive->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* filters = new QHBoxLayout;
    const auto addFilter = [&](const QString& text, QComboBox* combo) {
        auto* label = new QLabel(text, central);
        label->setBuddy(combo);
        filters->addWidget(label);
        filters->addWidget(combo);
    };
    addFilter(tr("Si&ze:"), m_size);
    addFilter(tr("&Date:"), m_date);
    addFilter(tr("&Type:"), m_type);
    addFilter(tr("D&rive:"), m_drive);
    filters->addStretch(1);
    layout->addLayout(filters);

    auto* splitter = new QSplitter(Qt::Vertical, central);
    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName("tabs");
    m_hits = new QTreeView(m_tabs);
    m_hits->setObjectName("hits");
    // The table reads the hits from the window model, and its rows are the model's hit numbers:
    // OpenCurrentHit and CopyPath pass a row on unchanged.
    m_hitTable = new HitTableModel(*m_model, m_hits);
    m_hits->setModel(m_hitTable);
    m_hits->setRootIsDecorated(false);
    // With equal heights the view measures one row instead of each, which matters for long hit
    // lists.
    m_hits->setUniformRowHeights(true);
    m_hits->setAllColumnsShowFocus(true);
    m_hits->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hits->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clicks on the header reach the model's SortBy. The view does no sorting of its own, and the
    // arrow stays hidden until ShowHits finds a sort column.
    m_hits->header()->setSectionsClickable(true);
    m_hits->header()->setSortIndicatorShown(false);
    m_hits->header()->setStretchLastSection(false);
    m_hits->header()->resizeSection(0, 260);
    m_hits->header()->resizeSection(1, 110);
    m_hits->header()->resizeSection(2, 340);
    m_hits->header()->resizeSection(3, 70);
    m_hits->header()->resizeSection(4, 130);
    // The context menu is made of the actions added to the list in BuildMenus.
    m_hits->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tabs->addTab(m_hits, tr("&Hits"));
    // The map of the drive chosen below.
    auto* mapPage = new QWidget(m_tabs);
    auto* mapLayout = new QVBoxLayout(mapPage);
    auto* mapRow = new QHBoxLayout;
    m_mapText = new QLabel(mapPage);
    m_mapText->setObjectName("mapText");
    m_mapUp = new QPushButton(tr("U&p"), mapPage);
    m_mapUp->setObjectName("mapUp");
    m_exportMap = new QPushButton(tr("E&xport map..."), mapPage);
    m_exportMap->setObjectName("exportMap");
    mapRow->addWidget(m_mapText, 1);
    mapRow->addWidget(m_mapUp);
    mapRow->addWidget(m_exportMap);
    m_map = new CatalogMapView(*m_model, mapPage);
    m_map->setObjectName("map");
    mapLayout->addLayout(mapRow);
    mapLayout->addWidget(m_map, 1);
    // The map has to stay the second tab: Connect knows it by the index 1.
    m_tabs->addTab(mapPage, tr("&Map"));

    auto* drivesBox = new QWidget(splitter);
    auto* drivesLayout = new QVBoxLayout(drivesBox);
    drivesLayout->setContentsMargins(0, 0, 0, 0);
    auto* drivesLabel = new QLabel(tr("Drives in the &catalog:"), drivesBox);
    m_drives = new QTreeWidget(drivesBox);
    m_drives->setObjectName("drives");
    drivesLabel->setBuddy(m_drives);
    m_drives->setRootIsDecorated(false);
    m_drives->setAllColumnsShowFocus(true);
    m_drives->setHeaderLabels({tr("Label"), tr("Size"), tr("Last scan"), tr("Now")});
    m_drives->header()->resizeSection(0, 160);
    m_drives->header()->resizeSection(1, 260);
    m_drives->header()->resizeSection(2, 130);
    m_add = new QPushButton(tr("&Add drive..."), drivesBox);
    m_add->setObjectName("add");
    m_update = new QPushButton(tr("&Update"), drivesBox);
    m_update->setObjectName("update");
    m_remove = new QPushButton(tr("Rem&ove"), drivesBox);
    m_remove->setObjectName("remove");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_update);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    drivesLayout->addWidget(drivesLabel);
    drivesLayout->addWidget(m_drives, 1);
    drivesLayout->addLayout(buttons);
    // Adding both in this order puts the tabs above the drives, which the stretch factors below
    // rely on: index 0 gets three parts of the room, index 1 gets one.
    splitter->addWidget(m_tabs);
    splitter->addWidget(drivesBox);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    m_count = new QLabel(this);
    m_count->setObjectName("count");
    m_jobText = new QLabel(this);
    m_jobText->setObjectName("jobText");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress");
    m_progress->setMaximumWidth(180);
    m_stop = new QPushButton(tr("Stop"), this);
    m_stop->setObjectName("stop");
    // The count is an ordinary status widget, so a passing message such as the one in CopyPath
    // covers it for a while; the permanent ones beside it stay visible.
    statusBar()->addWidget(m_count, 1);
    statusBar()->addPermanentWidget(m_jobText);
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_stop);

    m_debounce = new QTimer(this);
    // Starting the timer again while it runs begins the wait anew, so a word typed quickly leads
    // to one search after the last letter and not to one for each.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMilliseconds);

    // Each call places its second widget right after its first, so the calls form a chain and a
    // new control must be put in at its place in it.
    setTabOrder(m_search, m_size);
    setTabOrder(m_size, m_date);
    setTabOrder(m_date, m_type);
    setTabOrder(m_type, m_drive);
    setTabOrder(m_drive, m_tabs);
    setTabOrder(m_tabs, m_hits);
    setTabOrder(m_hits, m_drives);
    setTabOrder(m_drives, m_add);
    setTabOrder(m_add, m_update);
    setTabOrder(m_update, m_remove);
    setTabOrder(m_remove, m_stop);
    resize(980, 640);
}

void CatalogWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    m_addAction = file->addAction(tr("&Add drive..."));
    m_addAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    file->addSeparator();
    m_exportListAction = file->addAction(tr("Export hits as a &list file..."));
    m_exportListAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    m_exportHtmlAction = file->addAction(tr("Export hits as an &HTML page..."));
    m_exportHtmlAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    file->addSeparator();
    QAction* quit = file->addAction(tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::WindowShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* find = edit->addAction(tr("&Find"));
    find->setShortcuts({QKeySequence::Find, QKeySequence(Qt::Key_F3)});
    // The old text is selected so that typing replaces it.
    connect(find, &QAction::triggered, this, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });
    m_openAction = edit->addAction(tr("&Open folder"));
    m_copyAction = edit->addAction(tr("&Copy path"));
    m_copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The list shares these actions with the Edit menu, so enabling or disabling one in ShowHits
    // changes both places.
    m_hits->addAction(m_openAction);
    m_hits->addAction(m_copyAction);
    // Ctrl+C in the list copies the path too.
    auto* copyInList = new QShortcut(QKeySequence::Copy, m_hits);
    // Bound to the list's own focus; otherwise Ctrl+C in the search field would no longer copy the
    // selected text there.
    copyInList->setContext(Qt::WidgetShortcut);
    connect(copyInList, &QShortcut::activated, this, &CatalogWindow::CopyPath);

    QMenu* drive = menuBar()->addMenu(tr("Dri&ves"));
    // The same action as in the File menu, which keeps its shortcut and its enabled state in one
    // place.
    drive->addAction(m_addAction);
    m_updateAction = drive->addAction(tr("&Update"));
    m_updateAction->setShortcut(QKeySequence::Refresh);
    m_removeAction = drive->addAction(tr("&Remove..."));
    // This key is separate from the menu action and is not disabled along with it, so RemoveDrive
    // must check for itself that a drive is chosen and no job runs. The narrow context leaves
    // Delete in the search field alone.
    auto* removeKey = new QShortcut(QKeySequence::Delete, m_drives);
    removeKey->setContext(Qt::WidgetShortcut);
    connect(removeKey, &QShortcut::activated, this, &CatalogWindow::RemoveDrive);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &CatalogWindow::EscapePressed);
}

void CatalogWindow::Connect() {
    // The model gets each new text at once and only the search waits. Enter or a filter change can
    // therefore search at any moment with what is in the field.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->SetText(text.toStdString());
        m_debounce->start();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Without this the waiting timer would run the same search a second time.
        m_debounce->stop();
        m_model->Search();
    });
    connect(m_debounce, &QTimer::timeout, this, [this] { m_model->Search(); });
    // This signal also comes when the program changes a combo, which is why ShowDrives raises
    // m_showingFilters while it refills the drive list.
    for (QComboBox* combo : {m_size, m_date, m_type, m_drive})
        connect(combo, &QComboBox::currentIndexChanged, this, &CatalogWindow::FiltersChanged);
    // The section number is used as a CatalogColumn, so the table's columns must stand in the
    // order of that enum.
    connect(m_hits->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { m_model->SortBy(static_cast<CatalogColumn>(section)); });
    connect(m_hits, &QTreeView::activated, this, [this] { OpenCurrentHit(); });
    connect(m_openAction, &QAction::triggered, this, &CatalogWindow::OpenCurrentHit);
    connect(m_copyAction, &QAction::triggered, this, &CatalogWindow::CopyPath);
    connect(m_add, &QPushButton::clicked, this, &CatalogWindow::AddDrive);
    connect(m_addAction, &QAction::triggered, this, &CatalogWindow::AddDrive);
    connect(m_update, &QPushButton::clicked, this, &CatalogWindow::UpdateDrive);
    connect(m_updateAction, &QAction::triggered, this, &CatalogWindow::UpdateDrive);
    connect(m_remove, &QPushButton::clicked, this, &CatalogWindow::RemoveDrive);
    connect(m_removeAction, &QAction::triggered, this, &CatalogWindow::RemoveDrive);
    connect(m_exportListAction, &QAction::triggered, this,
            [this] { ExportHits(CatalogExportKind::list); });
    connect(m_exportHtmlAction, &QAction::triggered, this,
            [this] { ExportHits(CatalogExportKind::html); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_model->StopJob(); });
    // Another drive changes which buttons apply. Its map is asked for only while the map tab is in
    // front; otherwise that waits until the tab is opened, in the handler below.
    connect(m_drives, &QTreeWidget::itemSelectionChanged, this, [this] {
        ShowJob();
        if (m_tabs->currentIndex() == 1) m_model->ShowMap(SelectedDrive());
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) m_model->ShowMap(SelectedDrive());
    });
    connect(m_mapUp, &QPushButton::clicked, this, [this] { m_model->MapUp(); });
    connect(m_exportMap, &QPushButton::clicked, this, &CatalogWindow::ExportMap);
}

// One call may carry several bits, and each is tested by itself. A change of the drives refreshes
// the job controls as well, because Update and Remove depend on the selected drive.
void CatalogWindow::Changed(unsigned what) {
    if (what & CatalogWindowModel::hits) ShowHits();
    if (what & CatalogWindowModel::drives) ShowDrives();
    if (what & (CatalogWindowModel::job | CatalogWindowModel::drives)) ShowJob();
    if (what & CatalogWindowModel::map) ShowMap();
    m_count->setText(Q(m_model->CountText()));
    // A failed job's message comes after the task that told of it has
    // ended, so that the model is not asked again from inside it.
    const CatalogJobState& job = m_model->Job();
    if ((what & CatalogWindowModel::job) && !job.running && job.failed && !job.stopped) {
        // The text is copied into the task, since the job's state may have changed by the time the
        // message is shown. A job that was stopped gives no message.
        QMetaObject::invokeMethod(
            this, [this, text = job.text] { ShowMessage(this, text); }, Qt::QueuedConnection);
    }
}

void CatalogWindow::ShowHits() {
    // The table is told first, so that the row count and the index used below fit the new hits.
    m_hitTable->HitsChanged(m_model->HitsAppended());
    QHeaderView* header = m_hits->header();
    if (const auto column = m_model->SortColumn()) {
        header->setSortIndicatorShown(true);
        // Setting the arrow does not count as a click on a section, so it does not lead back into
        // SortBy.
        header->setSortIndicator(static_cast<int>(*column), m_model->SortAscending()
                                                                ? Qt::AscendingOrder
                                                                : Qt::DescendingOrder);
    }
    // A first row is made current when there is none, so that opening and copying have a hit to
    // work on. A valid current row is left as it is.
    if (!m_hits->currentIndex().isValid() && m_hitTable->rowCount() > 0)
        m_hits->setCurrentIndex(m_hitTable->index(0, 0));
    m_count->setText(Q(m_model->CountText()));
    const bool any = !m_model->Hits().empty();
    m_openAction->setEnabled(any);
    m_copyAction->setEnabled(any);
}

void CatalogWindow::ShowDrives() {
    // Read before the tree is cleared, which loses the current item. The id and not the row is
    // kept, so the same drive is found again when others have been added or removed before it.
    const std::int64_t selected = SelectedDrive();
    m_drives->clear();
    for (const CatalogDriveRow& row : m_model->Drives()) {
        auto* item = new QTreeWidgetItem(m_drives);
        item->setText(0, Q(row.record.label));
        item->setText(1, Q(CatalogWindowModel::DriveSizeText(row.record)));
        item->setText(2, Q(CatalogWindowModel::DateText(row.record.scanned)));
        item->setText(3, row.online ? tr("Online at %1").arg(Q(row.rootNow)) : tr("Not connected"));
        // SelectedDrive reads the id back from here; labels are not used to tell drives apart.
        item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(row.record.id));
        item->setToolTip(0, Q(row.record.root));
        if (row.record.id == selected) m_drives->setCurrentItem(item);
    }
    // Nothing was selected before or the selected drive has gone: the first one takes its place,
    // if there is one.
    if (m_drives->currentItem() == nullptr && m_drives->topLevelItemCount() > 0)
        m_drives->setCurrentItem(m_drives->topLevelItem(0));

    // The drive filter: every drive, then each by its label.
    m_showingFilters = true;
    // The item for all drives carries no data, so an invalid value here means that no single drive
    // was chosen.
    const QVariant chosen = m_drive->currentData();
    m_drive->clear();
    m_drive->addItem(tr("All drives"));
    for (const CatalogDriveRow& row : m_model->Drives())
        m_drive->addItem(Q(row.record.label), QVariant::fromValue<qlonglong>(row.record.id));
    // findData gives -1 for a drive that is no longer listed, and the next line then falls back to
    // item 0, all drives.
    const int at = chosen.isValid() ? m_drive->findData(chosen) : 0;
    m_drive->setCurrentIndex(at < 0 ? 0 : at);
    m_showingFilters = false;
    // The filter still names a drive that has gone, and the flag kept the combo's signals from
    // saying so. The call comes after the flag is lowered, as FiltersChanged would return at once
    // otherwise.
    if (chosen.isValid() && at < 0) FiltersChanged();
}

void CatalogWindow::ShowJob() {
    const CatalogJobState& job = m_model->Job();
    m_jobText->setText(Q(job.text));
    m_progress->setVisible(job.running);
    if (job.percent) {
        m_progress->setRange(0, 100);
        m_progress->setValue(*job.percent);
    } else {
        m_progress->setRange(0, 0);  // busy
    }
    m_stop->setVisible(job.stopShown);
    m_stop->setEnabled(job.stopEnabled);
    const bool idle = !job.running;
    // 0 stands for no selected drive, as SelectedDrive returns it.
    const bool drive = SelectedDrive() != 0;
    m_add->setEnabled(idle);
    m_addAction->setEnabled(idle);
    m_update->setEnabled(idle && drive);
    m_updateAction->setEnabled(idle && drive);
    m_remove->setEnabled(idle && drive);
    m_removeAction->setEnabled(idle && drive);
    m_exportListAction->setEnabled(idle);
    m_exportHtmlAction->setEnabled(idle);
    // ShowMap sets this button by the same rule, because either the job or the map may change
    // alone.
    m_exportMap->setEnabled(idle && m_model->Map() != nullptr);
}

void CatalogWindow::ShowMap() {
    m_mapText->setText(Q(m_model->MapText()));
    const CatalogSizeTree* map = m_model->Map();
    // At the root there is no folder above to go to.
    m_mapUp->setEnabled(map != nullptr && m_model->MapFolder() != map->Root());
    m_exportMap->setEnabled(map != nullptr && !m_model->JobRunning());
    m_map->MapChanged();
}

void CatalogWindow::ExportMap() {
    if (m_model->Map() == nullptr || m_model->JobRunning()) return;
    // The map's own drive is asked for, not the one selected in the list. The pointer may be null,
    // and the file name then starts with a plain word: a drive labelled Photos gives "Photos
    // map.html", an unknown one "Drive map.html".
    const CatalogDriveRow* drive = m_model->DriveById(m_model->MapDrive());
    SaveAsRequest request;
    request.owner = this;
    request.title = "Export the map as an HTML page";
    request.fileName = (drive ? drive->record.label : std::string("Drive")) + " map.html";
    request.defaultExt = "html";
    request.filter = "HTML pages (*.html *.htm)";
    // The name set above is the suggestion; after a successful return the same field is used as
    // the file to write.
    if (!Seam().SaveAs(request)) return;
    m_model->ExportMap(request.fileName);
}

void CatalogWindow::FiltersChanged() {
    if (m_showingFilters) return;
    CatalogFilters filters;
    // The position in the combo is the enum value, so item 2 becomes value 2, and texts and enum
    // must be changed together. A combo without a current item reports -1, which is raised to 0.
    filters.size = static_cast<CatalogSizeFilter>(std::max(0, m_size->currentIndex()));
    filters.date = static_cast<CatalogDateFilter>(std::max(0, m_date->currentIndex()));
    filters.type = static_cast<CatalogTypeFilter>(std::max(0, m_type->currentIndex()));
    // The size is a file's: with folders it does not apply.
    m_size->setEnabled(filters.type != CatalogTypeFilter::folders);
    const QVariant drive = m_drive->currentData();
    // With all drives chosen the data is invalid and the drive filter is left unset.
    if (drive.isValid()) filters.drive = drive.toLongLong();
    m_model->SetFilters(filters);
    // A search still waiting for the typing to pause is dropped, because the one started here
    // already has the newest text.
    m_debounce->stop();
    m_model->Search();
}

// One press does one thing: it stops a running search, and only when none runs does it empty the
// field. Emptying it counts as a change of text and so starts the timer for a new search.
void CatalogWindow::EscapePressed() {
    if (m_model->Searching()) {
        m_model->StopSearch();
    } else if (!m_search->text().isEmpty()) {
        m_search->clear();
        m_search->setFocus();
    }
}

std::int64_t CatalogWindow::SelectedDrive() const {
    const QTreeWidgetItem* item = m_drives->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

int CatalogWindow::CurrentHitRow() const {
    const QModelIndex index = m_hits->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void CatalogWindow::AddDrive() {
    if (m_model->JobRunning()) return;
    FolderRequest request;
    request.owner = this;
    request.title = tr("Choose the drive or folder to add to the catalog").toStdString();
    request.bFileSystemOnly = true;
    if (!Seam().BrowseFolder(request)) return;
    m_model->AddDrive(request.path);
}

void CatalogWindow::UpdateDrive() {
    const std::int64_t drive = SelectedDrive();
    // Checked here as well as by the disabled buttons, before the drive is looked up.
    if (drive == 0 || m_model->JobRunning()) return;
    const CatalogDriveRow* row = m_model->DriveById(drive);
    // A drive that is not connected cannot be scanned, so the user is asked to insert it and no
    // job starts.
    if (row != nullptr && !row->online) {
        ShowMessage(this, "Insert the drive \"" + row->record.label + "\" to update it.",
                    QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    m_model->UpdateDrive(drive);
}

void CatalogWindow::RemoveDrive() {
    const std::int64_t drive = SelectedDrive();
    const CatalogDriveRow* row = m_model->DriveById(drive);
    // With nothing selected the id is 0, and a drive that is not found ends it here before its
    // label is read.
    if (row == nullptr || m_model->JobRunning()) return;
    const std::string question =
        "Remove the drive \"" + row->record.label + "\" and everything the catalog knows of it?";
    if (ShowMessage(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) !=
        QMessageBox::Yes)
        return;
    // After the question only the id is used and not the row pointer, so the list may have been
    // rebuilt while the question was open.
    m_model->RemoveDrive(drive);
}

void CatalogWindow::ExportHits(CatalogExportKind kind) {
    if (m_model->JobRunning()) return;
    // The export buttons stay enabled without hits, so an empty result is answered here with a
    // hint before any dialog opens.
    if (m_model->Hits().empty()) {
        ShowMessage(this, "Search first: the hits of the search are exported.", QMessageBox::Ok,
                    QMessageBox::Information);
        return;
    }
    SaveAsRequest request;
    request.owner = this;
    const bool html = kind == CatalogExportKind::html;
    request.title = html ? "Export the hits as an HTML page" : "Export the hits as a list file";
    request.fileName = html ? "Catalog search.html" : "Catalog search_List.txt";
    request.defaultExt = html ? "html" : "txt";
    request.filter = html ? "HTML pages (*.html *.htm)" : "Text Files (*.txt)";
    if (!Seam().SaveAs(request)) return;
    m_model->ExportHits(request.fileName, kind);
}

void CatalogWindow::OpenCurrentHit() {
    const int row = CurrentHitRow();
    // No current row gives -1, which must not reach the cast below, where it would become a huge
    // index.
    if (row < 0) return;
    // The model decides whether the folder can be opened. If not, its message is shown, and an
    // empty message means that nothing is said.
    const CatalogOpenAnswer answer = m_model->OpenHit(static_cast<std::size_t>(row));
    if (answer.open) {
        if (!Seam().ShellOpen(answer.folder))
            ShowMessage(this, "No program opens the folder " + answer.folder + ".");
        return;
    }
    if (!answer.message.empty())
        ShowMessage(this, answer.message, QMessageBox::Ok, QMessageBox::Information);
}

void CatalogWindow::CopyPath() {
    const int row = CurrentHitRow();
    if (row < 0) return;
    QApplication::clipboard()->setText(Q(m_model->PathOf(static_cast<std::size_t>(row))));
    statusBar()->showMessage(tr("Path copied"), 3000);
}

void CatalogWindow::closeEvent(QCloseEvent* event) {
    // A drive being added is stopped: its transaction is not committed and
    // the catalog stays as it was. The model waits for its threads.
    m_model->StopJob();
    event->accept();
}

}  // namespace folvex
