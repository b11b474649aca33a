#include "controls/FilterEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace folvex {

void CFilterEdit::SetForbiddenChars(const std::string& forbidden) { m_strForbidden = forbidden; }

bool CFilterEdit::OnChar(const QString& typed) const {
    // The set is searched character by character, so a character of several
    // bytes is compared as a whole; no byte of a longer character can match
    // one of the (ASCII) characters of a set.
    return !typed.isEmpty() && ToQt(m_strForbidden).contains(typed);
}

bool CFilterEdit::PreTranslate(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.isEmpty()) return false;
        // Each typed character stands alone; a key that yields several has
        // the forbidden ones dropped and the rest typed.
        QString kept;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, width);
            if (!OnChar(character)) kept += character;
            i += width;
        }
        if (kept == text) return false;
        if (!kept.isEmpty()) {
            if (auto* edit = qobject_cast<QLineEdit*>(GetSafeHwnd());
                edit != nullptr && !edit->isReadOnly())
                edit->insert(kept);
        }
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        QString kept;
        const QString commit = input->commitString();
        for (const QChar character : commit)
            if (!OnChar(QString(character))) kept += character;
        if (kept != commit)
            input->setCommitString(kept, input->replacementStart(), input->replacementLength());
    }
    return false;
}

}  // namespace folvex
