#include "serial/burst_gatherer.h"

#include "serial/line_settings.h"
#include "serial/precise_timer.h"
#include "serial/serial_link.h"

namespace serial {

BurstGatherer::BurstGatherer(const SerialLink& link, QObject* parent)
    : QObject(parent), m_link(link), m_timer(std::make_unique<PreciseTimer>())
{
    connect(m_timer.get(), &PreciseTimer::timeout, this, &BurstGatherer::burstComplete);
}

BurstGatherer::~BurstGatherer() = default;

void BurstGatherer::bytesArrived()
{
    // The first byte of a burst starts the gathering; the rest of the burst arrives meanwhile.
    if (!m_timer->isActive())
        m_timer->start(burstWindowMicros(m_link.baudRate()));
}

void BurstGatherer::cancel()
{
    m_timer->stop();
}

bool BurstGatherer::gathering() const
{
    return m_timer->isActive();
}

} // namespace serial
