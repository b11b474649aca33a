#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace folvex {

// The system's requests to end the program (SIGTERM at logout or from
// kill, SIGHUP when the terminal goes, SIGINT from Ctrl+C) delivered as a
// call on the Qt event loop, where the program can end its run in order.
// One instance at a time; while it lives, those signals no longer end the
// process at once. Its destruction restores the handlers it replaced.
// Windows delivers no such signals to a window; there it does nothing.
class QuitSignals : public QObject {
  public:
    explicit QuitSignals(std::function<void()> onQuit, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the signals could not be taken over (no pipe): they then
    // keep their default action.
    bool IsActive() const;

    class Impl;

  private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace folvex
