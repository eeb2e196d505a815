/*
 * Runs blocking device reads on a second thread and hands the reports over through m_queue.
 * start() launches run(), which loops until m_stop is set or a read fails; take() and hasReports()
 * serve the other side. m_mutex guards the queue and m_lostReason, while the flags and the drop
 * count are atomics read without it.
 */
#include "bridge/hid_reader.h"

namespace bridge {

HidReader::HidReader(HidDevice& device, int capacity, QObject* parent)
    : QObject(parent), m_device(device), m_capacity(capacity > 0 ? capacity : 1)
{
}

HidReader::~HidReader()
{
    stop();
}

void HidReader::start()
{
    // The thread stays joinable after run() has ended on a lost device, so start() does nothing
    // then until stop() has joined it.
    if (m_thread.joinable())
        return;
    m_stop.store(false, std::memory_order_release);
    m_lost.store(false, std::memory_order_release);
    m_thread = std::thread([this] { run(); });
}

void HidReader::stop()
{
    // Set before the interrupt: a read that returns at once must find the flag, or run() would
    // begin another wait.
    m_stop.store(true, std::memory_order_release);
    if (m_thread.joinable()) {
        m_device.interruptRead();
        m_thread.join();
    }
}

std::optional<QByteArray> HidReader::take()
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
        return std::nullopt;
    QByteArray report = std::move(m_queue.front());
    m_queue.pop_front();
    return report;
}

bool HidReader::hasReports() const
{
    std::lock_guard lock(m_mutex);
    return !m_queue.empty();
}

QString HidReader::lostReason() const
{
    std::lock_guard lock(m_mutex);
    return m_lostReason;
}

void HidReader::run()
{
    QByteArray report;
    const int bound = m_device.canInterruptRead() ? kInterruptibleReadBoundMs : kReadBoundMs;
    while (!m_stop.load(std::memory_order_acquire)) {
        const int got = m_device.read(report, bound);
        if (got < 0) {
            {
                // Stored before m_lost is released, so whoever sees lost() true also finds the
                // reason.
                std::lock_guard lock(m_mutex);
                m_lostReason = m_device.lastError();
            }
            m_lost.store(true, std::memory_order_release);
            Q_EMIT deviceLost();
            return;
        }
        if (got == 0)
            continue;
        bool wasEmpty = false;
        {
            std::lock_guard lock(m_mutex);
            if (int(m_queue.size()) >= m_capacity) {
                m_queue.pop_front();
                m_dropped.fetch_add(1, std::memory_order_relaxed);
            }
            // Taken after the drop, so with a capacity of 1 each replaced report signals again.
            wasEmpty = m_queue.empty();
            m_queue.push_back(report.left(got));
        }
        // One wake-up per empty→non-empty turn: the UI side drains before it waits again.
        if (wasEmpty)
            Q_EMIT reportsAvailable();
    }
}

} // namespace bridge
