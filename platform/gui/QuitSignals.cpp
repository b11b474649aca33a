/*
 * Turns termination signals into a callback on the Qt event loop by way of a pipe. The signal
 * handler writes a byte, a QSocketNotifier on the read end wakes the loop, and Deliver empties the
 * pipe and calls the given function. Handler and object share only g_writeEnd, set before the
 * handlers are installed and cleared after they are removed. On Windows a stub takes the callback
 * and drops it.
 */
#include "platform/gui/QuitSignals.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#endif

namespace folvex {

#ifndef _WIN32

namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe; -1 when no instance is installed. The handler
// does nothing but write one byte to it: everything else waits for the
// event loop.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void OnQuitSignal(int signal) {
    // write() can change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const char byte = static_cast<char>(signal);
        // A full pipe already holds a request; nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

class QuitSignals::Impl {
  public:
    explicit Impl(QuitSignals& owner, std::function<void()> onQuit) : m_onQuit(std::move(onQuit)) {
        // Non-blocking mode keeps the handler from hanging on a full pipe and lets the read loop
        // in Deliver stop at an empty one.
        if (::pipe2(m_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            m_pipe = {-1, -1};
            return;
        }
        m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, &owner);
        QObject::connect(m_notifier, &QSocketNotifier::activated, &owner, [this] { Deliver(); });
        g_writeEnd = m_pipe[1];
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
            ::sigaction(kQuitSignals[i], &action, &m_previous[i]);
    }

    ~Impl() {
        if (m_pipe[0] < 0) return;
        // The old handlers return first, so that no later signal writes to a closed descriptor.
        for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
            ::sigaction(kQuitSignals[i], &m_previous[i], nullptr);
        g_writeEnd = -1;
        delete m_notifier;
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }

    bool IsActive() const { return m_pipe[0] >= 0; }

  private:
    // Signals that pile up before the loop gets here are merged: SIGTERM and SIGINT together give
    // one call.
    void Deliver() {
        char bytes[64];
        bool any = false;
        while (::read(m_pipe[0], bytes, sizeof bytes) > 0) any = true;
        if (any && m_onQuit) m_onQuit();
    }

    std::function<void()> m_onQuit;
    std::array<int, 2> m_pipe{-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    std::array<struct sigaction, kQuitSignals.size()> m_previous{};
};

#else

class QuitSignals::Impl {
  public:
    Impl(QuitSignals&, std::function<void()>) {}
    bool IsActive() const { return false; }
};

#endif

QuitSignals::QuitSignals(std::function<void()> onQuit, QObject* parent)
    : QObject(parent), m_impl(std::make_unique<Impl>(*this, std::move(onQuit))) {}

QuitSignals::~QuitSignals() = default;

bool QuitSignals::IsActive() const { return m_impl->IsActive(); }

}  // namespace folvex
