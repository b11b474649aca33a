#include "pages/PageSet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <memory>

#include "controls/FilterEdit.h"
#include "pages/CloneDlg.h"
#include "platform/gui/DialogSeam.h"
#include "rules/ForbiddenChars.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"

namespace folvex {

namespace {

// Extensions are shown as "*." followed by the extension.
constexpr char kExtPrefix[] = "*.";

// The first entry equal to text without regard to case; -1 when none.
int FindExact(const QListWidget* list, const std::string& text) {
    const QString wanted = QString::fromStdString(text);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A list box that asks for no more room than its least; it grows with the
// page.
class ListBox : public QListWidget {
  public:
    explicit ListBox(QWidget* parent) : QListWidget(parent) {}
    QSize sizeHint() const override { return minimumSize(); }
};

void AddEntry(QListWidget* list, const std::string& text) {
    list->addItem(QString::fromStdString(text));
}

}  // namespace

CPageSet::CPageSet(CSheetData& sheetData, QWidget* parent)
    : QWidget(parent),
      m_sheetData(sheetData),
      m_data(sheetData.GetSetData()),
      m_ruleList(*sheetData.GetRuleList()) {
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
    m_listRules = new ListBox(m_groupPreset);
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
    // Inside the frame, below its title, as the preset group's own layout.
    const QMargins frame = preset->contentsMargins();
    properties->setContentsMargins(frame.left(), fontMetrics().height() + frame.top(),
                                   frame.right(), frame.bottom());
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
    connect(m_btnAddRule, &QPushButton::clicked, this, &CPageSet::OnAddRule);
    connect(m_btnDeleteRule, &QPushButton::clicked, this, &CPageSet::OnDeleteRule);
    connect(m_btnAddExt, &QPushButton::clicked, this, &CPageSet::OnAddExt);
    connect(m_btnDeleteExt, &QPushButton::clicked, this, &CPageSet::OnDeleteExt);
    connect(m_btnEditRule, &QPushButton::clicked, this, &CPageSet::OnEditRule);
    connect(m_btnCloneRule, &QPushButton::clicked, this, &CPageSet::OnCloneRule);
    connect(m_listRules, &QListWidget::itemSelectionChanged, this, &CPageSet::OnSelchangeRuleList);
    connect(m_editExt, &QLineEdit::textChanged, this, &CPageSet::OnUpdateExtEdit);
    connect(m_btnCancelEdit, &QPushButton::clicked, this, &CPageSet::OnCancelEdit);
    connect(m_btnSaveEdit, &QPushButton::clicked, this, &CPageSet::OnSaveEdit);
}

void CPageSet::ShowMembers() {
    const QSignalBlocker blockName(m_editRuleName);
    const QSignalBlocker blockExt(m_editExt);
    const QSignalBlocker blockRules(m_listRules);
    const auto setText = [](QLineEdit* edit, const std::string& text) {
        const QString value = QString::fromStdString(text);
        if (edit->text() != value) edit->setText(value);
    };
    setText(m_editRuleName, m_strRuleName);
    setText(m_editExt, m_strExt);
    // A missing entry selects nothing.
    const bool exists = m_data.m_nRuleSel >= 0 && m_data.m_nRuleSel < m_listRules->count();
    m_listRules->setCurrentRow(exists ? m_data.m_nRuleSel : -1);
    if (!exists) m_listRules->clearSelection();
    // In both directions: a rule picked here is the current rule at once.
    m_sheetData.SetCurRule(m_data.m_nRuleSel);
}

void CPageSet::TakeControls() {
    m_strRuleName = m_editRuleName->text().toStdString();
    m_strExt = m_editExt->text().toStdString();
    m_data.m_nRuleSel = SelectedRule();
    m_sheetData.SetCurRule(m_data.m_nRuleSel);
}

void CPageSet::OnSetActive() {
    FillRuleList();
    RefreshRule();
}

bool CPageSet::OnKillActive() {
    TakeControls();
    // Leaving the page keeps an edit in progress.
    if (m_btnSaveEdit->isEnabled()) OnSaveEdit();
    return true;
}

CRule* CPageSet::RuleAt(int nRule) const {
    // Checked before the subtraction: an index may come from a file.
    if (nRule < 2) return nullptr;
    return m_ruleList.GetAt(nRule - 2);
}

void CPageSet::FillRuleList() {
    {
        const QSignalBlocker block(m_listRules);
        m_listRules->clear();
        for (const char* name : kBuiltInRuleNames) AddEntry(m_listRules, name);
        for (int i = 0; i < m_ruleList.GetCount(); ++i)
            AddEntry(m_listRules, m_ruleList.GetAt(i)->GetName());
    }
    ShowMembers();
}

void CPageSet::RefreshRule() {
    TakeControls();
    UpdateState();
    EnableControls(m_data.m_nState);
    m_listExt->clear();
    m_nLastSel = m_data.m_nRuleSel;
    if (m_data.m_nRuleSel == -1) return;
    if (const CRule* rule = RuleAt(m_data.m_nRuleSel)) {
        for (int i = 0; i < rule->GetCount(); ++i)
            AddEntry(m_listExt, std::string(kExtPrefix) + rule->GetExtension(i));
    }
    ShowMembers();
}

void CPageSet::UpdateState() {
    if (m_data.m_nRuleSel < 0) {
        m_data.m_nState = 2;
    } else if (m_data.m_nRuleSel < 2) {
        m_data.m_nState = 0;
    } else {
        m_data.m_nState = m_bEditing ? 5 : 9;
    }
}

void CPageSet::EnableControls(int nState) {
    bool bUserRule = false;
    bool bEditing = false;
    switch (nState) {
        case 0:
        case 2:
            break;
        case 5:
        case 9:
            // The flag, not the number, tells editing from choosing.
            bUserRule = true;
            bEditing = m_bEditing;
            break;
        default:
            return;
    }
    const bool bChoosing = !bEditing;
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_groupPreset, m_editRuleName, m_btnAddRule, m_listRules})
        control->setEnabled(bChoosing);
    // The group's own state would carry over to its children; they follow
    // their own rules.
    for (QPushButton* button : {m_btnEditRule, m_btnCloneRule, m_btnDeleteRule})
        button->setEnabled(bUserRule && !bEditing);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_groupProperties, m_editExt, m_btnAddExt, m_btnDeleteExt,
                                         m_btnSaveEdit, m_btnCancelEdit})
        control->setEnabled(bUserRule && bEditing);
    m_listExt->setEnabled(bUserRule);
}

std::vector<std::string> CPageSet::ExtListEntries() const {
    std::vector<std::string> entries;
    for (int i = 0; i < m_listExt->count(); ++i)
        entries.push_back(m_listExt->item(i)->text().toStdString());
    return entries;
}

void CPageSet::FillExtList(const std::vector<std::string>& entries) {
    m_listExt->clear();
    for (const std::string& entry : entries) AddEntry(m_listExt, entry);
}

void CPageSet::ResetExtEdit() {
    m_editExt->setFocus();
    m_strExt.clear();
    ShowMembers();
}

int CPageSet::SelectedRule() const {
    const QList<QListWidgetItem*> selected = m_listRules->selectedItems();
    return selected.isEmpty() ? -1 : m_listRules->row(selected.first());
}

void CPageSet::OnSelchangeRuleList() {
    TakeControls();
    if (m_data.m_nRuleSel != m_nLastSel) RefreshRule();
}

void CPageSet::OnAddRule() {
    TakeControls();
    if (!m_strRuleName.empty()) {
        // The built-in names are entries too, so they are refused as well.
        if (FindExact(m_listRules, m_strRuleName) >= 0) {
            ShowMessage(this, "This name already exists.", QMessageBox::Ok, QMessageBox::NoIcon);
        } else {
            const QSignalBlocker block(m_listRules);
            AddEntry(m_listRules, m_strRuleName);
            m_ruleList.AddTail(std::make_unique<CRule>(m_strRuleName));
        }
    }
    m_editRuleName->setFocus();
    m_strRuleName.clear();
    ShowMembers();
}

void CPageSet::OnDeleteRule() {
    const int nSel = SelectedRule();
    if (nSel < 0) return;
    if (nSel < 2) {
        ShowMessage(this, "Can not delete default rules");
        return;
    }
    if (ShowMessage(this, "Delete this rule?", QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    if (!m_ruleList.RemoveAt(nSel - 2)) {
        ShowMessage(this, "Delete failed");
        return;
    }
    {
        const QSignalBlocker block(m_listRules);
        delete m_listRules->takeItem(nSel);
        // The entry above: "Dirs Only" when the first user rule went.
        m_listRules->setCurrentRow(nSel - 1);
    }
    RefreshRule();
}

void CPageSet::OnEditRule() {
    if (SelectedRule() < 0) return;
    m_bEditing = !m_bEditing;
    const std::vector<std::string> entries = ExtListEntries();
    m_arrBackup.insert(m_arrBackup.end(), entries.begin(), entries.end());
    UpdateState();
    EnableControls(m_data.m_nState);
    ResetExtEdit();
}

void CPageSet::OnAddExt() {
    TakeControls();
    if (SelectedRule() < 2) return;
    if (!m_strExt.empty()) {
        const std::string entry = std::string(kExtPrefix) + m_strExt;
        if (FindExact(m_listExt, entry) >= 0) {
            ShowMessage(this, "This type already exists.", QMessageBox::Ok, QMessageBox::NoIcon);
        } else if (m_strExt.find_first_of(kFileNameForbiddenChars) != std::string::npos) {
            // Typing cannot bring these in; pasting can.
            ShowMessage(this,
                        std::string(kFileNameForbiddenChars) + " can not be used as file names");
        } else {
            AddEntry(m_listExt, entry);
        }
    }
    ResetExtEdit();
}

void CPageSet::OnUpdateExtEdit() {
    // Enter in the extension edit inserts a line break; it adds the
    // extension as "Add" does.
    TakeControls();
    if (m_strExt.find('\n') == std::string::npos) return;
    for (auto lf = m_strExt.find('\n'); lf != std::string::npos; lf = m_strExt.find('\n')) {
        if (lf + 1 == m_strExt.size()) {
            // Enter at the end: blanks typed before it go too.
            const auto last = m_strExt.find_last_not_of(" \t\r\n");
            m_strExt.erase(last == std::string::npos ? 0 : last + 1);
        } else {
            // A line break inside the text (Enter before its end, or pasted
            // lines): the break goes, and the text on both sides stays. A
            // pasted break may be a lone line feed.
            const bool crBefore = lf > 0 && m_strExt[lf - 1] == '\r';
            m_strExt.erase(crBefore ? lf - 1 : lf, crBefore ? 2 : 1);
        }
    }
    ShowMembers();
    OnAddExt();
}

void CPageSet::OnDeleteExt() {
    TakeControls();
    if (SelectedRule() < 2) return;
    // Each deletion moves the later entries one up, so the list is walked
    // from its end.
    for (int i = m_listExt->count() - 1; i >= 0; --i)
        if (m_listExt->item(i)->isSelected()) delete m_listExt->takeItem(i);
}

void CPageSet::OnSaveEdit() {
    const std::vector<std::string> entries = ExtListEntries();
    m_arrSave.insert(m_arrSave.end(), entries.begin(), entries.end());
    if (CRule* rule = RuleAt(m_data.m_nRuleSel)) {
        rule->RemoveAllExtensions();
        for (const std::string& entry : m_arrSave) {
            const auto start = entry.find_first_not_of("*.");
            rule->AddExtension(start == std::string::npos ? std::string() : entry.substr(start));
        }
    } else {
        // The rule went meanwhile: the list shows what it was before editing.
        FillExtList(m_arrBackup);
    }
    m_arrSave.clear();
    m_arrBackup.clear();
    m_bEditing = !m_bEditing;
    UpdateState();
    EnableControls(m_data.m_nState);
}

void CPageSet::OnCancelEdit() {
    FillExtList(m_arrBackup);
    m_bEditing = !m_bEditing;
    m_arrBackup.clear();
    m_arrSave.clear();
    UpdateState();
    EnableControls(m_data.m_nState);
}

void CPageSet::OnCloneRule() {
    if (m_data.m_nRuleSel < 2) return;
    const std::string source = m_listRules->item(m_data.m_nRuleSel)->text().toStdString();
    CCloneDlg dlg(this);
    dlg.m_strNewName = "Copy of " + source;
    for (;;) {
        if (dlg.exec() != QDialog::Accepted) return;
        if (FindExact(m_listRules, dlg.m_strNewName) < 0) break;
        // The dialog comes back with the refused name in it.
        ShowMessage(this, "This name already exists.", QMessageBox::Ok, QMessageBox::NoIcon);
    }
    const CRule* sourceRule = RuleAt(m_data.m_nRuleSel);
    if (sourceRule == nullptr) return;
    {
        const QSignalBlocker block(m_listRules);
        AddEntry(m_listRules, dlg.m_strNewName);
    }
    auto copy = std::make_unique<CRule>(*sourceRule);
    copy->SetName(dlg.m_strNewName);
    m_ruleList.AddTail(std::move(copy));
}

}  // namespace folvex
