#pragma once

#include <QCursor>
#include <QLabel>
#include <optional>
#include <string>

namespace folvex {

// A text that acts as a hyperlink: drawn in the palette's link colour on the
// face of its page, with a cursor of its own over it, and opening its target
// through the shell when the mouse button goes down on it.
class CLinkLabel : public QLabel {
  public:
    explicit CLinkLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // bIsLink false makes the label inert: clicks and the cursor are those
    // of the page behind it. An empty target opens the label's own text.
    CLinkLabel& SetLink(bool bIsLink, const std::string& target);
    CLinkLabel& SetUnderline(bool bUnderline);
    // Nothing: the default cursor.
    CLinkLabel& SetLinkCursor(const std::optional<QCursor>& cursor);

    const std::string& GetLink() const { return m_strLink; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    std::string m_strLink;
    bool m_bNotify = false;  // answers the mouse
};

}  // namespace folvex
