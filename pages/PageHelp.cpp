#include "pages/PageHelp.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/LinkLabel.h"
#include "platform/ProgramFiles.h"
#include "platform/gui/DialogSeam.h"
#include "platform/gui/Icons.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace folvex {

CPageHelp::CPageHelp(QWidget* parent) : QWidget(parent) {
    std::string help;
    LoadString(IDS_HELP_TEXT, help);
    auto* text = new QLabel(QString::fromStdString(help), this);
    text->setObjectName("helpText");
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setFrameStyle(QFrame::Box | QFrame::Plain);
    text->setMargin(3);
    // The text wraps at the width the other pages give the sheet.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The box is drawn in the frame colour of the text's box; only the
    // link's text takes the link colour.
    auto* linkBox = new QFrame(this);
    linkBox->setObjectName("manualLinkBox");
    linkBox->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto* link = new CLinkLabel(QStringLiteral("View User Manual"), linkBox);
    link->setObjectName("manualLink");
    link->setAlignment(Qt::AlignCenter);
    link->setMargin(2);
    auto* linkRow = new QVBoxLayout(linkBox);
    linkRow->setContentsMargins(1, 1, 1, 1);
    linkRow->addWidget(link);
    // Beside the executable, or in the documentation folder of an installed
    // copy, whichever folder the program was started from.
    link->SetLink(true, ManualPath()).SetUnderline(true).SetLinkCursor(LoadCursor(IDC_HAND_CURSOR));
    // Without a program for .htm files the click would do nothing visible.
    link->onOpenFailed = [this](const std::string& path) {
        ShowMessage(this, ManualNotOpenedMessage(path));
    };

    auto* column = new QVBoxLayout(this);
    column->addWidget(text, 1);
    column->addWidget(linkBox);
}

}  // namespace folvex
