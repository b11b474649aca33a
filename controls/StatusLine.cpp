#include "controls/StatusLine.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <string_view>

#include "sheet/StatusLineFit.h"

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
    // rather than widening the window.
    m_labelText->setTextFormat(Qt::PlainText);
    m_labelText->setMinimumWidth(1);
    m_labelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_labelText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QPushButton* button : {m_btnStop, m_btnOpenList, m_btnShowList}) {
        button->setAutoDefault(false);
        button->hide();
    }

    // The text over the whole width, the buttons in a row below it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_labelText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnStop);
    buttons->addWidget(m_btnOpenList);
    buttons->addWidget(m_btnShowList);
    column->addLayout(buttons);
    // The line keeps its height whatever it shows, so the window does not
    // change size when a job starts or ends.
    m_labelText->setMinimumHeight(2 * fontMetrics().height());
    m_labelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMinimumHeight(2 * fontMetrics().height() + column->spacing() +
                     m_btnStop->sizeHint().height());

    connect(m_btnStop, &QPushButton::clicked, this, [this] {
        if (onStop) onStop();
    });
    connect(m_btnOpenList, &QPushButton::clicked, this, [this] {
        if (onOpenList) onOpenList();
    });
    connect(m_btnShowList, &QPushButton::clicked, this, [this] {
        if (onShowList) onShowList();
    });
}

void CStatusLine::Show(const StatusLineState& state) {
    m_text = QString::fromStdString(state.text);
    m_labelText->setToolTip(m_text);
    m_strListPath = state.listPath;
    m_btnStop->setVisible(state.bStopShown);
    m_btnStop->setEnabled(state.bStopEnabled);
    m_btnOpenList->setVisible(state.bListButtonsShown);
    m_btnShowList->setVisible(state.bListButtonsShown);
    ShowText();
}

void CStatusLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ShowText();
}

void CStatusLine::ShowText() {
    const QFontMetrics metrics = m_labelText->fontMetrics();
    const auto width = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    const StatusLineFit fit = FitStatusLine(m_text.toStdString(), m_strListPath,
                                            m_labelText->contentsRect().width(), 2, width);
    QStringList lines;
    for (const std::string& line : fit.lines) lines << QString::fromStdString(line);
    m_labelText->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace folvex
