/*
 * Queues work-log changes under m_mutex and lets one writer thread carry them out on m_fd. open()
 * takes the folder lock, moves leftover bytes into LOG.txt and starts run(); a joinable thread is
 * what marks the journal as open, and without one append() and clear() do nothing. run() swaps out
 * the whole queue, writes it unlocked, syncs once, then pauses for the batch interval. finish() or
 * the destructor stops the thread, which drains the queue before it ends.
 */
#include "core/log_journal.h"

#include "core/log_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace core {

namespace {

// Appends reach the disk in batches at most this far apart.
constexpr auto kBatchInterval = std::chrono::milliseconds(200);

// write() may take only part of the bytes, so the loop goes on from where it stopped; an
// interrupted call is repeated, and other errors give false.
bool writeAll(int fd, const QByteArray& bytes)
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

} // namespace

QString LogJournal::journalPath(const QString& workingDir)
{
    return QDir(workingDir).filePath(QStringLiteral("LOG.txt.journal"));
}

LogJournal::~LogJournal()
{
    // Joining comes before closing, as the thread still uses m_fd. Unlike finish(), this leaves
    // the journal file in place, to be recovered by the next open().
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

LogJournal::OpenResult LogJournal::open(const QString& workingDir)
{
    OpenResult result;
    m_path = journalPath(workingDir);
    if (!QFileInfo(workingDir).isDir()) {
        result.recovery = Recovery::NoFolder;
        return result;
    }
    m_lock = std::make_unique<FolderLock>();
    // A lock that no running process holds (its owner killed, the power lost) is taken over,
    // whatever the file holds.
    switch (m_lock->acquire(m_path + QStringLiteral(".lock"), &result.detail)) {
    case FolderLock::Result::Owned:
        break;
    case FolderLock::Result::Busy:
        result.recovery = Recovery::Unowned;
        // Dropping the lock object also tells finish() that the journal belongs to another console
        // and must not be removed.
        m_lock.reset();
        return result;
    case FolderLock::Result::Failed:
        result.recovery = Recovery::Failed;
        result.detail = QStringLiteral("%1.lock：%2").arg(m_path, result.detail);
        m_lock.reset();
        return result;
    }
    QFile left(m_path);
    if (left.exists()) {
        if (!left.open(QIODevice::ReadOnly)) {
            result.recovery = Recovery::Failed;
            result.detail = left.errorString();
        } else {
            const QByteArray bytes = left.readAll();
            left.close();
            QString reason;
            // The journal's bytes are already GBK, so the block is put together from bytes and not
            // through exportBlock(), which would encode them again.
            const QByteArray block = exportBlockPrefix() + bytes + QByteArrayLiteral("\r\n");
            // LOG.txt has to hold the recovered bytes before the open below truncates the journal.
            if (appendBytes(QDir(workingDir).filePath(QStringLiteral("LOG.txt")), block, &reason)) {
                result.recovery = Recovery::Recovered;
                result.recoveredBytes = bytes.size();
            } else {
                // The journal stays where it is for the next start.
                result.recovery = Recovery::Failed;
                result.detail = reason;
                return result;
            }
        }
    }
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        if (result.recovery != Recovery::Failed) {
            result.recovery = result.recovery == Recovery::Recovered ? Recovery::Recovered : Recovery::Failed;
            result.detail = QString::fromLocal8Bit(strerror(errno));
        }
        return result;
    }
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return result;
}

void LogJournal::append(const QByteArray& gbk)
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        // Neighbouring appends merge into one Op and so into one write. Text that follows a queued
        // truncate needs an Op of its own, because run() ignores the bytes of a truncating one.
        if (!m_queue.empty() && !m_queue.back().truncate)
            m_queue.back().bytes += gbk;
        else
            m_queue.push_back({false, gbk});
    }
    m_wake.notify_one();
}

void LogJournal::clear()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        // Appends still waiting would be cut off by the truncate anyway, so they are dropped
        // unwritten.
        m_queue.clear();
        m_queue.push_back({true, {}});
    }
    m_wake.notify_one();
}

bool LogJournal::flush(int timeoutMs)
{
    if (!m_thread.joinable())
        return true;
    std::unique_lock lock(m_mutex);
    m_wake.notify_one();
    // An empty queue is not enough: run() empties it by the swap before writing, and m_busy covers
    // the time until the sync is over. False means the timeout passed first.
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_queue.empty() && !m_busy; });
}

void LogJournal::finish()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The file is removed while the lock is still held, so no other console can have taken over
    // the journal by then.
    if (!m_path.isEmpty() && m_lock)
        QFile::remove(m_path);
    m_lock.reset();
}

void LogJournal::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty() && m_stop)
            break;
        std::deque<Op> batch;
        batch.swap(m_queue);
        m_busy = true;
        // The disk work runs without the mutex, so append() and clear() never wait for it.
        lock.unlock();
        for (const Op& op : batch) {
            if (op.truncate) {
                // Truncating does not move the file offset. After 500 bytes, a write without the
                // seek would start at 500 and leave zeros in front.
                if (::ftruncate(m_fd, 0) == 0)
                    ::lseek(m_fd, 0, SEEK_SET);
            } else {
                writeAll(m_fd, op.bytes);
            }
        }
        ::fdatasync(m_fd);
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
        // A stop ends the loop only with an empty queue. The pause below wakes early for a stop
        // alone, so appends arriving meanwhile gather into the next batch.
        if (m_stop && m_queue.empty())
            break;
        // Gather what the next moment brings into one write.
        m_wake.wait_for(lock, kBatchInterval, [this] { return m_stop; });
    }
    m_idle.notify_all();
}

} // namespace core
