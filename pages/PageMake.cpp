#include "pages/PageMake.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "controls/FilterEdit.h"
#include "pages/FolderBrowser.h"
#include "pages/PageMessageBox.h"
#include "platform/gui/DialogSeam.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"

namespace folvex {

namespace {

constexpr int kFrameCount = 6;

// The level field: read-only, its arrows step within 1 to 10. It shows any
// value it is given, so that a level outside the range can be seen and
// refused by the page; the first step from there starts at the nearer end
// of the range.
class LevelSpinBox : public QSpinBox {
  public:
    explicit LevelSpinBox(QWidget* parent) : QSpinBox(parent) {
        setRange(INT_MIN + 1, INT_MAX);
        setAlignment(Qt::AlignCenter);
        lineEdit()->setReadOnly(true);
        ShowDisabledAsFace();
    }
    void stepBy(int steps) override {
        setValue(std::clamp(std::clamp(value(), kMinLevels, kMaxLevels) + steps, kMinLevels,
                            kMaxLevels));
    }
    QSize sizeHint() const override {
        // Wide enough for two digits, not for the whole integer range.
        const QSize hint = QSpinBox::sizeHint();
        return {fontMetrics().horizontalAdvance(QStringLiteral("0000")) + hint.height(),
                hint.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void changeEvent(QEvent* event) override {
        QSpinBox::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) ShowDisabledAsFace();
    }
    StepEnabled stepEnabled() const override {
        if (!isEnabled()) return StepNone;
        const int at = std::clamp(value(), kMinLevels, kMaxLevels);
        StepEnabled enabled = StepNone;
        if (at < kMaxLevels) enabled |= StepUpEnabled;
        if (at > kMinLevels) enabled |= StepDownEnabled;
        return enabled;
    }

  private:
    // Disabled ("All levels"), the field takes the window's face, as a
    // disabled field does on Windows: some desktops' palettes keep the
    // white of an edit for disabled fields, and a field that shows a value
    // on white looks as if it took one.
    void ShowDisabledAsFace() {
        QPalette colors = palette();
        const QColor face = colors.color(QPalette::Disabled, QPalette::Window);
        if (colors.color(QPalette::Disabled, QPalette::Base) == face) return;
        colors.setColor(QPalette::Disabled, QPalette::Base, face);
        setPalette(colors);
    }
};

// A radio button of the level mode. It has no tab stop: a click or an arrow
// key gives it the focus, but Tab and Shift+Tab pass over it, also where
// the toolkit would hand the focus of its group to the checked button.
class LevelRadioButton : public QRadioButton {
  public:
    LevelRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
        setFocusPolicy(Qt::ClickFocus);
    }

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QRadioButton::focusInEvent(event);
        // A focus that came by a click, an arrow key or a plain setFocus() stays here. Only the
        // two tab reasons are passed on, each in its own direction, so that Shift+Tab is not
        // turned back.
        if (event->reason() == Qt::TabFocusReason) {
            focusNextChild();
        } else if (event->reason() == Qt::BacktabFocusReason) {
            focusPreviousChild();
        }
    }
};

QLabel* ErrorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // The row keeps its height while the label is empty.
    label->setMinimumHeight(label->fontMetrics().height());
    return label;
}

}  // namespace

CPageMake::CPageMake(SheetSession& session, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_data(session.Data().GetMakeData()),
      m_model(session.Data(), *this) {
    m_session.AttachMakePage(m_model);
    BuildControls();
    ConnectControls();
    m_animIcon.LoadFrames(IDB_ANIMATION, kFrameCount, QColor(0, 0, 255));
    const std::string forbidden = PathFieldForbiddenChars();
    m_editFolder->SetForbiddenChars(forbidden);
    m_editListPath->SetForbiddenChars(forbidden);
}

CPageMake::~CPageMake() { m_session.DetachMakePage(); }

void CPageMake::BuildControls() {
    // Built in tab order; the widgets without a tab stop keep the focus
    // from Tab: the labels, the group and the radio buttons.
    auto* folderLabel = new QLabel(QStringLiteral("Select destination folder:"), this);
    m_labelFolderError = ErrorLabel(this);
    m_editFolder = new CFilterEdit(this);
    m_btnBrowseFolder = new QPushButton(QStringLiteral("Browse"), this);
    auto* listLabel = new QLabel(QStringLiteral("Select list file name and path:"), this);
    m_labelPathError = ErrorLabel(this);
    m_editListPath = new CFilterEdit(this);
    m_btnBrowseList = new QPushButton(QStringLiteral("Browse"), this);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    m_radioAllLevels = new LevelRadioButton(QStringLiteral("All levels"), options);
    m_radioLimitedLevels = new LevelRadioButton(QStringLiteral("Limited levels"), options);
    m_spinLevels = new LevelSpinBox(options);
    m_btnMakeList = new QPushButton(QStringLiteral("Make list"), this);
    m_checkUseDefault = new QCheckBox(QStringLiteral("Use default "), this);
    auto* ruleLabel = new QLabel(QStringLiteral("Current rule:"), options);
    m_btnEditRules = new QPushButton(QStringLiteral("Edit rules"), this);
    m_comboRule = new QComboBox(options);
    // Not a control of the page's template: below the others, so they keep
    // their places.
    auto* encodingLabel = new QLabel(QStringLiteral("List file:"), options);
    m_comboEncoding = new QComboBox(options);
    // The order of the two items is a rule: ConnectControls and ShowMembers both take index 1 for
    // UTF-8 and index 0 for GB18030.
    m_comboEncoding->addItem(QStringLiteral("GB18030, CR LF"));
    m_comboEncoding->addItem(QStringLiteral("UTF-8, LF"));

    m_editFolder->setObjectName("folder");
    m_btnBrowseFolder->setObjectName("browseFolder");
    m_btnMakeList->setObjectName("makeList");
    m_editListPath->setObjectName("listPath");
    m_btnBrowseList->setObjectName("browseList");
    m_radioAllLevels->setObjectName("allLevels");
    m_radioLimitedLevels->setObjectName("limitedLevels");
    m_spinLevels->setObjectName("levels");
    m_checkUseDefault->setObjectName("useDefault");
    m_btnEditRules->setObjectName("editRules");
    m_comboRule->setObjectName("ruleCombo");
    m_comboEncoding->setObjectName("encoding");
    m_labelFolderError->setObjectName("folderError");
    m_labelPathError->setObjectName("pathError");

    // In a dialog, Qt makes push buttons auto-default, and Enter pressed in a field could then
    // click one of these.
    for (QPushButton* button : {m_btnBrowseFolder, m_btnBrowseList, m_btnMakeList, m_btnEditRules})
        button->setAutoDefault(false);

    auto* optionsGrid = new QGridLayout(options);
    optionsGrid->addWidget(ruleLabel, 0, 0);
    optionsGrid->addWidget(m_comboRule, 0, 1, 1, 3);
    optionsGrid->addWidget(m_radioAllLevels, 1, 0);
    optionsGrid->addWidget(m_radioLimitedLevels, 1, 1, 1, 2);
    optionsGrid->addWidget(m_spinLevels, 1, 3);
    optionsGrid->addWidget(encodingLabel, 2, 0);
    optionsGrid->addWidget(m_comboEncoding, 2, 1, 1, 3);
    // Column 2 has no control of its own and takes the spare width, which keeps the level field at
    // the right edge.
    optionsGrid->setColumnStretch(2, 1);

    auto* listHead = new QHBoxLayout;
    listHead->addWidget(listLabel);
    listHead->addStretch(1);
    listHead->addWidget(m_checkUseDefault);

    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(m_labelFolderError, 1, 0);
    grid->addWidget(m_editFolder, 2, 0);
    grid->addWidget(m_btnBrowseFolder, 2, 1);
    grid->addLayout(listHead, 3, 0, 1, 2);
    grid->addWidget(m_labelPathError, 4, 0);
    grid->addWidget(m_editListPath, 5, 0);
    grid->addWidget(m_btnBrowseList, 5, 1);
    grid->addItem(new QSpacerItem(0, 6), 6, 0);
    grid->addWidget(options, 7, 0, 2, 1);
    grid->addWidget(m_btnEditRules, 7, 1, Qt::AlignBottom);
    grid->addWidget(m_btnMakeList, 8, 1, Qt::AlignBottom);
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(0, 1);
}

// The radio buttons and the check box report clicked, which setChecked does not send. The edits,
// the level field and the combos report changes, also those made by the program, which is why
// ShowMembers blocks the signals of these five.
void CPageMake::ConnectControls() {
    const auto text = [](const QString& value) { return value.toStdString(); };
    connect(m_btnBrowseFolder, &QPushButton::clicked, this, &CPageMake::OnBrowseFolder);
    connect(m_btnMakeList, &QPushButton::clicked, this, &CPageMake::OnMakeList);
    connect(m_btnBrowseList, &QPushButton::clicked, this, &CPageMake::OnBrowseListFile);
    connect(m_radioAllLevels, &QRadioButton::clicked, this,
            [this] { Apply(m_model.SetLevelMode(0)); });
    connect(m_radioLimitedLevels, &QRadioButton::clicked, this,
            [this] { Apply(m_model.SetLevelMode(1)); });
    connect(m_spinLevels, &QSpinBox::valueChanged, this,
            [this](int nLevels) { Apply(m_model.SetLevels(nLevels)); });
    connect(m_checkUseDefault, &QCheckBox::clicked, this,
            [this](bool bOn) { Apply(m_model.SetUseDefault(bOn)); });
    connect(m_btnEditRules, &QPushButton::clicked, this, [this] {
        if (onEditRules) onEditRules();
    });
    connect(m_comboRule, &QComboBox::currentIndexChanged, this,
            [this](int nRule) { Apply(m_model.ChooseRule(nRule)); });
    connect(m_comboEncoding, &QComboBox::currentIndexChanged, this, [this](int nIndex) {
        m_model.SetListEncoding(nIndex == 1 ? ListEncodingChoice::utf8Lf
                                            : ListEncodingChoice::gb18030Crlf);
    });
    connect(m_editFolder, &QLineEdit::textChanged, this,
            [this, text](const QString& value) { Apply(m_model.SetFolder(text(value))); });
    connect(m_editListPath, &QLineEdit::textChanged, this,
            [this, text](const QString& value) { Apply(m_model.SetListPath(text(value))); });
}

void CPageMake::SetDriveSource(std::shared_ptr<DriveSource> drives, PathRules rules) {
    m_model.SetDriveSource(std::move(drives), rules);
}

void CPageMake::ShowMembers() {
    const MakePageState state = m_model.State();
    // Without the blockers, setting these controls would send their change signals back to the
    // model and through Apply into this method again. They last until the method returns.
    const QSignalBlocker blockFolder(m_editFolder);
    const QSignalBlocker blockListPath(m_editListPath);
    const QSignalBlocker blockLevels(m_spinLevels);
    const QSignalBlocker blockRule(m_comboRule);
    const QSignalBlocker blockEncoding(m_comboEncoding);
    m_comboEncoding->setCurrentIndex(m_model.GetListEncoding() == ListEncodingChoice::utf8Lf ? 1
                                                                                             : 0);
    // An edit whose text stays the same keeps its caret and selection.
    const auto setText = [](QLineEdit* edit, const std::string& text) {
        const QString value = QString::fromStdString(text);
        if (edit->text() != value) edit->setText(value);
    };
    setText(m_editFolder, state.folder);
    setText(m_editListPath, state.listPath);
    m_spinLevels->setValue(state.nLevels);
    // A mode of neither 0 nor 1 checks neither button.
    for (QRadioButton* radio : {m_radioAllLevels, m_radioLimitedLevels})
        radio->setAutoExclusive(false);
    // A checked auto-exclusive button refuses setChecked(false), so exclusion is off while both
    // are set: a mode of 2 clears both. It is turned on again afterwards so that a click on one
    // button releases the other.
    m_radioAllLevels->setChecked(state.nLevelMode == 0);
    m_radioLimitedLevels->setChecked(state.nLevelMode == 1);
    for (QRadioButton* radio : {m_radioAllLevels, m_radioLimitedLevels})
        radio->setAutoExclusive(true);
    m_checkUseDefault->setChecked(state.bUseDefault);
    // The combo is refilled only when the number or a name of the rules differs. The counts are
    // compared first, so that each index is valid in both lists.
    bool sameRules = m_comboRule->count() == static_cast<int>(state.rules.size());
    for (int i = 0; sameRules && i < m_comboRule->count(); ++i)
        sameRules =
            m_comboRule->itemText(i).toStdString() == state.rules[static_cast<std::size_t>(i)];
    if (!sameRules) {
        m_comboRule->clear();
        for (const std::string& name : state.rules)
            m_comboRule->addItem(QString::fromStdString(name));
    }
    m_comboRule->setCurrentIndex(state.rule);
    m_labelFolderError->setText(QString::fromStdString(state.folderError));
    m_labelPathError->setText(QString::fromStdString(state.pathError));
    // Only the flags that changed since the last show are set, so a
    // control's state is the model's alone.
    const ControlFlags flags{state.bListPathReadOnly, state.bBrowseListEnabled,
                             state.bLevelsEnabled, state.bMakeListEnabled};
    // m_shownFlags is empty before the first show, so every flag counts as changed then. Later the
    // pointer to member picks the same flag from the old and the new set, which is why the new set
    // is stored only after the last comparison.
    const auto changed = [&](bool ControlFlags::*flag) {
        return !m_shownFlags || (*m_shownFlags).*flag != flags.*flag;
    };
    if (changed(&ControlFlags::bListPathReadOnly))
        m_editListPath->SetReadOnly(flags.bListPathReadOnly);
    if (changed(&ControlFlags::bBrowseListEnabled))
        m_btnBrowseList->setEnabled(flags.bBrowseListEnabled);
    if (changed(&ControlFlags::bLevelsEnabled)) m_spinLevels->setEnabled(flags.bLevelsEnabled);
    if (changed(&ControlFlags::bMakeListEnabled)) m_btnMakeList->setEnabled(flags.bMakeListEnabled);
    m_shownFlags = flags;
}

void CPageMake::Apply(const MakeReply& reply) {
    // The controls come before the focus: the one the reply names may be enabled only by this
    // call, and a disabled control does not take the focus.
    ShowMembers();
    QWidget* focus = ControlWidget(reply.focus);
    if (focus == nullptr) return;
    focus->setFocus();
    if (!reply.bSelectAll) return;
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
    if (auto* spin = qobject_cast<QSpinBox*>(focus)) spin->selectAll();
}

QWidget* CPageMake::ControlWidget(MakeControl control) const {
    switch (control) {
        case MakeControl::none:
            return nullptr;
        case MakeControl::folder:
            return m_editFolder;
        case MakeControl::browseFolder:
            return m_btnBrowseFolder;
        case MakeControl::listPath:
            return m_editListPath;
        case MakeControl::browseList:
            return m_btnBrowseList;
        case MakeControl::allLevels:
            return m_radioAllLevels;
        case MakeControl::limitedLevels:
            return m_radioLimitedLevels;
        case MakeControl::levels:
            return m_spinLevels;
        case MakeControl::makeList:
            return m_btnMakeList;
        case MakeControl::useDefault:
            return m_checkUseDefault;
        case MakeControl::editRules:
            return m_btnEditRules;
        case MakeControl::ruleCombo:
            return m_comboRule;
    }
    return nullptr;
}

void CPageMake::OnSetActive() { Apply(m_model.Enter()); }

bool CPageMake::OnKillActive() {
    const MakeReply reply = m_model.Leave();
    // Only a refusal is applied, which redraws the page and moves the focus to the control it
    // names. When the model agrees, the page being left does not take the focus.
    if (!reply.bGoOn) Apply(reply);
    return reply.bGoOn;
}

bool CPageMake::Show(const PageMessage& message) { return ShowPageMessage(this, message); }

void CPageMake::StartAnimation() { m_animIcon.Start(window()); }

void CPageMake::StopAnimation() { m_animIcon.Stop(); }

void CPageMake::OnBrowseFolder() {
    CFolderBrowser browser(this, IDS_PROGRAM_NAME);
    // The settings have to come before Browse, because the setters do nothing while the picker is
    // open. The title set below replaces the one the constructor loads.
    browser.SetFlags(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
    browser.SetInitialFolder(m_model.State().folder);
    browser.SetTitle(std::string(kFolderPickerTitle));
    if (!browser.Browse()) return;
    Apply(m_model.SetBrowsedFolder(browser.GetPath()));
}

void CPageMake::OnBrowseListFile() {
    SaveAsRequest request;
    request.owner = window();
    request.title = kListFileDialogTitle;
    // The field goes in as the proposal and comes back as the chosen path; a cancelled dialog
    // leaves the model as it was.
    request.fileName = m_model.ListFileProposal();
    request.defaultExt = kListFileDefaultExt;
    request.filter = kListFileFilter;
    if (!Seam().SaveAs(request)) return;
    Apply(m_model.SetBrowsedListFile(request.fileName));
}

void CPageMake::OnMakeList() { Apply(m_session.MakeList()); }

void CPageMake::FocusWholeText(CFilterEdit* edit) {
    edit->setFocus();
    edit->selectAll();
}

}  // namespace folvex
