// The burst timer on Linux: a timerfd, watched by the event loop like a socket.

#include "serial/precise_timer.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

namespace serial {

bool PreciseTimer::openNative()
{
    m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        quint64 expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) > 0)
            fire();
    });
    return true;
}

bool PreciseTimer::armNative(int micros)
{
    if (m_fd < 0)
        return false;
    itimerspec when{};
    const int us = micros > 0 ? micros : 1; // an all-zero value would disarm the timer
    when.it_value.tv_sec = us / 1'000'000;
    when.it_value.tv_nsec = long(us % 1'000'000) * 1000;
    timerfd_settime(m_fd, 0, &when, nullptr);
    return true;
}

bool PreciseTimer::disarmNative()
{
    if (m_fd < 0)
        return false;
    itimerspec when{};
    timerfd_settime(m_fd, 0, &when, nullptr);
    return true;
}

void PreciseTimer::closeNative()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace serial
