#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "sheet/StatusLineModel.h"

class QLabel;
class QPushButton;

namespace folvex {

// The sheet's line under the pages: what StatusLineModel says, "Stop"
// during a list job, and after a written list the buttons that open it in
// the user's text viewer and show it in the file manager (through the
// dialog seam).
class CStatusLine : public QWidget {
  public:
    explicit CStatusLine(QWidget* parent = nullptr);

    void Show(const StatusLineState& state);
    // The whole text shown, before any cut.
    const QString& Text() const { return m_text; }

    // "Stop" pressed.
    std::function<void()> onStop;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Each line of the text, cut in its middle where it is wider than the
    // label; the whole text is the tool tip.
    void ShowText();
    void OnOpenList();
    void OnShowList();

    QString m_text;
    std::string m_strListPath;
    QLabel* m_labelText = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnOpenList = nullptr;
    QPushButton* m_btnShowList = nullptr;
};

}  // namespace folvex
