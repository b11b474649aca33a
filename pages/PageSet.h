#pragma once

#include <QWidget>
#include <array>
#include <optional>
#include <string>

#include "sheet/RulesPageModel.h"

class QGroupBox;
class QListWidget;
class QPushButton;

namespace folvex {

class CFilterEdit;
class CSetPageData;
class CSheetData;

// The Rules page (page 1 of the main sheet), a view of RulesPageModel: it
// shows the model's state in ShowState and forwards each click and each
// typed text to the model as an intent. The model creates, clones and
// deletes user rules in the sheet's rule list and edits their extension
// lists; this class only builds the controls, shows, and asks the user
// what the model asks.
//
// m_nRuleSel and m_nState (the sheet's CSetPageData) are the page's
// settings-file fields 7 and 8.
class CPageSet : public QWidget, private RulesPageModel::Prompter {
  public:
    explicit CPageSet(CSheetData& sheetData, QWidget* parent = nullptr);
    ~CPageSet() override;

    CSetPageData& Data() const { return m_data; }
    RulesPageModel& Model() { return m_model; }

    // The sheet shows the page: the rule list and the selection, which the
    // Make page may have pushed meanwhile, are brought up to date.
    void OnSetActive();
    // The sheet leaves the page: an edit in progress is kept.
    bool OnKillActive();

  private:
    void BuildControls();
    void ConnectControls();

    // The model's state into the controls, their notifications held back.
    void ShowState();
    // Shows the state, then gives the focus the reply names.
    void Apply(const RulesReply& reply);
    QWidget* ControlWidget(RulesControl control) const;

    // RulesPageModel::Prompter
    bool Show(const PageMessage& message) override;
    bool AskCloneName(std::string& name) override;

    CSetPageData& m_data;
    RulesPageModel m_model;
    // The enabled flags ShowState set last; none before the first show.
    std::optional<std::array<bool, kRulesControlCount>> m_shownEnabled;

    QGroupBox* m_groupPreset = nullptr;
    CFilterEdit* m_editRuleName = nullptr;
    QPushButton* m_btnAddRule = nullptr;
    QPushButton* m_btnDeleteRule = nullptr;
    QListWidget* m_listRules = nullptr;
    QGroupBox* m_groupProperties = nullptr;
    CFilterEdit* m_editExt = nullptr;
    QPushButton* m_btnAddExt = nullptr;
    QPushButton* m_btnDeleteExt = nullptr;
    QListWidget* m_listExt = nullptr;
    QPushButton* m_btnEditRule = nullptr;
    QPushButton* m_btnCloneRule = nullptr;
    QPushButton* m_btnSaveEdit = nullptr;
    QPushButton* m_btnCancelEdit = nullptr;
};

}  // namespace folvex
