#include "pages/PageSet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <vector>

#include "controls/FilterEdit.h"
#include "pages/CloneDlg.h"
#include "pages/PageMessageBox.h"
#include "rules/ForbiddenChars.h"
#include "rules/SheetData.h"

namespace folvex {

namespace {

// Extensions are shown as "*." followed by the extension.
constexpr char kExtPrefix[] = "*.";

// A list box that asks for no more room than its least; it grows with the
// page.
class ListBox : public QListWidget {
  public:
    explicit ListBox(QWidget* parent) : QListWidget(parent) {}
    QSize sizeHint() const override { return minimumSize(); }
};

// The rule list: a click or a key selects a rule, nothing takes the
// selection away (a Ctrl+click on the selected rule, a click below the
// last one); only the page clears it.
class RuleListBox : public ListBox {
  public:
    explicit RuleListBox(QWidget* parent) : ListBox(parent) {}

  protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        const QItemSelectionModel::SelectionFlags flags = ListBox::selectionCommand(index, event);
        if (!index.isValid()) return QItemSelectionModel::NoUpdate;
        const bool removes =
            (flags & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) != 0;
        if (removes && selectionModel()->isSelected(index)) return QItemSelectionModel::NoUpdate;
        return flags;
    }
};

// Refills the list when its entries differ from these; equal entries keep
// the list as it is.
void ShowEntries(QListWidget* list, const std::vector<std::string>& entries) {
    bool same = list->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < list->count(); ++i)
        same =
            list->item(i)->text() == QString::fromStdString(entries[static_cast<std::size_t>(i)]);
    if (same) return;
    list->clear();
    for (const std::string& entry : entries) list->addItem(QString::fromStdString(entry));
}

// An edit whose text stays the same keeps its caret and selection.
void ShowText(QLineEdit* edit, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (edit->text() != value) edit->setText(value);
}

std::vector<int> SelectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

}  // namespace

CPageSet::CPageSet(CSheetData& sheetData, QWidget* parent)
    : QWidget(parent), m_data(sheetData.GetSetData()), m_model(sheetData, *this) {
    BuildControls();
    ConnectControls();
    m_editRuleName->SetForbiddenChars(kFileNameForbiddenChars);
    m_editExt->SetForbiddenChars(kExtensionForbiddenChars);
    m_editExt->SetLowerCase(true);
    m_editExt->SetEnterInsertsLineBreak(true);
}

CPageSet::~CPageSet() = default;

void CPageSet::BuildControls() {
    // Built in tab order; the groups and the "*." label take no focus.
    m_groupPreset = new QGroupBox(QStringLiteral("Preset rules"), this);
    m_editRuleName = new CFilterEdit(m_groupPreset);
    m_btnAddRule = new QPushButton(QStringLiteral("Add"), m_groupPreset);
    m_btnDeleteRule = new QPushButton(QStringLiteral("Delete"), m_groupPreset);
    m_listRules = new RuleListBox(m_groupPreset);
    // The extension list stays usable while its group is disabled, so the
    // group's controls are the page's own, laid over the group's frame.
    m_groupProperties = new QGroupBox(QStringLiteral("Rule's properties"), this);
    m_editExt = new CFilterEdit(this);
    m_btnAddExt = new QPushButton(QStringLiteral("Add"), this);
    m_btnDeleteExt = new QPushButton(QStringLiteral("Delete"), this);
    m_listExt = new ListBox(this);
    auto* extPrefix = new QLabel(QString::fromLatin1(kExtPrefix), this);
    m_btnEditRule = new QPushButton(QStringLiteral("Edit"), m_groupPreset);
    m_btnCloneRule = new QPushButton(QStringLiteral("Clone"), m_groupPreset);
    m_btnSaveEdit = new QPushButton(QStringLiteral("Save"), this);
    m_btnCancelEdit = new QPushButton(QStringLiteral("Cancel"), this);

    m_groupPreset->setObjectName("presetGroup");
    m_editRuleName->setObjectName("ruleName");
    m_btnAddRule->setObjectName("addRule");
    m_btnDeleteRule->setObjectName("deleteRule");
    m_listRules->setObjectName("ruleList");
    m_groupProperties->setObjectName("propertiesGroup");
    m_editExt->setObjectName("ext");
    m_btnAddExt->setObjectName("addExt");
    m_btnDeleteExt->setObjectName("deleteExt");
    m_listExt->setObjectName("extList");
    m_btnEditRule->setObjectName("editRule");
    m_btnCloneRule->setObjectName("cloneRule");
    m_btnSaveEdit->setObjectName("saveEdit");
    m_btnCancelEdit->setObjectName("cancelEdit");

    // No button of the page is a default one: Enter in the rule name or on
    // the rule list presses nothing (Enter in the extension edit adds the
    // extension through the edit's own line break).
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    m_listRules->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click toggles an extension's selection; several can be deleted at
    // once.
    m_listExt->setSelectionMode(QAbstractItemView::MultiSelection);
    // The lists take the room the page has, not the room a list asks for;
    // their least is a built-in name across and six entries down.
    const int entryHeight = fontMetrics().height();
    const int listWidth = fontMetrics().horizontalAdvance(QStringLiteral("All Dirs and Files")) +
                          fontMetrics().averageCharWidth() * 4;
    for (QListWidget* list : {m_listRules, m_listExt}) list->setMinimumHeight(entryHeight * 6);
    m_listRules->setMinimumWidth(listWidth);
    m_listExt->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("*.html")) +
                               fontMetrics().averageCharWidth() * 4);
    m_editExt->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("mmmmmm")));

    auto* preset = new QGridLayout(m_groupPreset);
    preset->addWidget(m_editRuleName, 0, 0);
    preset->addWidget(m_btnAddRule, 0, 1);
    preset->addWidget(m_listRules, 1, 0, 4, 1);
    preset->addWidget(m_btnDeleteRule, 1, 1);
    preset->addWidget(m_btnEditRule, 2, 1);
    preset->addWidget(m_btnCloneRule, 3, 1);
    preset->setRowStretch(4, 1);

    auto* extLine = new QHBoxLayout;
    extLine->setSpacing(2);
    extLine->addWidget(extPrefix);
    extLine->addWidget(m_editExt);
    auto* properties = new QGridLayout;
    // Inside the frame, below its title, where the preset group's own layout
    // puts its first row: the group's margins (its frame and title, as the
    // style draws them) and the layout's own.
    const QMargins frame = preset->contentsMargins();
    const QMargins group = m_groupProperties->contentsMargins();
    properties->setContentsMargins(group.left() + frame.left(), group.top() + frame.top(),
                                   group.right() + frame.right(), group.bottom() + frame.bottom());
    properties->addWidget(m_listExt, 0, 0, 6, 1);
    properties->addLayout(extLine, 0, 1);
    properties->addWidget(m_btnAddExt, 1, 1);
    properties->addWidget(m_btnDeleteExt, 2, 1);
    properties->addWidget(m_btnSaveEdit, 3, 1);
    properties->addWidget(m_btnCancelEdit, 4, 1);
    properties->setRowStretch(5, 1);

    auto* row = new QGridLayout(this);
    row->addWidget(m_groupPreset, 0, 0);
    row->addWidget(m_groupProperties, 0, 1);
    row->addLayout(properties, 0, 1);
    row->setColumnStretch(0, 5);
    row->setColumnStretch(1, 4);
}

void CPageSet::ConnectControls() {
    // An intent with a reply, and one without.
    const auto forward = [this](RulesReply (RulesPageModel::*intent)()) {
        return [this, intent] { Apply((m_model.*intent)()); };
    };
    const auto act = [this](void (RulesPageModel::*intent)()) {
        return [this, intent] {
            (m_model.*intent)();
            ShowState();
        };
    };
    connect(m_btnAddRule, &QPushButton::clicked, this, forward(&RulesPageModel::AddRule));
    connect(m_btnDeleteRule, &QPushButton::clicked, this, forward(&RulesPageModel::RemoveRule));
    connect(m_btnAddExt, &QPushButton::clicked, this, forward(&RulesPageModel::AddExtension));
    connect(m_btnDeleteExt, &QPushButton::clicked, this, act(&RulesPageModel::RemoveExtensions));
    connect(m_btnEditRule, &QPushButton::clicked, this, forward(&RulesPageModel::BeginEdit));
    connect(m_btnCloneRule, &QPushButton::clicked, this, act(&RulesPageModel::CloneRule));
    connect(m_btnSaveEdit, &QPushButton::clicked, this, act(&RulesPageModel::SaveEdit));
    connect(m_btnCancelEdit, &QPushButton::clicked, this, act(&RulesPageModel::CancelEdit));
    connect(m_listRules, &QListWidget::itemSelectionChanged, this, [this] {
        const std::vector<int> rows = SelectedRows(m_listRules);
        m_model.SelectRuleForEditing(rows.empty() ? -1 : rows.front());
        ShowState();
    });
    connect(m_listExt, &QListWidget::itemSelectionChanged, this,
            [this] { m_model.SelectExtensions(SelectedRows(m_listExt)); });
    connect(m_editRuleName, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.SetRuleName(text.toStdString()); });
    connect(m_editExt, &QLineEdit::textChanged, this,
            [this](const QString& text) { Apply(m_model.SetExtension(text.toStdString())); });
}

void CPageSet::ShowState() {
    const RulesPageState state = m_model.State();
    const QSignalBlocker blockName(m_editRuleName);
    const QSignalBlocker blockExt(m_editExt);
    const QSignalBlocker blockRules(m_listRules);
    const QSignalBlocker blockExts(m_listExt);
    ShowEntries(m_listRules, state.rules);
    m_listRules->setCurrentRow(state.ruleSel);
    if (state.ruleSel < 0) m_listRules->clearSelection();
    ShowEntries(m_listExt, state.extensions);
    for (int i = 0; i < m_listExt->count(); ++i)
        m_listExt->item(i)->setSelected(state.extSelected[static_cast<std::size_t>(i)]);
    ShowText(m_editRuleName, state.ruleName);
    ShowText(m_editExt, state.ext);
    // Only the flags that changed since the last show are set, so a
    // control's state is the model's alone. The preset group comes first: a
    // group's own state carries over to its children, which then follow
    // their own flags.
    for (std::size_t i = 1; i < kRulesControlCount; ++i) {
        if (m_shownEnabled && (*m_shownEnabled)[i] == state.enabled[i]) continue;
        ControlWidget(static_cast<RulesControl>(i))->setEnabled(state.enabled[i]);
    }
    m_shownEnabled = state.enabled;
}

void CPageSet::Apply(const RulesReply& reply) {
    ShowState();
    if (QWidget* focus = ControlWidget(reply.focus)) focus->setFocus();
}

QWidget* CPageSet::ControlWidget(RulesControl control) const {
    switch (control) {
        case RulesControl::none:
            return nullptr;
        case RulesControl::presetGroup:
            return m_groupPreset;
        case RulesControl::ruleName:
            return m_editRuleName;
        case RulesControl::addRule:
            return m_btnAddRule;
        case RulesControl::deleteRule:
            return m_btnDeleteRule;
        case RulesControl::ruleList:
            return m_listRules;
        case RulesControl::propertiesGroup:
            return m_groupProperties;
        case RulesControl::ext:
            return m_editExt;
        case RulesControl::addExt:
            return m_btnAddExt;
        case RulesControl::deleteExt:
            return m_btnDeleteExt;
        case RulesControl::extList:
            return m_listExt;
        case RulesControl::editRule:
            return m_btnEditRule;
        case RulesControl::cloneRule:
            return m_btnCloneRule;
        case RulesControl::saveEdit:
            return m_btnSaveEdit;
        case RulesControl::cancelEdit:
            return m_btnCancelEdit;
    }
    return nullptr;
}

void CPageSet::OnSetActive() {
    m_model.Enter();
    ShowState();
}

bool CPageSet::OnKillActive() {
    m_model.Leave();
    ShowState();
    return true;
}

bool CPageSet::Show(const PageMessage& message) { return ShowPageMessage(this, message); }

bool CPageSet::AskCloneName(std::string& name) {
    CCloneDlg dlg(name, this);
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (accepted) name = dlg.m_strNewName;
    return accepted;
}

}  // namespace folvex
