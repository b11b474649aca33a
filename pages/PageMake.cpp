#include "pages/PageMake.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include <filesystem>
#include <system_error>
#include <vector>

#include "controls/FilterEdit.h"
#include "listing/DefaultListPath.h"
#include "listing/ListJob.h"
#include "pages/FolderBrowser.h"
#include "platform/DesktopFolder.h"
#include "platform/HostPath.h"
#include "platform/gui/DialogSeam.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rules/Rule.h"
#include "rules/SheetData.h"

namespace folvex {

namespace {

constexpr int kFrameCount = 6;

std::string StringResource(int id) {
    std::string text;
    LoadString(id, text);
    return text;
}

// "Please enter an integer between 1 and 10."
std::string LevelRangeMessage() {
    QString text = QString::fromStdString(StringResource(IDS_PARSE_INT_RANGE));
    text.replace(QLatin1String("%1"), QString::number(kMinLevels));
    text.replace(QLatin1String("%2"), QString::number(kMaxLevels));
    return text.toStdString();
}

// The characters the path fields refuse as they are typed: those a file
// name may not hold, apart from the ones a path is written with. The host's
// folder separator is never refused, so on POSIX the slash stays typeable.
std::string ForbiddenPathChars() {
    std::string set = "/*?\"<>|";
    std::erase(set, kPathSeparator);
    return set;
}

// The extension of a chosen file's name: the text after the last dot of its
// last component, empty when that holds no dot.
std::string ChosenFileExtension(const std::string& path) {
    std::string name = path;
    const auto separator = name.find_last_of(std::string("/") + kPathSeparator);
    if (separator != std::string::npos) name.erase(0, separator + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Whether a file or folder of this name exists, a link included even when
// it leads nowhere.
bool PathExists(const std::string& path) {
    std::error_code error;
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    return std::filesystem::exists(std::filesystem::symlink_status(name, error));
}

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
    StepEnabled stepEnabled() const override {
        if (!isEnabled()) return StepNone;
        const int at = std::clamp(value(), kMinLevels, kMaxLevels);
        StepEnabled enabled = StepNone;
        if (at < kMaxLevels) enabled |= StepUpEnabled;
        if (at > kMinLevels) enabled |= StepDownEnabled;
        return enabled;
    }
};

QLabel* ErrorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // The row keeps its height while the label is empty.
    label->setMinimumHeight(label->fontMetrics().height());
    return label;
}

}  // namespace

CPageMake::CPageMake(CSheetData& sheetData, QWidget* parent)
    : QWidget(parent), m_sheetData(sheetData), m_data(sheetData.GetMakeData()) {
    BuildControls();
    ConnectControls();
    m_animIcon.LoadFrames(IDB_ANIMATION, kFrameCount, QColor(0, 0, 255));
    const std::string forbidden = ForbiddenPathChars();
    m_editFolder->SetForbiddenChars(forbidden);
    m_editListPath->SetForbiddenChars(forbidden);
    LoadDesktopFolder();
}

CPageMake::~CPageMake() = default;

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
    m_radioAllLevels = new QRadioButton(QStringLiteral("All levels"), options);
    m_radioLimitedLevels = new QRadioButton(QStringLiteral("Limited levels"), options);
    m_spinLevels = new LevelSpinBox(options);
    m_btnMakeList = new QPushButton(QStringLiteral("Make list"), this);
    m_checkUseDefault = new QCheckBox(QStringLiteral("Use default "), this);
    auto* ruleLabel = new QLabel(QStringLiteral("Current rule:"), options);
    m_btnEditRules = new QPushButton(QStringLiteral("Edit rules"), this);
    m_comboRule = new QComboBox(options);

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
    m_labelFolderError->setObjectName("folderError");
    m_labelPathError->setObjectName("pathError");

    for (QRadioButton* radio : {m_radioAllLevels, m_radioLimitedLevels})
        radio->setFocusPolicy(Qt::ClickFocus);
    for (QPushButton* button : {m_btnBrowseFolder, m_btnBrowseList, m_btnMakeList, m_btnEditRules})
        button->setAutoDefault(false);

    auto* optionsGrid = new QGridLayout(options);
    optionsGrid->addWidget(ruleLabel, 0, 0);
    optionsGrid->addWidget(m_comboRule, 0, 1, 1, 3);
    optionsGrid->addWidget(m_radioAllLevels, 1, 0);
    optionsGrid->addWidget(m_radioLimitedLevels, 1, 1, 1, 2);
    optionsGrid->addWidget(m_spinLevels, 1, 3);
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

void CPageMake::ConnectControls() {
    connect(m_btnBrowseFolder, &QPushButton::clicked, this, &CPageMake::OnBrowseFolder);
    connect(m_btnMakeList, &QPushButton::clicked, this, &CPageMake::OnMakeList);
    connect(m_btnBrowseList, &QPushButton::clicked, this, &CPageMake::OnBrowseListFile);
    connect(m_radioAllLevels, &QRadioButton::clicked, this, &CPageMake::OnAllLevels);
    connect(m_radioLimitedLevels, &QRadioButton::clicked, this, &CPageMake::OnLimitedLevels);
    connect(m_spinLevels, &QSpinBox::valueChanged, this, &CPageMake::OnLevelsStep);
    connect(m_checkUseDefault, &QCheckBox::clicked, this, &CPageMake::OnUseDefault);
    connect(m_btnEditRules, &QPushButton::clicked, this, [this] {
        if (onEditRules) onEditRules();
    });
    connect(m_comboRule, &QComboBox::currentIndexChanged, this, &CPageMake::OnSelChangeRule);
    connect(m_editFolder, &QLineEdit::textChanged, this, &CPageMake::OnChangeFolder);
    connect(m_editListPath, &QLineEdit::textChanged, this, &CPageMake::OnChangeListPath);
}

void CPageMake::SetDriveSource(std::shared_ptr<DriveSource> drives, PathRules rules) {
    m_pathChecker = CPathChecker(std::move(drives), rules);
}

void CPageMake::ShowMembers() {
    const QSignalBlocker blockFolder(m_editFolder);
    const QSignalBlocker blockListPath(m_editListPath);
    const QSignalBlocker blockLevels(m_spinLevels);
    const QSignalBlocker blockRule(m_comboRule);
    // An edit whose text stays the same keeps its caret and selection.
    const auto setText = [](QLineEdit* edit, const std::string& text) {
        const QString value = QString::fromStdString(text);
        if (edit->text() != value) edit->setText(value);
    };
    setText(m_editFolder, m_data.m_strFolder);
    setText(m_editListPath, m_data.m_strListPath);
    m_spinLevels->setValue(m_data.m_nLevels);
    // A mode of neither 0 nor 1 checks neither button.
    for (QRadioButton* radio : {m_radioAllLevels, m_radioLimitedLevels})
        radio->setAutoExclusive(false);
    m_radioAllLevels->setChecked(m_data.m_nLevelMode == 0);
    m_radioLimitedLevels->setChecked(m_data.m_nLevelMode == 1);
    for (QRadioButton* radio : {m_radioAllLevels, m_radioLimitedLevels})
        radio->setAutoExclusive(true);
    m_checkUseDefault->setChecked(m_data.m_bUseDefault);
    m_comboRule->setCurrentIndex(m_data.m_nRule < m_comboRule->count() ? m_data.m_nRule : -1);
    m_labelFolderError->setText(QString::fromStdString(m_strFolderError));
    m_labelPathError->setText(QString::fromStdString(m_strPathError));
    // In both directions: the sheet's current rule is the page's, so the
    // list job follows the rule box.
    m_sheetData.SetCurRule(m_data.m_nRule);
}

bool CPageMake::TakeControls() {
    m_data.m_strFolder = m_editFolder->text().toStdString();
    m_data.m_strListPath = m_editListPath->text().toStdString();
    m_data.m_nLevels = m_spinLevels->value();
    if (m_data.m_nLevels < kMinLevels || m_data.m_nLevels > kMaxLevels) {
        ShowMessage(this, LevelRangeMessage());
        m_spinLevels->setFocus();
        m_spinLevels->selectAll();
        return false;
    }
    m_data.m_nLevelMode =
        m_radioAllLevels->isChecked() ? 0 : (m_radioLimitedLevels->isChecked() ? 1 : -1);
    m_data.m_bUseDefault = m_checkUseDefault->isChecked();
    m_data.m_nRule = m_comboRule->currentIndex();
    m_sheetData.SetCurRule(m_data.m_nRule);
    return true;
}

void CPageMake::OnSetActive() {
    ShowMembers();
    m_editListPath->SetReadOnly(m_data.m_bUseDefault);
    m_btnBrowseList->setEnabled(!m_data.m_bUseDefault);
    EnableLevels(m_data.m_nLevelMode != 0);
    // Back from the Rules page: its rules, the labels and a derived path
    // are brought up to date.
    FillRuleCombo();
    OnChangeFolder();
    OnChangeListPath();
}

void CPageMake::FillRuleCombo() {
    {
        const QSignalBlocker block(m_comboRule);
        m_comboRule->clear();
        m_comboRule->addItem(QString::fromUtf8(kBuiltInRuleNames[0]));
        m_comboRule->addItem(QString::fromUtf8(kBuiltInRuleNames[1]));
        const CRuleList& rules = *m_sheetData.GetRuleList();
        for (int i = 0; i < rules.GetCount(); ++i)
            m_comboRule->addItem(QString::fromStdString(rules.GetAt(i)->GetName()));
    }
    ShowMembers();
}

void CPageMake::MakeDefaultListPath() {
    const std::optional<ListRule> rule = RuleFromIndex(*m_sheetData.GetRuleList(), m_data.m_nRule);
    const std::string ruleName = ListPathRuleName(rule ? &*rule : nullptr);
    if (!folvex::MakeDefaultListPath(m_pathChecker, m_data.m_strFolder, m_strDesktop, ruleName,
                                     m_data.m_strListPath))
        return;
    ShowMembers();
}

bool CPageMake::LoadDesktopFolder() { return folvex::LoadDesktopFolder(m_strDesktop); }

void CPageMake::StartAnimation() { m_animIcon.Start(window()); }

void CPageMake::StopAnimation() { m_animIcon.Stop(); }

void CPageMake::EnableLevels(bool bEnable) { m_spinLevels->setEnabled(bEnable); }

void CPageMake::OnChangeFolder() {
    TakeControls();
    if (m_pathChecker.IsValidPath(m_data.m_strFolder, false)) {
        m_strFolderError.clear();
        ShowMembers();
        if (m_data.m_bUseDefault) MakeDefaultListPath();
    } else {
        m_strFolderError = StringResource(IDS_ILLEGAL_PATH);
        ShowMembers();
    }
}

void CPageMake::OnChangeListPath() {
    TakeControls();
    if (m_data.m_strListPath.empty() || m_pathChecker.IsValidPath(m_data.m_strListPath, true)) {
        m_strPathError.clear();
    } else {
        // The drive exists but cannot be written, or the path is no path.
        m_strPathError =
            StringResource(m_pathChecker.m_bWritable ? IDS_ILLEGAL_PATH : IDS_UNWRITABLE_PATH);
    }
    ShowMembers();
}

void CPageMake::OnUseDefault() {
    TakeControls();
    m_editListPath->SetReadOnly(m_data.m_bUseDefault);
    m_btnBrowseList->setEnabled(!m_data.m_bUseDefault);
    OnChangeFolder();
    OnChangeListPath();
    if (m_data.m_bUseDefault) MakeDefaultListPath();
}

void CPageMake::OnAllLevels() {
    EnableLevels(false);
    TakeControls();
}

void CPageMake::OnLimitedLevels() {
    EnableLevels(true);
    TakeControls();
}

void CPageMake::OnLevelsStep() { TakeControls(); }

void CPageMake::OnSelChangeRule() {
    TakeControls();
    m_sheetData.PushCurRule(1);
    if (m_data.m_bUseDefault) MakeDefaultListPath();
}

void CPageMake::OnBrowseFolder() {
    TakeControls();
    CFolderBrowser browser(this, IDS_PROGRAM_NAME);
    browser.SetFlags(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
    browser.SetInitialFolder(m_data.m_strFolder);
    browser.SetTitle(std::string("Select the destination folder"));
    if (!browser.Browse()) return;
    m_data.m_strFolder = browser.GetPath();
    if (m_data.m_bUseDefault) MakeDefaultListPath();
    ShowMembers();
}

void CPageMake::OnBrowseListFile() {
    std::string proposed = m_data.m_strListPath;
    if (!proposed.ends_with(".txt")) proposed += ".txt";

    SaveAsRequest request;
    request.owner = window();
    request.title = "Chose the path and name that the list file should be saved.";
    request.fileName = proposed;
    request.defaultExt = "txt";
    request.filter = "Text Files (*.txt)";
    if (!Seam().SaveAs(request)) return;

    m_data.m_strListPath = request.fileName;
    if (ChosenFileExtension(m_data.m_strListPath) != "txt") m_data.m_strListPath += ".txt";
    ShowMembers();
}

void CPageMake::OnMakeList() {
    // Only a level outside 1 to 10 makes this fail; its message has put the
    // focus on the level field, and no list is made until it is put right.
    if (!TakeControls()) return;

    const MakeListVerdict verdict =
        CheckMakeList(m_pathChecker, m_data.m_strFolder, m_data.m_strListPath, m_data.m_nRule);
    if (!verdict) {
        ShowMessage(this, MakeListCheckMessage(verdict.check));
        FocusCheckedField(verdict);
        return;
    }
    if (PathExists(m_data.m_strListPath) &&
        ShowMessage(this, "The file " + m_data.m_strListPath + " already exists.\n\nOverwrite it?",
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }

    m_btnMakeList->setEnabled(false);
    if (onBusy) onBusy(true);
    StartAnimation();
    RunListJob();
    m_btnMakeList->setEnabled(true);
    if (onBusy) onBusy(false);
}

void CPageMake::RunListJob() {
    // The job works on copies taken now: while it runs, the window stays
    // usable, and what the user changes meanwhile applies to the next job.
    ListRequest request;
    std::optional<ListRule> rule =
        RuleFromIndex(*m_sheetData.GetRuleList(), m_sheetData.GetCurRuleIndex());
    if (!rule) {
        // The index points past the user rules.
        ShowMessage(this, "An error occurs, the operation failed.");
        StopAnimation();
        return;
    }
    request.rule = std::move(*rule);
    request.folders = {{m_data.m_strFolder, {}}};
    request.output = ListDestination::File(m_data.m_strListPath);
    SetLevelsFromMode(request, m_data.m_nLevelMode, m_data.m_nLevels);
    ListJobHooks hooks;
    // Called each time the walk enters a folder: the icon turns, the window
    // repaints and answers.
    hooks.pump = [](const WalkProgress&) { QCoreApplication::processEvents(); };
    hooks.stopRequested = stopRequested;
    // Desktops that show no window icons still show the pointer.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const ListJobResult result = WriteTreeList(request, hooks);
    QApplication::restoreOverrideCursor();
    StopAnimation();
    if (result.outcome == ListJobResult::openFailed) {
        ShowMessage(this, result.message);
        // The user corrects the path: the field is theirs again.
        m_btnBrowseList->setEnabled(true);
        m_editListPath->setEnabled(true);
        m_editListPath->SetReadOnly(false);
        m_data.m_bUseDefault = false;
        FocusWholeText(m_editListPath);
        ShowMembers();
    } else if (result.outcome == ListJobResult::failedAfterOpen) {
        ShowMessage(this, FileErrorText(result.cause, result.filePath), QMessageBox::Ok,
                    QMessageBox::Critical);
    }
    // A stopped job says nothing: the window stops it only to close.
}

void CPageMake::FocusCheckedField(const MakeListVerdict& verdict) {
    // An empty field is filled through its Browse button; a refused one is
    // corrected in place.
    switch (verdict.field) {
        case MakeListField::folder:
            if (verdict.check == MakeListCheck::noFolder) {
                m_btnBrowseFolder->setFocus();
            } else {
                FocusWholeText(m_editFolder);
            }
            break;
        case MakeListField::listPath:
            if (verdict.check == MakeListCheck::noListPath) {
                m_btnBrowseList->setFocus();
            } else {
                FocusWholeText(m_editListPath);
            }
            break;
        case MakeListField::rule:
            m_comboRule->setFocus();
            break;
        case MakeListField::none:
            break;
    }
}

void CPageMake::FocusWholeText(CFilterEdit* edit) {
    edit->setFocus();
    edit->selectAll();
}

}  // namespace folvex
