#include "serial/precise_timer.h"

#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace serial {

PreciseTimer::PreciseTimer(QObject* parent) : QObject(parent)
{
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &PreciseTimer::fire);
#ifdef Q_OS_LINUX
    m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            if (::read(m_fd, &expirations, sizeof expirations) > 0)
                fire();
        });
    }
#endif
}

PreciseTimer::~PreciseTimer()
{
#ifdef Q_OS_LINUX
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void PreciseTimer::start(int micros)
{
    m_active = true;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        itimerspec when{};
        const int us = micros > 0 ? micros : 1; // an all-zero value would disarm the timer
        when.it_value.tv_sec = us / 1'000'000;
        when.it_value.tv_nsec = long(us % 1'000'000) * 1000;
        timerfd_settime(m_fd, 0, &when, nullptr);
        return;
    }
#endif
    m_fallback.start((micros + 999) / 1000);
}

void PreciseTimer::stop()
{
    m_active = false;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        itimerspec when{};
        timerfd_settime(m_fd, 0, &when, nullptr);
        return;
    }
#endif
    m_fallback.stop();
}

void PreciseTimer::fire()
{
    if (!m_active)
        return;
    m_active = false;
    Q_EMIT timeout();
}

} // namespace serial
