/*
 * Runs the platform's timer where it can be armed and a QTimer otherwise, with one m_active flag
 * for both.
 */
#include "serial/precise_timer.h"

#include <QSocketNotifier>

namespace serial {

PreciseTimer::PreciseTimer(QObject* parent) : QObject(parent)
{
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &PreciseTimer::fire);
    openNative();
}

PreciseTimer::~PreciseTimer()
{
    closeNative();
}

void PreciseTimer::start(int micros)
{
    m_active = true;
    if (!armNative(micros))
        m_fallback.start((micros + 999) / 1000);
}

void PreciseTimer::stop()
{
    m_active = false;
    if (!disarmNative())
        m_fallback.stop();
}

void PreciseTimer::fire()
{
    // An expiry delivered after stop() is dropped here.
    if (!m_active)
        return;
    // Cleared before the signal, so that a slot may call start() again and the timer stays active.
    m_active = false;
    Q_EMIT timeout();
}

} // namespace serial
