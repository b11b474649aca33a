#include "pages/PageMake.h"

#include <QCoreApplication>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/MyPropertySheet.h"
#include "listing/DefaultListPath.h"
#include "listing/ListJob.h"
#include "pages/FolderBrowser.h"
#include "platform/DesktopFolder.h"
#include "platform/FileFind.h"
#include "platform/HostPath.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/DialogSeam.h"
#include "platform/gui/WinApp.h"
#include "res/Resource.h"
#include "res/StringTable.h"
#include "rules/Rule.h"

namespace folvex {

namespace {

// Flags of the Save As dialog: no read-only box, sharing violations left to
// the program, no network button.
constexpr unsigned kSaveAsFlags = 0x00000004 | 0x00004000 | 0x00020000;

constexpr COLORREF kFrameMask = RGB(0, 0, 255);
constexpr int kFrameCount = 6;

std::string StringResource(int id) {
    std::string text;
    LoadString(id, text);
    return text;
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

}  // namespace

CPageMake::CPageMake() : CPropertyPage(IDD_PAGE_MAKE) {}

CPageMake::~CPageMake() = default;

void CPageMake::SetDriveSource(std::shared_ptr<DriveSource> drives, PathRules rules) {
    static_cast<CPathChecker&>(*this) = CPathChecker(std::move(drives), rules);
}

void CPageMake::MessageMap() {
    MapClicked(IDC_BROWSE_FOLDER, &CPageMake::OnBrowseFolder);
    MapClicked(IDC_MAKE_LIST, &CPageMake::OnMakeList);
    MapClicked(IDC_BROWSE_LIST, &CPageMake::OnBrowseListFile);
    MapClicked(IDC_ALL_LEVELS, &CPageMake::OnAllLevels);
    MapClicked(IDC_LIMITED_LEVELS, &CPageMake::OnLimitedLevels);
    MapClicked(IDC_USE_DEFAULT, &CPageMake::OnUseDefault);
    MapClicked(IDC_EDIT_RULES, &CPageMake::OnEditRules);
    MapSelChange(IDC_RULE_COMBO, &CPageMake::OnSelChangeRule);
    MapChange(IDC_FOLDER, &CPageMake::OnChangeFolder);
    MapChange(IDC_LIST_PATH, &CPageMake::OnChangeListPath);
    // WM_VSCROLL, WM_SHOWWINDOW, WM_TIMER and WM_DESTROY reach OnVScroll,
    // OnShowWindow, OnTimer and OnDestroy.
}

void CPageMake::DoDataExchange(CDataExchange* pDX) {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RULE_COMBO, m_comboRule);
    DDX_Control(pDX, IDC_BROWSE_LIST, m_btnBrowseList);
    DDX_Control(pDX, IDC_LIST_PATH, m_editListPath);
    DDX_Control(pDX, IDC_FOLDER, m_editFolder);
    DDX_Control(pDX, IDC_LEVELS, m_editLevels);
    DDX_Control(pDX, IDC_LEVELS_SPIN, m_spinLevels);
    DDX_Text(pDX, IDC_FOLDER, m_strFolder);
    DDX_Text(pDX, IDC_LIST_PATH, m_strListPath);
    DDX_Text(pDX, IDC_LEVELS, m_nLevels);
    DDV_MinMaxInt(pDX, m_nLevels, kMinLevels, kMaxLevels);
    DDX_Radio(pDX, IDC_ALL_LEVELS, m_nLevelMode);
    DDX_Check(pDX, IDC_USE_DEFAULT, m_bUseDefault);
    DDX_CBIndex(pDX, IDC_RULE_COMBO, m_nRule);
    DDX_Text(pDX, IDC_FOLDER_ERROR, m_strFolderError);
    DDX_Text(pDX, IDC_PATH_ERROR, m_strPathError);
    // In both directions: the sheet's current rule is the page's after any
    // exchange, so the list job follows the rule box.
    if (CMyPropertySheet* sheet = GetMySheet()) sheet->SetCurRule(m_nRule);
}

bool CPageMake::OnInitDialog() {
    CPropertyPage::OnInitDialog();

    m_animIcon.LoadFrames(IDB_ANIMATION, kFrameCount, kFrameMask);

    m_spinLevels.SetRange(kMinLevels, kMaxLevels);
    m_spinLevels.SetPos(m_nLevels);

    m_editLevels.EnableWindow(m_nLevelMode != 0);
    m_spinLevels.EnableWindow(m_nLevelMode != 0);

    m_editListPath.SetReadOnly(m_bUseDefault);
    m_btnBrowseList.EnableWindow(!m_bUseDefault);

    FillRuleCombo();

    const std::string forbidden = ForbiddenPathChars();
    m_editFolder.SetForbiddenChars(forbidden);
    m_editListPath.SetForbiddenChars(forbidden);

    LoadDesktopFolder();

    UpdateData(false);
    return true;
}

void CPageMake::FillRuleCombo() {
    m_comboRule.ResetContent();
    m_comboRule.AddString(kBuiltInRuleNames[0]);
    m_comboRule.AddString(kBuiltInRuleNames[1]);
    CMyPropertySheet* sheet = GetMySheet();
    m_pRuleList = sheet != nullptr ? sheet->GetRuleList() : nullptr;
    if (m_pRuleList != nullptr) {
        for (int i = 0; i < m_pRuleList->GetCount(); ++i)
            m_comboRule.AddString(m_pRuleList->GetAt(i)->GetName());
    }
    UpdateData(false);
}

void CPageMake::MakeDefaultListPath() {
    const CMyPropertySheet* sheet = GetMySheet();
    const CRule* rule = sheet != nullptr ? sheet->GetCurRule() : nullptr;
    const std::string userRuleName = rule != nullptr ? rule->GetName() : std::string();
    const std::string ruleName =
        ListPathRuleName(rule != nullptr ? &userRuleName : nullptr, m_nRule);
    if (!folvex::MakeDefaultListPath(*this, m_strFolder, m_strDesktop, ruleName, m_strListPath))
        return;
    UpdateData(false);
}

bool CPageMake::LoadDesktopFolder() { return folvex::LoadDesktopFolder(m_strDesktop); }

void CPageMake::StartAnimation() { m_nTimer = StartIconAnimation(*this); }

void CPageMake::StopAnimation() { StopIconAnimation(*this, m_nTimer); }

void CPageMake::OnTimer(UINT_PTR nIDEvent) {
    m_animIcon.ShowNextFrame();
    CPropertyPage::OnTimer(nIDEvent);
}

void CPageMake::OnDestroy() {
    CPropertyPage::OnDestroy();
    KillIconAnimation(*this, m_nTimer);
}

void CPageMake::OnShowWindow(bool bShow, unsigned nStatus) {
    CPropertyPage::OnShowWindow(bShow, nStatus);
    if (!bShow) return;
    // Back from the Rules page: its rules, the labels and a derived path
    // are brought up to date.
    FillRuleCombo();
    OnChangeFolder();
    OnChangeListPath();
}

void CPageMake::OnChangeFolder() {
    UpdateData(true);
    if (IsValidPath(m_strFolder, false)) {
        m_strFolderError.clear();
        UpdateData(false);
        if (m_bUseDefault) MakeDefaultListPath();
    } else {
        m_strFolderError = StringResource(IDS_ILLEGAL_PATH);
        UpdateData(false);
    }
}

void CPageMake::OnChangeListPath() {
    UpdateData(true);
    if (m_strListPath.empty() || IsValidPath(m_strListPath, true)) {
        m_strPathError.clear();
    } else {
        // The drive exists but cannot be written, or the path is no path.
        m_strPathError = StringResource(m_bWritable ? IDS_ILLEGAL_PATH : IDS_UNWRITABLE_PATH);
    }
    UpdateData(false);
}

void CPageMake::OnUseDefault() {
    UpdateData(true);
    m_editListPath.SetReadOnly(m_bUseDefault);
    m_btnBrowseList.EnableWindow(!m_bUseDefault);
    OnChangeFolder();
    OnChangeListPath();
    if (m_bUseDefault) MakeDefaultListPath();
}

void CPageMake::OnAllLevels() {
    m_editLevels.EnableWindow(false);
    m_spinLevels.EnableWindow(false);
    UpdateData(true);
}

void CPageMake::OnLimitedLevels() {
    m_editLevels.EnableWindow(true);
    m_spinLevels.EnableWindow(true);
    UpdateData(true);
}

void CPageMake::OnVScroll(unsigned nSBCode, unsigned nPos, CWnd* pScrollBar) {
    // The up-down control leaves its buddy's text to the page.
    if (pScrollBar == &m_spinLevels)
        m_editLevels.SetWindowText(std::to_string(static_cast<int>(nPos)));
    UpdateData(true);
    CPropertyPage::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CPageMake::OnSelChangeRule() {
    UpdateData(true);
    if (CMyPropertySheet* sheet = GetMySheet()) sheet->PushCurRule(1);
    if (m_bUseDefault) MakeDefaultListPath();
}

void CPageMake::OnEditRules() {
    if (CMyPropertySheet* sheet = GetMySheet()) sheet->SetActivePage(1);
}

void CPageMake::OnBrowseFolder() {
    UpdateData(true);
    CFolderBrowser browser(this, IDS_PROGRAM_NAME);
    browser.SetFlags(BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT);
    browser.SetInitialFolder(m_strFolder);
    browser.SetTitle(std::string("Select the destination folder"));
    if (!browser.Browse()) return;
    m_strFolder = browser.GetPath();
    if (m_bUseDefault) MakeDefaultListPath();
    UpdateData(false);
}

void CPageMake::OnBrowseListFile() {
    std::string proposed = m_strListPath;
    if (!proposed.ends_with(".txt")) proposed += ".txt";

    SaveAsRequest request;
    request.owner = GetSafeHwnd();
    request.title = "Chose the path and name that the list file should be saved.";
    request.fileName = proposed;
    request.defaultExt = "txt";
    request.filter = "Text Files (*.txt)|*.txt||";
    request.flags = kSaveAsFlags;
    if (!Seam().SaveAs(request)) return;

    m_strListPath = request.fileName;
    if (ChosenFileExtension(m_strListPath) != "txt") m_strListPath += ".txt";
    UpdateData(false);
}

void CPageMake::OnMakeList() {
    CMyPropertySheet* sheet = GetMySheet();
    if (sheet == nullptr) return;
    // Only a level outside 1 to 10 from a damaged settings file makes this
    // exchange fail; its message has put the focus on the level field, and
    // no list is made until the field is put right.
    if (!UpdateData(true)) return;

    if (m_strFolder.empty()) {
        AfxMessageBox("Please select a folder first.");
        if (CWnd* browse = GetDlgItem(IDC_BROWSE_FOLDER)) browse->SetFocus();
        return;
    }
    if (m_strListPath.empty()) {
        AfxMessageBox("Please specify the list file path and name.");
        m_btnBrowseList.SetFocus();
        return;
    }
    if (!IsValidPath(m_strFolder, false)) {
        AfxMessageBox("Invalid path!");
        FocusWholeText(m_editFolder);
        return;
    }
    if (!IsValidPath(m_strListPath, true)) {
        AfxMessageBox("Invalid file path!");
        FocusWholeText(m_editListPath);
        return;
    }
    if (m_nRule < 0) {
        AfxMessageBox("Please select a rule first.");
        m_comboRule.SetFocus();
        return;
    }
    if (!CanListFolder(m_strFolder)) {
        AfxMessageBox("The folder does not exists.");
        FocusWholeText(m_editFolder);
        return;
    }
    if (PathExists(m_strListPath) &&
        AfxMessageBox("The file " + m_strListPath + " already exists.\n\nOverwrite it?",
                      MB_YESNO) != IDYES) {
        return;
    }

    CWnd* makeList = GetDlgItem(IDC_MAKE_LIST);
    makeList->EnableWindow(false);
    sheet->EnableExit(false);
    StartAnimation();

    const int mode = sheet->GetListMode();
    const CRule* rule = sheet->GetCurRule();
    if (rule == nullptr && mode != 0 && mode != 1) {
        // The index points past the user rules.
        AfxMessageBox("An error occurs, the operation failed.");
        StopAnimation();
    } else {
        // The job works on copies taken now: while it runs, the window stays
        // usable, and what the user changes meanwhile applies to the next job.
        const std::string folder = m_strFolder;
        const std::string listPath = m_strListPath;
        std::string ruleName;
        std::vector<std::string> extensions;
        if (mode == 2) {
            ruleName = rule->GetName();
            for (int i = 0; i < rule->GetCount(); ++i) extensions.push_back(rule->GetExtension(i));
        }
        ListJobEnvironment environment;
        // Called each time the walk enters a folder: the icon turns, the
        // window repaints and answers.
        environment.pump = [](const WalkProgress&) { QCoreApplication::processEvents(); };
        const ListJobResult result = WriteTreeList(folder, listPath, mode, ruleName, extensions,
                                                   m_nLevelMode, m_nLevels, environment);
        StopAnimation();
        if (result.outcome == ListJobResult::openFailed) {
            AfxMessageBox(result.message);
            // The user corrects the path: the field is theirs again.
            m_btnBrowseList.EnableWindow(true);
            m_editListPath.EnableWindow(true);
            m_editListPath.SetReadOnly(false);
            m_bUseDefault = false;
            FocusWholeText(m_editListPath);
            UpdateData(false);
        } else if (result.outcome == ListJobResult::failedAfterOpen) {
            AfxMessageBox(FileErrorText(result.cause, result.filePath), MB_ICONSTOP);
        }
    }

    makeList->EnableWindow(true);
    sheet->EnableExit(true);
}

CMyPropertySheet* CPageMake::GetMySheet() const {
    return dynamic_cast<CMyPropertySheet*>(GetSheet());
}

void CPageMake::FocusWholeText(CEdit& edit) {
    edit.SetFocus();
    edit.SetSel(0, -1);
}

}  // namespace folvex
