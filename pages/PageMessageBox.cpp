/*
 * Turns the kind of a page model's message into the buttons and icon of a modal box, and the
 * answer into a bool.
 */
#include "pages/PageMessageBox.h"

#include "platform/gui/DialogSeam.h"

namespace folvex {

bool ShowPageMessage(QWidget* owner, const PageMessage& message) {
    switch (message.kind) {
        case MessageKind::note:
            ShowMessage(owner, message.text, QMessageBox::Ok, QMessageBox::NoIcon);
            return true;
        case MessageKind::warning:
            ShowMessage(owner, message.text);
            return true;
        case MessageKind::question:
            return ShowMessage(owner, message.text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        case MessageKind::failure:
            ShowMessage(owner, message.text, QMessageBox::Ok, QMessageBox::Critical);
            return true;
    }
    // Reached only by a kind the switch does not list: no box appears and the caller gets a
    // refusal.
    return false;
}

}  // namespace folvex
