#include "sim/stderr_log.h"

#include <QTime>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <unistd.h>

namespace sim {

namespace {

// The local time a line was written at, to the millisecond: "21:04:05.123".
QByteArray timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
}

} // namespace

// Shared by the object and its writer thread: a writer blocked on a full pipe at exit is left
// behind with the state it still holds.
struct StderrLog::State {
    int fd = 2;
    qsizetype maxBacklog = 0;
    bool stamped = true;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0;
    quint64 dropped = 0;
    quint64 droppedUnreported = 0;
    bool writing = false;
    bool stop = false;

    // Plain write(2): no stdio lock is held while the pipe is full, so the exit's flush of
    // the standard streams never waits for this thread.
    bool writeAll(const QByteArray& bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += n;
        }
        return true;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !queue.empty() || droppedUnreported > 0; });
            if (queue.empty() && droppedUnreported == 0)
                return;
            std::deque<QByteArray> batch;
            batch.swap(queue);
            queuedBytes = 0;
            const quint64 lost = droppedUnreported;
            droppedUnreported = 0;
            writing = true;
            lock.unlock();
            QByteArray out;
            for (const QByteArray& l : batch)
                out += l;
            if (lost > 0)
                out += (stamped ? timeOfDay() + ' ' : QByteArray()) +
                       "tqx-chip-sim: " + QByteArray::number(lost) +
                       " log lines dropped while standard error was not read\n";
            const bool ok = writeAll(out);
            lock.lock();
            writing = false;
            if (!ok) {
                // Nowhere to write (closed, an error): the log is dropped from here on.
                dropped += queue.size();
                queue.clear();
                queuedBytes = 0;
                fd = -1;
            }
            if (queue.empty())
                idle.notify_all();
            if (fd < 0)
                return;
        }
    }
};

StderrLog::StderrLog(int fd, qsizetype maxBacklogBytes, Stamp stamp) : m_state(std::make_shared<State>())
{
    m_state->fd = fd;
    m_state->stamped = stamp == Stamp::TimeOfDay;
    m_state->maxBacklog = maxBacklogBytes;
    std::thread([state = m_state] { state->run(); }).detach();
}

StderrLog::~StderrLog()
{
    drain(200);
    const std::lock_guard lock(m_state->mutex);
    m_state->stop = true;
    m_state->wake.notify_all();
}

void StderrLog::line(const QByteArray& text)
{
    {
        const std::lock_guard lock(m_state->mutex);
        const qsizetype stampBytes = m_state->stamped ? kStampBytes : 0;
        if (m_state->fd < 0 || m_state->queuedBytes + stampBytes + text.size() + 1 > m_state->maxBacklog) {
            ++m_state->dropped;
            ++m_state->droppedUnreported;
            return;
        }
        QByteArray stamped = (m_state->stamped ? timeOfDay() + ' ' : QByteArray()) + text + '\n';
        m_state->queuedBytes += stamped.size();
        m_state->queue.push_back(std::move(stamped));
    }
    m_state->wake.notify_one();
}

quint64 StderrLog::dropped() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->dropped;
}

bool StderrLog::drain(int timeoutMs)
{
    std::unique_lock lock(m_state->mutex);
    return m_state->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return m_state->fd < 0 || (m_state->queue.empty() && !m_state->writing);
    });
}

} // namespace sim
