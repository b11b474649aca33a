#pragma once

#include <memory>
#include <string>

#include "controls/AnimatedIcon.h"
#include "controls/FilterEdit.h"
#include "listing/PathCheck.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PropertyPage.h"
#include "rules/SheetData.h"

namespace folvex {

class CMyPropertySheet;

// The Make page (template 102): the folder to be listed and the list file,
// with an error label over each field that follows the typing; "Use default "
// derives the list file's path from the folder and the rule; all levels or a
// limit of 1 to 10; the rule; and "Make list", which checks everything again,
// asks before a file is overwritten and runs the list job while the main
// window's icon turns and the sheet refuses to end.
//
// The persisted members (folder, list path, levels, level mode, "Use
// default ", rule) and their Serialize come with CMakePageData; the path
// check with m_drives and m_bWritable with CPathChecker.
class CPageMake : public CPropertyPage, public CMakePageData, public CPathChecker {
  public:
    CPageMake();
    ~CPageMake() override;

    // The path checks ask this drive source from now on (tests give one of
    // their own).
    void SetDriveSource(std::shared_ptr<DriveSource> drives, PathRules rules = kHostPathRules);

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

    // The id of the animation timer last started; 0 while none was.
    UINT_PTR GetAnimationTimer() const { return m_nTimer; }
    const CAnimatedIcon& GetAnimIcon() const { return m_animIcon; }
    const std::string& GetDesktop() const { return m_strDesktop; }

  protected:
    void MessageMap() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnShowWindow(bool bShow, unsigned nStatus) override;
    void OnVScroll(unsigned nSBCode, unsigned nPos, CWnd* pScrollBar) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

  private:
    void OnBrowseFolder();
    void OnMakeList();
    void OnBrowseListFile();
    void OnAllLevels();
    void OnLimitedLevels();
    void OnUseDefault();
    void OnEditRules();
    void OnSelChangeRule();
    void OnChangeFolder();
    void OnChangeListPath();

    CMyPropertySheet* GetMySheet() const;
    // The focus on an edit, all its text selected.
    void FocusWholeText(CEdit& edit);

    CRuleList* m_pRuleList = nullptr;  // the sheet's, not owned
    CComboBox m_comboRule;
    CButton m_btnBrowseList;
    CFilterEdit m_editListPath;
    CFilterEdit m_editFolder;
    CEdit m_editLevels;
    CSpinButtonCtrl m_spinLevels;
    std::string m_strFolderError;
    std::string m_strPathError;
    std::string m_strDesktop;
    CAnimatedIcon m_animIcon;
    UINT_PTR m_nTimer = 0;
};

}  // namespace folvex
