#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "controls/AnimatedIcon.h"
#include "listing/MakeListCheck.h"
#include "listing/PathCheck.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace folvex {

class CFilterEdit;
class CMakePageData;
class CSheetData;

// The Make page: the folder to be listed and the list file, with an error
// label over each field that follows the typing; "Use default " derives the
// list file's path from the folder and the rule; all levels or a limit of 1
// to 10; the rule; and "Make list", which checks everything again, asks
// before a file is overwritten and runs the list job while the main
// window's icon turns and the sheet refuses to end.
//
// The persisted members (folder, list path, levels, level mode, "Use
// default ", rule) are the sheet's CMakePageData; the current rule and the
// rule list come with the sheet's data too.
class CPageMake : public QWidget {
  public:
    explicit CPageMake(CSheetData& sheetData, QWidget* parent = nullptr);
    ~CPageMake() override;

    // The path checks ask this drive source from now on (tests give one of
    // their own).
    void SetDriveSource(std::shared_ptr<DriveSource> drives, PathRules rules = kHostPathRules);

    CMakePageData& Data() const { return m_data; }
    CPathChecker& PathChecker() { return m_pathChecker; }

    // Members to controls, the controls' own notifications held back.
    void ShowMembers();
    // Controls to members. False, after the message and with the focus on
    // the level field, when the level is outside 1 to 10; the members after
    // it keep their values.
    bool TakeControls();

    // The sheet shows the page: the members, the rules, the labels and a
    // derived path are brought up to date.
    void OnSetActive();
    // The sheet leaves the page; false keeps it.
    bool OnKillActive() { return TakeControls(); }

    // Refills the rule box: the two built-in rules, then the sheet's user
    // rules in list order, so that an entry's position is its rule index.
    void FillRuleCombo();
    // With "Use default " on: derives m_strListPath from the folder and the
    // rule and shows the members. A folder the path check refuses changes
    // nothing.
    void MakeDefaultListPath();
    // Fills m_strDesktop; false when the fallback was used.
    bool LoadDesktopFolder();
    void StartAnimation();
    void StopAnimation();

    const CAnimatedIcon& GetAnimIcon() const { return m_animIcon; }
    const std::string& GetDesktop() const { return m_strDesktop; }

    // Set by the sheet: "Edit rules" shows the Rules page; the busy state
    // holds Exit and Close while a list is being made.
    std::function<void()> onEditRules;
    std::function<void(bool bBusy)> onBusy;

  private:
    void BuildControls();
    void ConnectControls();

    void OnBrowseFolder();
    void OnMakeList();
    void OnBrowseListFile();
    void OnAllLevels();
    void OnLimitedLevels();
    void OnLevelsStep();
    void OnUseDefault();
    void OnSelChangeRule();
    void OnChangeFolder();
    void OnChangeListPath();

    void RunListJob();
    void FocusCheckedField(const MakeListVerdict& verdict);
    // The focus on an edit, all its text selected.
    static void FocusWholeText(CFilterEdit* edit);
    void EnableLevels(bool bEnable);

    CSheetData& m_sheetData;
    CMakePageData& m_data;
    CPathChecker m_pathChecker;
    std::string m_strFolderError;
    std::string m_strPathError;
    std::string m_strDesktop;
    CAnimatedIcon m_animIcon;

    QLabel* m_labelFolderError = nullptr;
    CFilterEdit* m_editFolder = nullptr;
    QPushButton* m_btnBrowseFolder = nullptr;
    QCheckBox* m_checkUseDefault = nullptr;
    QLabel* m_labelPathError = nullptr;
    CFilterEdit* m_editListPath = nullptr;
    QPushButton* m_btnBrowseList = nullptr;
    QComboBox* m_comboRule = nullptr;
    QPushButton* m_btnEditRules = nullptr;
    QRadioButton* m_radioAllLevels = nullptr;
    QRadioButton* m_radioLimitedLevels = nullptr;
    QSpinBox* m_spinLevels = nullptr;
    QPushButton* m_btnMakeList = nullptr;
};

}  // namespace folvex
