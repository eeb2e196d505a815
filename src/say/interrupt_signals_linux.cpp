#include "say/interrupt_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace say {

namespace {

sigset_t interruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP); // the terminal closed: the chip is told to stop all the same
    // A reader of standard output that goes away (`tqx-say … | head -1`) ends the run like an
    // interrupt: blocked, SIGPIPE waits here instead of killing the program before the stop
    // frame has gone out, and the write that raised it fails with EPIPE.
    sigaddset(&set, SIGPIPE);
    return set;
}

} // namespace

void InterruptSignals::block()
{
    const sigset_t set = interruptSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

InterruptSignals::InterruptSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = interruptSet();
    m_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info{};
        bool any = false;
        while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
            any = true;
        if (any)
            Q_EMIT interrupted();
    });
}

InterruptSignals::~InterruptSignals()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace say
