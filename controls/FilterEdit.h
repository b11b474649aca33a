#pragma once

#include <QLineEdit>
#include <string>

namespace folvex {

// An edit that drops typed characters of a set its owner gives it. It is a
// typing filter, not a validator: pasted text and text the program sets go
// in unchanged, apart from the small letters SetLowerCase asks for.
class CFilterEdit : public QLineEdit {
  public:
    explicit CFilterEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    // Replaces the set; the new one applies from the next typed character.
    void SetForbiddenChars(const std::string& forbidden) { m_strForbidden = forbidden; }
    const std::string& GetForbiddenChars() const { return m_strForbidden; }
    // Letters that reach the text from the user, typed, pasted or dropped,
    // become small ones.
    void SetLowerCase(bool bLowerCase);
    // Enter inserts a line break into the text instead of reaching the
    // dialog; the owner acts on it when the text changes.
    void SetEnterInsertsLineBreak(bool bInsert) { m_bEnterInserts = bInsert; }
    // A read-only edit shows the dialog's face, so it reads as not editable.
    void SetReadOnly(bool bReadOnly);

    // A typed character: true when it is in the set, so that the edit never
    // sees it.
    bool OnChar(const QString& typed) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    std::string m_strForbidden;  // one character each, in no particular order
    bool m_bLowerCase = false;
    bool m_bEnterInserts = false;
};

}  // namespace folvex
