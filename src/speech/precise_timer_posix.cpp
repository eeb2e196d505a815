/*
 * Waits on a timerfd that the Qt event loop watches through a socket notifier, or on a QTimer when
 * no descriptor could be made. start() replaces a wait still running; stop() and the expiry clear
 * the active flag. timeout() is emitted from the event loop, so the object's thread must run one.
 */
#include "speech/precise_timer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <sys/timerfd.h>
#include <unistd.h>

namespace speech {

struct PreciseTimer::Impl {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* fallback = nullptr; // when no timerfd could be had
    bool active = false;
};

PreciseTimer::PreciseTimer(QObject* parent) : QObject(parent), m_impl(new Impl)
{
    m_impl->fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_impl->fd >= 0) {
        m_impl->notifier = new QSocketNotifier(qintptr(m_impl->fd), QSocketNotifier::Read, this);
        connect(m_impl->notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            // Reading empties the expiry count; left unread, it would keep the descriptor readable
            // and wake the loop again and again. When the timer was stopped or set anew after the
            // wake-up, the read finds nothing and no signal goes out.
            if (::read(m_impl->fd, &expirations, sizeof expirations) != sizeof expirations || !m_impl->active)
                return;
            // Cleared before the signal, so that a slot may call start() and the timer stays
            // active.
            m_impl->active = false;
            Q_EMIT timeout();
        });
    } else {
        m_impl->fallback = new QTimer(this);
        m_impl->fallback->setSingleShot(true);
        m_impl->fallback->setTimerType(Qt::PreciseTimer);
        connect(m_impl->fallback, &QTimer::timeout, this, [this] {
            m_impl->active = false;
            Q_EMIT timeout();
        });
    }
}

PreciseTimer::~PreciseTimer()
{
    if (m_impl->fd >= 0) {
        // The notifier goes first, so that it does not watch a closed descriptor.
        delete m_impl->notifier;
        ::close(m_impl->fd);
    }
    delete m_impl;
}

void PreciseTimer::start(qint64 ns)
{
    m_impl->active = true;
    if (m_impl->fallback) {
        // Rounded up to whole milliseconds: 1,500,000 ns waits 2 ms. The upper limit keeps the
        // value within an int.
        m_impl->fallback->start(int(std::clamp<qint64>((ns + 999999) / 1000000, 0, 1000000000)));
        return;
    }
    // A zero it_value would disarm the timer: the earliest is a nanosecond from now.
    ns = std::max<qint64>(ns, 1);
    // The interval stays zero, which makes the timer fire once.
    itimerspec when{};
    when.it_value.tv_sec = time_t(ns / 1000000000);
    when.it_value.tv_nsec = long(ns % 1000000000);
    ::timerfd_settime(m_impl->fd, 0, &when, nullptr);
}

void PreciseTimer::stop()
{
    m_impl->active = false;
    if (m_impl->fallback) {
        m_impl->fallback->stop();
        return;
    }
    const itimerspec disarm{};
    ::timerfd_settime(m_impl->fd, 0, &disarm, nullptr);
}

bool PreciseTimer::isActive() const
{
    return m_impl->active;
}

} // namespace speech
