/*
 * Paces one frame's repeats with two gates, the period timer and the wait for an answer. Each
 * gate, on opening, calls maybeSend(), so whichever opens last triggers sendNext(), which closes
 * both again.
 */
#include "core/frame_repeat.h"

#include <algorithm>

namespace core {

FrameRepeat::FrameRepeat(std::function<bool(const QByteArray&)> send, QObject* parent)
    : QObject(parent), m_send(std::move(send))
{
    m_period.setSingleShot(true);
    m_period.setTimerType(Qt::PreciseTimer);
    m_bound.setSingleShot(true);
    connect(&m_period, &QTimer::timeout, this, &FrameRepeat::maybeSend);
    connect(&m_bound, &QTimer::timeout, this, &FrameRepeat::answered);
}

void FrameRepeat::start(const QByteArray& frame, int everyMs, int times)
{
    const bool was = m_running;
    m_period.stop();
    m_bound.stop();
    m_frame = frame;
    m_everyMs = std::max(0, everyMs);
    m_times = std::max(0, times);
    m_sent = 0;
    m_running = true;
    m_awaiting = false;
    m_onWire = false;
    // A restart during a run emits nothing, since listeners already show it as running.
    if (!was)
        Q_EMIT runningChanged(true);
    sendNext();
}

void FrameRepeat::stop()
{
    m_period.stop();
    m_bound.stop();
    m_awaiting = false;
    m_onWire = false;
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT runningChanged(false);
}

void FrameRepeat::sendNext()
{
    // Set before m_send, because the callback may call onWire() before it returns, and onWire()
    // ignores a frame not awaited.
    m_awaiting = true;
    m_onWire = false;
    ++m_sent;
    if (m_everyMs > 0)
        m_period.start(m_everyMs);
    if (!m_send(m_frame)) {
        stop();
        return;
    }
    Q_EMIT sentChanged(m_sent);
    // With times 3, the third sending ends the run at once, without waiting for its answer.
    if (m_times != 0 && m_sent >= m_times)
        stop();
}

void FrameRepeat::onWire(int wireMs)
{
    if (!m_running || !m_awaiting || m_onWire)
        return;
    m_onWire = true;
    // A wireMs of 250 gives a deadline 1250 ms away.
    m_bound.start(std::max(0, wireMs) + kAnswerBoundMs);
}

void FrameRepeat::replyArrived()
{
    if (m_running && m_awaiting)
        answered();
}

void FrameRepeat::answered()
{
    m_bound.stop();
    m_awaiting = false;
    m_onWire = false;
    maybeSend();
}

void FrameRepeat::maybeSend()
{
    // With everyMs 500 and an answer at 800 ms, the timeout at 500 does nothing and the answer
    // sends.
    if (m_running && !m_awaiting && !m_period.isActive())
        sendNext();
}

} // namespace core
