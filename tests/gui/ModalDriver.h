#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

namespace folvex::test {

// Drives the program's own modal dialogs (not the seam's questions) from
// inside their event loops: each dialog that opens gets the next queued
// action. A dialog with no action left, or one that an action leaves open
// for long, is rejected and counted as a failure, so no test ever waits on
// a window.
class ModalDriver : public QObject {
  public:
    using Action = std::function<void(QDialog&)>;

    ModalDriver() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
        // A dialog run again (the same object) counts as a new one once it
        // has been hidden.
        qApp->installEventFilter(this);
    }
    ~ModalDriver() override {
        EXPECT_TRUE(m_actions.empty()) << m_actions.size() << " modal dialog(s) did not open";
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    void Then(Action action) { m_actions.push_back(std::move(action)); }
    // The dialogs seen so far.
    int Opened() const { return m_nOpened; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == m_current.data()) m_current = nullptr;
        return false;
    }

  private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        if (dialog == m_current.data()) {
            if (m_open.elapsed() > 10000) {
                ADD_FAILURE() << "a modal dialog stayed open after its action";
                dialog->reject();
            }
            return;
        }
        m_current = dialog;
        m_open.start();
        ++m_nOpened;
        if (m_actions.empty()) {
            ADD_FAILURE() << "unexpected modal dialog \"" << dialog->windowTitle().toStdString()
                          << "\"";
            dialog->reject();
            return;
        }
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(*dialog);
    }

    QTimer m_timer;
    std::deque<Action> m_actions;
    QPointer<QDialog> m_current;
    QElapsedTimer m_open;
    int m_nOpened = 0;
};

}  // namespace folvex::test
