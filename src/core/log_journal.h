#pragma once
// A journal of the work log beside LOG.txt, so that a console that is killed, or a machine that
// loses power, does not lose the session: every appended chunk reaches the file within a
// second, written and synced by a thread of its own so that the window never waits for the
// disk. A clean close exports the log as usual and removes the journal; a start that finds a
// journal left by a run that did not close appends it to LOG.txt as that run's export block.
//
// One console at a time owns the journal of a folder (a lock file beside it); a second console
// started in the same folder keeps no journal.

#include "core/folder_lock.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace core {

class LogJournal {
public:
    static QString journalPath(const QString& workingDir);

    LogJournal() = default;
    ~LogJournal();
    LogJournal(const LogJournal&) = delete;
    LogJournal& operator=(const LogJournal&) = delete;

    enum class Recovery { None, Recovered, Failed, Unowned, NoFolder };
    struct OpenResult {
        Recovery recovery = Recovery::None;
        qint64 recoveredBytes = 0;
        QString detail; // reason of a failure
    };
    // Takes the folder's journal: recovers one left behind into LOG.txt, then starts afresh.
    OpenResult open(const QString& workingDir);
    bool isOpen() const { return m_thread.joinable(); }

    void append(const QByteArray& gbk); // returns at once
    void clear();                       // the work log was emptied
    // Waits for everything queued to reach the file (bounded; for tests and a clean close).
    bool flush(int timeoutMs = 2000);
    // A clean close: stop the writer and remove the journal.
    void finish();

private:
    void run();

    struct Op {
        bool truncate = false;
        QByteArray bytes;
    };
    QString m_path;
    std::unique_ptr<FolderLock> m_lock;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Op> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    int m_fd = -1;
};

} // namespace core
