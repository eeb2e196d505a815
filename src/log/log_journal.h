#pragma once
// A journal of the work log beside LOG.txt, so that a console that is killed, or a machine that
// loses power, does not lose the session: every appended chunk reaches the file within a
// second, written and synced by a thread of its own so that the window never waits for the
// disk. A clean close exports the log as usual and removes the journal; a start that finds a
// journal left by a run that did not close appends it to LOG.txt as that run's export block.
//
// The journal begins with a small header of its own, rewritten in place: it says when bytes of
// the log could not be written (a full disk), so that a recovery can say the log it recovered
// is incomplete, and where in LOG.txt a block was being appended, so that a start after a kill
// in the middle of an export neither loses the block nor appends it twice. What could not be
// written is kept and written again once the disk takes it.
//
// The journal is only ever a regular file reached without a symbolic link; anything else found
// under its name is left alone and named. A large journal is recovered piece by piece on the
// writer's thread after the window is up.
//
// One console at a time owns the journal of a folder (a lock file beside it); a second console
// started in the same folder keeps no journal.

#include "files/folder_lock.h"
#include "files/regular_file.h"
#include "log/log_export.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace core {

class LogJournal {
public:
    static QString journalPath(const QString& workingDir);
    // The bytes of the log a journal file holds, behind its header.
    static QByteArray logBytes(const QString& path);

    LogJournal() = default;
    ~LogJournal();
    LogJournal(const LogJournal&) = delete;
    LogJournal& operator=(const LogJournal&) = delete;

    enum class Recovery {
        None,
        Recovered,
        AlreadyExported, // the run was killed after its block reached LOG.txt
        Later,           // a large journal: the listener hears of its recovery
        Failed,          // the journal stays for the next start; none is kept this time
        Refused,         // something else than a regular file has the journal's name
        Unowned,
        NoFolder, // the working folder does not exist
    };
    struct OpenResult {
        Recovery recovery = Recovery::None;
        qint64 recoveredBytes = 0;
        bool incomplete = false; // parts of that run's log never reached its journal
        QString detail;          // reason of a failure
        RegularFile::Refusal refusal = RegularFile::Refusal::None; // what the journal's path held (Refused)
    };
    // What the writer thread has to tell; the listener is called on that thread.
    struct Event {
        enum class Kind { WriteFailed, WrittenAgain, Recovery };
        Kind kind;
        QString reason;      // WriteFailed
        OpenResult recovery; // Recovery: the outcome of a recovery done after open()
    };
    void setListener(std::function<void(const Event&)> listener) { m_listener = std::move(listener); }

    // Takes the folder's journal: recovers one left behind into LOG.txt, then starts afresh.
    OpenResult open(const QString& workingDir);
    bool isOpen() const { return m_thread.joinable(); }

    void append(const QByteArray& gbk); // returns at once
    void clear();                       // the work log was emptied
    // A clean close: the log's block goes to LOG.txt (or the fallback folder) and the journal is
    // retired, one step as the next start sees it. blockLine: the block's first line
    // (exportBlockLine()); a run that did not close is recovered under a plain "导出数据".
    ExportResult exportAndRetire(const LogStore& log, const QString& workingDir, const QString& fallbackDir,
                                 const QString& blockLine = kExportBlockLine);

private:
    struct Op {
        bool truncate = false;
        QByteArray bytes;
    };
    struct Header {
        quint32 flags = 0;
        BlockMark mark;
    };

    void run();
    void stop();
    void apply(const std::deque<Op>& batch);
    bool writeOut();
    bool writeHeader();
    OpenResult recoverLeft();
    void retire();
    void notify(const Event& event);

    QString m_path;
    QString m_workingDir;
    std::unique_ptr<FolderLock> m_lock;
    std::function<void(const Event&)> m_listener;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Op> m_queue;
    bool m_stop = false;

    // The writer's own, or the UI thread's while no writer runs.
    RegularFile m_file;
    Header m_header;
    bool m_framed = true; // the file has a header (one from an older console has none)
    bool m_recoverFirst = false;
    qint64 m_written = 0;   // bytes of the log in the file
    QByteArray m_unwritten; // bytes of the log not yet in the file, in order
    bool m_dirty = false;
};

} // namespace core
