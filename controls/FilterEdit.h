#pragma once

#include <string>

#include "platform/gui/Controls.h"

class QString;

namespace folvex {

// An edit that drops typed characters of a set its owner gives it. It is a
// typing filter, not a validator: pasted text and text the program sets go
// in unchanged.
class CFilterEdit : public CEdit {
  public:
    // Replaces the set; the new one applies from the next typed character.
    void SetForbiddenChars(const std::string& forbidden);
    const std::string& GetForbiddenChars() const { return m_strForbidden; }

    // A typed character: true when it is in the set, so that the edit never
    // sees it.
    bool OnChar(const QString& typed) const;

  protected:
    bool PreTranslate(QEvent* event) override;

  private:
    std::string m_strForbidden;  // one character each, in no particular order
};

}  // namespace folvex
