#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/AnimatedIcon.h"
#include "sheet/MakePageModel.h"
#include "sheet/SheetSession.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace folvex {

class CFilterEdit;
class CMakePageData;

// The Make page, a view of MakePageModel: it shows the model's state in
// ShowMembers and forwards each typed text, click and choice to the model
// as an intent. The model keeps the folder, the list file (derived with
// "Use default "), the error labels, the levels and the rule, and runs the
// checks of "Make list"; this class builds the controls, opens the Browse
// dialogs, hands "Make list" to the sheet session, turns the main window's
// icon while the session's job runs, and shows what the model asks.
//
// The persisted members (folder, list path, levels, level mode, "Use
// default ", rule) are the sheet's CMakePageData; the current rule and the
// rule list come with the sheet's data too.
class CPageMake : public QWidget, private PagePrompter {
  public:
    explicit CPageMake(SheetSession& session, QWidget* parent = nullptr);
    ~CPageMake() override;

    // The path checks ask this drive source from now on (tests give one of
    // their own).
    void SetDriveSource(std::shared_ptr<DriveSource> drives, PathRules rules = kHostPathRules);

    CMakePageData& Data() const { return m_data; }
    MakePageModel& Model() { return m_model; }
    CPathChecker& PathChecker() { return m_model.PathChecker(); }

    // The model's state into the controls, their notifications held back.
    void ShowMembers();
    // Shows the state, then gives the focus the reply names.
    void ShowReply(const MakeReply& reply) { Apply(reply); }

    // The sheet shows the page: the members, the rules, the labels and a
    // derived path are brought up to date.
    void OnSetActive();
    // The sheet leaves the page; false keeps it (a level outside 1 to 10,
    // after the message, with the focus on the level field).
    bool OnKillActive();

    // Fills the desktop folder; false when the fallback was used.
    bool LoadDesktopFolder() { return m_model.LoadDesktopFolder(); }
    void StartAnimation();
    void StopAnimation();

    const CAnimatedIcon& GetAnimIcon() const { return m_animIcon; }
    const std::string& GetDesktop() const { return m_model.GetDesktop(); }

    // Set by the sheet: "Edit rules" shows the Rules page.
    std::function<void()> onEditRules;

    // The walk stops at the next folder it enters; the list file keeps what
    // was written. Nothing happens when no job runs.
    void StopJob() { m_session.Stop(); }
    bool IsJobRunning() const { return m_session.IsBusy(); }
    // Where the next jobs read folders from (tests slow the walk down with
    // one of their own); null: the disk.
    void SetFolderSource(FolderSource* source) { m_session.SetFolderSource(source); }

  private:
    void BuildControls();
    void ConnectControls();

    void OnBrowseFolder();
    void OnMakeList();
    void OnBrowseListFile();

    // Shows the state, then gives the focus the reply names.
    void Apply(const MakeReply& reply);
    QWidget* ControlWidget(MakeControl control) const;
    // The focus on an edit, all its text selected.
    static void FocusWholeText(CFilterEdit* edit);

    // PagePrompter
    bool Show(const PageMessage& message) override;

    SheetSession& m_session;
    CMakePageData& m_data;
    MakePageModel m_model;
    // The flags ShowMembers set last; none before the first show.
    struct ControlFlags {
        bool bListPathReadOnly, bBrowseListEnabled, bLevelsEnabled, bMakeListEnabled;
    };
    std::optional<ControlFlags> m_shownFlags;
    CAnimatedIcon m_animIcon;

    QLabel* m_labelFolderError = nullptr;
    CFilterEdit* m_editFolder = nullptr;
    QPushButton* m_btnBrowseFolder = nullptr;
    QCheckBox* m_checkUseDefault = nullptr;
    QLabel* m_labelPathError = nullptr;
    CFilterEdit* m_editListPath = nullptr;
    QPushButton* m_btnBrowseList = nullptr;
    QComboBox* m_comboRule = nullptr;
    QComboBox* m_comboEncoding = nullptr;
    QPushButton* m_btnEditRules = nullptr;
    QRadioButton* m_radioAllLevels = nullptr;
    QRadioButton* m_radioLimitedLevels = nullptr;
    QSpinBox* m_spinLevels = nullptr;
    QPushButton* m_btnMakeList = nullptr;
};

}  // namespace folvex
