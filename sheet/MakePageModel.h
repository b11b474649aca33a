#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/PathCheck.h"
#include "listing/ListRequest.h"
#include "sheet/ListEncodingChoice.h"
#include "sheet/PageModel.h"

namespace folvex {

class CSheetData;
struct ListJobResult;

// The Make page without a toolkit: the folder, the list file and its
// derived path, the error labels, the levels, the rule, and the checks and
// outcomes of "Make list".
//
// For a view writer (Qt page, Win32 dialog procedure):
//  - Build the controls, then the model with the sheet data and a prompter
//    (the view's message boxes).
//  - Page shown: Enter(). Page left: Leave(); when its reply says !bGoOn
//    the page stays (a level outside 1 to 10), with the focus it names.
//  - Each notification calls one intent: typing in the folder edit
//    SetFolder(text), in the list-path edit SetListPath(text); the check
//    box SetUseDefault(on); the radio buttons SetLevelMode(0 or 1); an
//    arrow of the level field SetLevels(value); the rule box
//    ChooseRule(index). The folder's "Browse" opens the picker at
//    State().folder with kFolderPickerTitle and hands a chosen folder to
//    SetBrowsedFolder; the list file's "Browse" opens a Save As dialog
//    with ListFileProposal() and the kListFile* texts and hands a chosen
//    file to SetBrowsedListFile.
//  - "Make list": MakeList(); with bGoOn the view enters its busy state
//    (SetBusy(true), and the sheet's), runs the list job, and hands the
//    result to JobEnded().
//  - After every intent, show State() in one function: texts (set only
//    when they differ, so the caret stays), labels, the check box, the
//    radio buttons, the level, the rule box's entries and selection, and
//    the enabled / read-only flags. Then give the focus the reply names.
//  - Every text the user reads comes from the model, through the prompter.
//  - Typing filters: both path edits drop PathFieldForbiddenChars(); the
//    level field is read-only, its arrows step within kMinLevels to
//    kMaxLevels (rules/SheetData.h).

enum class MakeControl {
    none,
    folder,         // edit: the folder to be listed
    browseFolder,   // "Browse" (folder)
    listPath,       // edit: the list file
    browseList,     // "Browse" (list file)
    allLevels,      // radio "All levels"
    limitedLevels,  // radio "Limited levels"
    levels,         // the level field with its arrows
    makeList,       // "Make list"
    useDefault,     // check box "Use default "
    editRules,      // "Edit rules"
    ruleCombo,      // the rule box
};

using MakeReply = PageReply<MakeControl>;

// The texts of the two Browse dialogs.
inline constexpr char kFolderPickerTitle[] = "Select the destination folder";
inline constexpr char kListFileDialogTitle[] =
    "Chose the path and name that the list file should be saved.";
inline constexpr char kListFileDefaultExt[] = "txt";
inline constexpr char kListFileFilter[] = "Text Files (*.txt)";

// The characters the folder and list-path edits refuse as they are typed:
// those a file name may not hold, but the host's folder separator.
std::string PathFieldForbiddenChars();

struct MakePageState {
    std::string folder;
    std::string listPath;
    std::string folderError;  // label above the folder
    std::string pathError;    // label above the list path
    bool bUseDefault = true;
    int nLevelMode = 0;  // 0 all levels, 1 limited; any other checks neither
    int nLevels = 1;     // shown as it is, also outside 1 to 10
    // "All Dirs and Files", "Dirs Only", then the user rules in list order.
    std::vector<std::string> rules;
    int rule = -1;  // the selected entry; -1 none
    bool bListPathReadOnly = true;
    bool bBrowseListEnabled = false;
    bool bLevelsEnabled = false;
    bool bMakeListEnabled = true;
};

class MakePageModel {
  public:
    MakePageModel(CSheetData& sheet, PagePrompter& prompter);
    ~MakePageModel();

    MakePageState State() const;

    // The path checks ask this drive source from now on.
    void SetDriveSource(std::shared_ptr<DriveSource> drives, PathRules rules = kHostPathRules);
    CPathChecker& PathChecker() { return m_pathChecker; }

    // Fills the desktop folder the derived paths use; false when the
    // fallback was used. The constructor calls it.
    bool LoadDesktopFolder();
    const std::string& GetDesktop() const { return m_strDesktop; }

    MakeReply Enter();
    MakeReply Leave();

    MakeReply SetFolder(const std::string& text);
    MakeReply SetListPath(const std::string& text);
    MakeReply SetUseDefault(bool bOn);
    MakeReply SetLevelMode(int nMode);
    MakeReply SetLevels(int nLevels);
    MakeReply ChooseRule(int nRule);
    MakeReply SetBrowsedFolder(const std::string& path);
    // The name the list file's Save As dialog proposes.
    std::string ListFileProposal() const;
    MakeReply SetBrowsedListFile(const std::string& path);

    // The checks of "Make list", their messages, the overwrite question.
    MakeReply MakeList();
    // The job for the page's members and the sheet's current rule, copied
    // now: what the user changes while it runs applies to the next job.
    // Nothing, after "An error occurs, the operation failed.", when the
    // current rule index points past the user rules.
    std::optional<ListRequest> TakeJob();
    // The list file's encoding (kept apart from the page's settings); the
    // next job takes it.
    void SetListEncoding(ListEncodingChoice choice) { m_encoding = choice; }
    ListEncodingChoice GetListEncoding() const { return m_encoding; }
    // The busy state: "Make list" is disabled while a job runs.
    void SetBusy(bool bBusy) { m_bBusy = bBusy; }
    // Leaves the busy state and shows what a failed job needs shown; a
    // failed open hands the list path back to the user.
    MakeReply JobEnded(const ListJobResult& result);

    // With "Use default " on: derives the list path from the folder and
    // the rule; a folder the path check refuses changes nothing.
    void MakeDefaultListPath();

  private:
    bool LevelsInRange() const;
    // What every exchange of the window with the page's members did: the
    // level checked, and the page's rule made the current one.
    MakeReply Exchange();
    // The error labels; a folder accepted derives the list path.
    void CheckFolder();
    void CheckListPath();

    CSheetData& m_sheet;
    PagePrompter& m_prompter;
    CPathChecker m_pathChecker;
    std::string m_strFolderError;
    std::string m_strPathError;
    std::string m_strDesktop;
    bool m_bLevelsEnabled = false;
    bool m_bBusy = false;
    ListEncodingChoice m_encoding = ListEncodingChoice::gb18030Crlf;
};

}  // namespace folvex
