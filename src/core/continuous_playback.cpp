#include "core/continuous_playback.h"

namespace core {

ContinuousPlayback::ContinuousPlayback(QObject* parent) : QObject(parent)
{
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setInterval(1000);
    connect(&m_timer1, &QTimer::timeout, this, &ContinuousPlayback::timer1Timeout);
}

void ContinuousPlayback::startCountdown(double seconds)
{
    m_seconds = seconds;
    m_timer1.start();
}

void ContinuousPlayback::countDown()
{
    m_seconds -= 1;
    if (!(m_seconds > 0)) {
        m_pending = false;
        m_timer1.stop();
    }
}

void ContinuousPlayback::stop()
{
    m_pending = false;
    m_timer1.stop();
}

} // namespace core
