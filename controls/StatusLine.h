#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "sheet/StatusLineModel.h"

class QLabel;
class QPushButton;

namespace folvex {

// The sheet's line under the pages: what StatusLineModel says, fitted to
// the label's width with its font (FitStatusLine), "Stop" during a list
// job, and after a written list the buttons that open it in the user's text
// viewer and show it in the file manager (the sheet session asks the
// desktop).
class CStatusLine : public QWidget {
  public:
    explicit CStatusLine(QWidget* parent = nullptr);

    void Show(const StatusLineState& state);
    // The whole text shown, before any cut.
    const QString& Text() const { return m_text; }

    // "Stop", "Open list" and "Show in folder" pressed.
    std::function<void()> onStop;
    std::function<void()> onOpenList;
    std::function<void()> onShowList;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The text as it fits the label's two lines; the whole text is the
    // tool tip.
    void ShowText();

    QString m_text;
    std::string m_strListPath;
    QLabel* m_labelText = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnOpenList = nullptr;
    QPushButton* m_btnShowList = nullptr;
};

}  // namespace folvex
