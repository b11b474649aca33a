/*
 * Builds a page whose texts are set once, in the constructor. The title string and the system
 * version are read first, each with a fallback, and the labels, the feedback link and the
 * declaration are then made from them. The system text stands beside the picture and the notice
 * runs below both, while the declaration forms a fixed-width column at the right.
 */
#include "pages/PageAbout.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "controls/LinkLabel.h"
#include "platform/gui/Icons.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace folvex {

// The title becomes the subject of the first sentence: "Folvex" gives "Folvex is freeware.", an
// empty title gives "This program is freeware.".
std::string Declaration(const std::string& title) {
    std::string text = title.empty() ? std::string("This program") : title;
    text +=
        " is freeware.\n\nYou may use and copy it freely and free of charge, if every copy is "
        "whole and unchanged.\n\nIt comes without any warranty.";
    return text;
}

CPageAbout::CPageAbout(const SystemVersionSource& systemVersion, QWidget* parent)
    : QWidget(parent) {
    std::string title;
    const bool hasTitle = LoadString(IDS_TITLE, title);

    std::string sysVersion;
    // The source appends its text, so sysVersion starts empty. An empty std::function throws when
    // it is called, so it is tested first; the fallback replaces whatever text there is.
    if (!systemVersion || !systemVersion(sysVersion)) sysVersion = "Unkown version";

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    icon->setPixmap(QPixmap::fromImage(LoadPicture(IDI_ABOUT)));
    icon->setFrameStyle(QFrame::Panel | QFrame::Raised);
    icon->setAlignment(Qt::AlignCenter);
    // The hint counts the picture and the frame, so both have to be set before the size is fixed.
    icon->setFixedSize(icon->sizeHint());

    auto* osLabel = new QLabel(QStringLiteral("Your OS version:"), this);
    m_labelSysVersion = new QLabel(QString::fromStdString(sysVersion), this);
    m_labelSysVersion->setObjectName("sysVersion");
    m_labelSysVersion->setWordWrap(true);
    m_labelSysVersion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelSysVersion->setTextFormat(Qt::PlainText);
    // It wraps at the width the other pages give the sheet, on as many
    // lines as it needs.
    m_labelSysVersion->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_labelVersion = new QLabel(QString::fromStdString(hasTitle ? title : "Folvex"), this);
    m_labelVersion->setObjectName("version");
    m_labelVersion->setTextFormat(Qt::PlainText);
    auto* copyright = new QLabel(QStringLiteral("Copyright (C) 2026 Folvex team"), this);
    auto* rights = new QLabel(QStringLiteral("All rights reserved."), this);
    auto* writers = new QLabel(QStringLiteral("Written by the Folvex developers"), this);
    auto* suggestions = new QLabel(QStringLiteral("Your sugestions are expected."), this);

    std::string target;
    LoadString(IDS_FEEDBACK_LINK, target);
    // The title ends the link's target; when it did not load, nothing is added.
    if (hasTitle) target += title;
    m_linkFeedback = new CLinkLabel(QStringLiteral("Email: folvex@mail.test"), this);
    m_linkFeedback->setObjectName("feedback");
    m_linkFeedback->SetLink(true, target)
        .SetUnderline(true)
        .SetLinkCursor(LoadCursor(IDC_HAND_CURSOR));

    // A missing title is passed on as empty, so the declaration then speaks of "This program"
    // while the version label shows "Folvex".
    m_labelDeclaration =
        new QLabel(QString::fromStdString(Declaration(hasTitle ? title : std::string())), this);
    m_labelDeclaration->setObjectName("declaration");
    m_labelDeclaration->setWordWrap(true);
    m_labelDeclaration->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelDeclaration->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_labelDeclaration->setMargin(3);
    // About a third of the page, as wide as twenty average characters.
    m_labelDeclaration->setFixedWidth(fontMetrics().averageCharWidth() * 22);

    // The system description grows downwards and pushes the notice below
    // it, however many lines it takes.
    auto* system = new QVBoxLayout;
    system->setSpacing(2);
    system->addWidget(osLabel);
    system->addWidget(m_labelSysVersion);
    auto* head = new QHBoxLayout;
    head->addWidget(icon, 0, Qt::AlignTop);
    head->addLayout(system, 1);

    auto* notice = new QVBoxLayout;
    notice->addLayout(head);
    notice->addSpacing(4);
    // The braced list needs one common element type, hence the cast of the link to its base class.
    for (QLabel* line : {m_labelVersion, copyright, rights, writers, suggestions,
                         static_cast<QLabel*>(m_linkFeedback)})
        notice->addWidget(line);
    notice->addStretch(1);

    auto* row = new QHBoxLayout(this);
    row->addLayout(notice, 1);
    row->addWidget(m_labelDeclaration);
}

}  // namespace folvex
