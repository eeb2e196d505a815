/*
 * Holds at most one callback for a single-shot QTimer: start() stores it with a scaled wait, the
 * timeout or cancel() empties the slot, and remainingMs() converts the time left back to the
 * caller's scale.
 */
#include "demo/step_timer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace demo {

QtStepTimer::QtStepTimer(double timeScale) : m_timeScale(timeScale)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // Taken out first: the callback usually starts the next wait.
        std::function<void()> done = std::move(m_done);
        // A moved-from std::function may still hold something, so the slot is emptied explicitly.
        m_done = nullptr;
        if (done)
            done();
    });
}

QtStepTimer::~QtStepTimer() = default;

void QtStepTimer::start(int ms, std::function<void()> done)
{
    // With a scale of 0.1, 200 ms becomes 20 ms.
    const double scaled = std::round(double(ms) * m_timeScale);
    m_done = std::move(done);
    m_timer.start(int(std::clamp(scaled, 0.0, double(INT_MAX))));
}

void QtStepTimer::cancel()
{
    m_timer.stop();
    m_done = nullptr;
}

qint64 QtStepTimer::remainingMs() const
{
    // A scale of zero could not be divided back out.
    if (!m_timer.isActive() || !(m_timeScale > 0))
        return -1;
    return qint64(std::round(double(m_timer.remainingTime()) / m_timeScale));
}

} // namespace demo
