/*
 * Counts samples as played by the clock instead of playing them. settle() books the samples that
 * fitted into the time since the last call; the setters, appendSamples(), end() and pause() call
 * it before they change anything, so past time is booked under the old values. schedule() then
 * sets the timer for the end, and its timeout runs check(), which emits playedOut().
 */
#include "speech/clock_output.h"

#include "speech/precise_timer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace speech {

ClockOutput::ClockOutput(double timeScale, Clock clock, QObject* parent)
    : AudioOutput(parent), m_scale(timeScale > 0 ? timeScale : 1.0), m_clock(std::move(clock)),
      m_timer(new PreciseTimer(this))
{
    if (!m_clock) {
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        m_clock = [elapsed] { return elapsed->nsecsElapsed(); };
    }
    connect(m_timer, &PreciseTimer::timeout, this, &ClockOutput::check);
}

void ClockOutput::setSampleRate(int rate)
{
    if (rate > 0) {
        settle();
        m_rate = rate;
        schedule();
    }
}

void ClockOutput::setTimeScale(double scale)
{
    if (!(scale > 0))
        return;
    settle();
    m_scale = scale;
    schedule();
}

void ClockOutput::begin()
{
    m_timer->stop();
    m_active = true;
    m_ended = false;
    m_paused = false;
    m_appended = 0;
    m_played = 0;
    m_lastNs = m_clock();
}

void ClockOutput::append(const QByteArray& pcm)
{
    appendSamples(pcm.size() / 2);
}

void ClockOutput::appendSamples(qint64 count)
{
    if (!m_active || count <= 0)
        return;
    settle();
    m_appended += double(count);
    schedule();
}

void ClockOutput::end()
{
    if (!m_active)
        return;
    settle();
    m_ended = true;
    check();
}

void ClockOutput::pause()
{
    if (!m_active || m_paused)
        return;
    settle();
    m_paused = true;
    m_timer->stop();
}

void ClockOutput::resume()
{
    if (!m_active || !m_paused)
        return;
    m_paused = false;
    // Restarts the count from now, so the time spent paused is not taken for playing.
    m_lastNs = m_clock();
    schedule();
}

void ClockOutput::halt()
{
    m_active = false;
    m_timer->stop();
}

void ClockOutput::check()
{
    if (!m_active)
        return;
    settle();
    // Less than half a sample left is none: clock ticks and sample times never meet exactly.
    if (m_ended && !m_paused && m_appended - m_played < 0.5) {
        // Cleared before the signal, so a slot may call begin() and the new utterance stays
        // active.
        m_active = false;
        Q_EMIT playedOut();
        return;
    }
    schedule();
}

double ClockOutput::playedMs() const
{
    return m_played * 1000.0 / m_rate;
}
double ClockOutput::appendedMs() const
{
    return m_appended * 1000.0 / m_rate;
}

void ClockOutput::settle()
{
    const qint64 now = m_clock();
    // Half a second at 16000 samples per second and scale 2 plays 16000 samples. The cap at
    // m_appended stops idle time from counting towards samples appended later.
    if (m_active && !m_paused)
        m_played = std::min(m_appended, m_played + double(now - m_lastNs) * 1e-9 * m_rate * m_scale);
    m_lastNs = now;
}

void ClockOutput::schedule()
{
    // Only the end is announced, so only an ended utterance needs the timer.
    if (!m_active || !m_ended || m_paused)
        return;
    // At that rate and scale, 8000 samples left take 0.25 s. Rounding up keeps the timer from
    // being set short of the end.
    const double realNs = (m_appended - m_played) * 1e9 / (m_rate * m_scale);
    m_timer->start(qint64(std::clamp(std::ceil(realNs), 0.0, 1e18)));
}

} // namespace speech
