/*
 * Asks for the new name of a cloned rule in a small modal dialog. exec fills the edit from
 * m_strNewName, and accept writes the edited text back, so after Cancel the member still has the
 * name it started with.
 */
#include "pages/CloneDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "controls/FilterEdit.h"
#include "rules/ForbiddenChars.h"

namespace folvex {

CCloneDlg::CCloneDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Clone a rule"));
    // OK comes first in the tab order, then Cancel, then the name.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // Qt takes the tab order from the order of creation, so moving these lines changes it.
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* label = new QLabel(QStringLiteral("Enter a new name:"), this);
    m_editNewName = new CFilterEdit(this);
    // exec finds the button by this name.
    ok->setObjectName("ok");
    cancel->setObjectName("cancel");
    m_editNewName->setObjectName("newName");
    ok->setDefault(true);
    m_editNewName->SetForbiddenChars(kFileNameForbiddenChars);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(ok, 0, 1);
    grid->addWidget(m_editNewName, 1, 0);
    grid->addWidget(cancel, 1, 1);
    // The window keeps the size its layout asks for and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &CCloneDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCloneDlg::reject);
}

CCloneDlg::CCloneDlg(const std::string& name, QWidget* parent) : CCloneDlg(parent) {
    m_strNewName = name;
}

int CCloneDlg::exec() {
    m_editNewName->setText(QString::fromStdString(m_strNewName));
    if (auto* ok = findChild<QPushButton*>("ok")) ok->setFocus();
    return QDialog::exec();
}

void CCloneDlg::accept() {
    // The text is stored before the base class ends exec, so the caller can read it on return.
    m_strNewName = m_editNewName->text().toStdString();
    QDialog::accept();
}

}  // namespace folvex
