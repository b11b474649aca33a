#include "controls/FilterEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QValidator>

namespace folvex {

namespace {

// Every edit of the user passes here before it reaches the text; the
// program's own setText does not.
class LowerCaseValidator : public QValidator {
  public:
    explicit LowerCaseValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override {
        (void)pos;
        input = input.toLower();
        return Acceptable;
    }
};

}  // namespace

void CFilterEdit::SetLowerCase(bool bLowerCase) {
    m_bLowerCase = bLowerCase;
    setValidator(bLowerCase ? new LowerCaseValidator(this) : nullptr);
}

void CFilterEdit::SetReadOnly(bool bReadOnly) {
    setReadOnly(bReadOnly);
    QPalette look = palette();
    const QPalette standard;
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        look.setBrush(group, QPalette::Base,
                      standard.brush(group, bReadOnly ? QPalette::Window : QPalette::Base));
    // Disabled edits keep the style's own look, read-only or not.
    look.setBrush(QPalette::Disabled, QPalette::Base,
                  standard.brush(QPalette::Disabled, QPalette::Base));
    setPalette(look);
}

bool CFilterEdit::OnChar(const QString& typed) const {
    // The set is searched character by character, so a character of several
    // bytes is compared as a whole; no byte of a longer character can match
    // one of the (ASCII) characters of a set.
    return !typed.isEmpty() && QString::fromStdString(m_strForbidden).contains(typed);
}

void CFilterEdit::keyPressEvent(QKeyEvent* event) {
    if (m_bEnterInserts && !isReadOnly() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        insert(QStringLiteral("\r\n"));
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (!typing) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Each typed character stands alone; a key that yields several has the
    // forbidden ones dropped and the rest typed.
    QString kept;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        if (!OnChar(character)) kept += character;
        i += width;
    }
    if (m_bLowerCase) kept = kept.toLower();
    if (kept == text) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!kept.isEmpty() && !isReadOnly()) insert(kept);
    event->accept();
}

void CFilterEdit::inputMethodEvent(QInputMethodEvent* event) {
    QString kept;
    const QString commit = event->commitString();
    for (const QChar character : commit)
        if (!OnChar(QString(character))) kept += character;
    if (m_bLowerCase) kept = kept.toLower();
    if (kept != commit)
        event->setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(event);
}

}  // namespace folvex
