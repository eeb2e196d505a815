/*
 * Runs the one-shot wait on a precise Qt timer, whose timeout is passed on as this object's own
 * and whose state answers isActive().
 */
#include "speech/precise_timer.h"

#include <QTimer>

#include <algorithm>

namespace speech {

struct PreciseTimer::Impl {
    QTimer* timer = nullptr;
};

PreciseTimer::PreciseTimer(QObject* parent) : QObject(parent), m_impl(new Impl)
{
    m_impl->timer = new QTimer(this);
    m_impl->timer->setSingleShot(true);
    m_impl->timer->setTimerType(Qt::PreciseTimer);
    connect(m_impl->timer, &QTimer::timeout, this, &PreciseTimer::timeout);
}

PreciseTimer::~PreciseTimer()
{
    delete m_impl;
}

void PreciseTimer::start(qint64 ns)
{
    // Rounded up to whole milliseconds: 1 ns waits 1 ms, while 0 and less wait 0.
    m_impl->timer->start(int(std::clamp<qint64>((ns + 999999) / 1000000, 0, 1000000000)));
}

void PreciseTimer::stop()
{
    m_impl->timer->stop();
}

bool PreciseTimer::isActive() const
{
    return m_impl->timer->isActive();
}

} // namespace speech
