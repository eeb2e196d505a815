#include "serial/burst_gatherer.h"

#include "protocol/reply_codes.h"
#include "serial/line_settings.h"
#include "serial/precise_timer.h"
#include "serial/serial_link.h"

#include <algorithm>

namespace serial {

BurstGatherer::BurstGatherer(SerialLink& link, QObject* parent)
    : QObject(parent), m_link(link), m_timer(std::make_unique<PreciseTimer>())
{
    connect(m_timer.get(), &PreciseTimer::timeout, this, &BurstGatherer::complete);
}

BurstGatherer::~BurstGatherer() = default;

void BurstGatherer::bytesArrived()
{
    if (!m_timer->isActive())
        m_sinceFirstByte.start();
    if (m_link.bytesAvailable() >= kReadBufferBytes) {
        m_timer->start(0); // full: the port reads no more until this burst is taken
        return;
    }
    // Status bytes with no version text among them are the whole reply.
    if (!m_link.peekAll().contains(char(reply::kVersion))) {
        m_timer->stop();
        Q_EMIT burstComplete();
        return;
    }
    const qint64 elapsed = m_sinceFirstByte.nsecsElapsed() / 1000;
    const qint64 capLeft = std::max<qint64>(0, burstCapMicros(m_link.baudRate()) - elapsed);
    m_timer->start(int(std::min<qint64>(burstGapMicros(m_link.baudRate()), capLeft)));
}

void BurstGatherer::cancel()
{
    m_timer->stop();
}

bool BurstGatherer::gathering() const
{
    return m_timer->isActive();
}

void BurstGatherer::complete()
{
    // The gap passed, but the console may have run late: bytes the system already holds belong
    // to this burst, and their arrival restarts the gap.
    const bool capReached = m_sinceFirstByte.nsecsElapsed() / 1000 >= burstCapMicros(m_link.baudRate());
    if (!capReached && m_link.bytesAvailable() < kReadBufferBytes && m_link.bytesWaitingInSystem() > 0) {
        m_timer->start(burstGapMicros(m_link.baudRate()));
        return;
    }
    Q_EMIT burstComplete();
}

} // namespace serial
