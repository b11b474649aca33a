#pragma once

#include <QDialog>
#include <string>

namespace folvex {

class CFilterEdit;

// "Clone a rule": asks for the name of a copy of a rule. The caller proposes
// a name (in the constructor or in m_strNewName before exec) and reads the
// accepted one in m_strNewName afterwards. The dialog refuses nothing: an empty name is accepted
// too, and the caller judges the name.
class CCloneDlg : public QDialog {
  public:
    explicit CCloneDlg(QWidget* parent = nullptr);
    // Proposes `name`.
    CCloneDlg(const std::string& name, QWidget* parent);

    std::string m_strNewName;

    // Shows the proposal with the focus on "OK", so Enter at once accepts it.
    int exec() override;
    void accept() override;

  private:
    CFilterEdit* m_editNewName = nullptr;
};

}  // namespace folvex
