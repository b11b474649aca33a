#include "controls/StatusLine.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "platform/gui/DialogSeam.h"

namespace folvex {

CStatusLine::CStatusLine(QWidget* parent) : QWidget(parent) {
    m_labelText = new QLabel(this);
    m_btnStop = new QPushButton(QStringLiteral("Stop"), this);
    m_btnOpenList = new QPushButton(QStringLiteral("Open list"), this);
    m_btnShowList = new QPushButton(QStringLiteral("Show in folder"), this);
    m_labelText->setObjectName("statusText");
    m_btnStop->setObjectName("stop");
    m_btnOpenList->setObjectName("openList");
    m_btnShowList->setObjectName("showList");

    // Two lines (the outcome and the folders that could not be read), cut
    // rather than widening the window; the whole text is the tool tip.
    m_labelText->setTextFormat(Qt::PlainText);
    m_labelText->setMinimumWidth(1);
    m_labelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_labelText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QPushButton* button : {m_btnStop, m_btnOpenList, m_btnShowList}) {
        button->setAutoDefault(false);
        button->hide();
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_labelText, 1);
    row->addWidget(m_btnStop);
    row->addWidget(m_btnOpenList);
    row->addWidget(m_btnShowList);
    // The line keeps its height whatever it shows, so the window does not
    // change size when a job starts or ends.
    setMinimumHeight(std::max(2 * fontMetrics().height() + 4, m_btnStop->sizeHint().height()));

    connect(m_btnStop, &QPushButton::clicked, this, [this] {
        if (onStop) onStop();
    });
    connect(m_btnOpenList, &QPushButton::clicked, this, &CStatusLine::OnOpenList);
    connect(m_btnShowList, &QPushButton::clicked, this, &CStatusLine::OnShowList);
}

void CStatusLine::Show(const StatusLineState& state) {
    const QString text = QString::fromStdString(state.text);
    m_labelText->setText(text);
    m_labelText->setToolTip(text);
    m_strListPath = state.listPath;
    m_btnStop->setVisible(state.bStopShown);
    m_btnStop->setEnabled(state.bStopEnabled);
    m_btnOpenList->setVisible(state.bListButtonsShown);
    m_btnShowList->setVisible(state.bListButtonsShown);
}

void CStatusLine::OnOpenList() { Seam().ShellOpen(m_strListPath); }

void CStatusLine::OnShowList() { Seam().ShowInFileManager(m_strListPath); }

}  // namespace folvex
