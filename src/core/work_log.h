#pragma once
// The work log: the exact text it shows (every line ended by CR LF), held once in a compact
// store (log_store.h) that the log box shows from, the journal beside LOG.txt while the console
// runs, and the export to LOG.txt at the end. Text is only ever appended at the end, in constant
// time; the box, the text and the journal always hold the same lines.

#include "log/log_export.h"
#include "log/log_store.h"
#include "serial/reply_interpreter.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace view {
class LogBox;
}

namespace core {

class LogJournal;

class WorkLog {
public:
    // The box is not owned; it outlives the log.
    WorkLog(view::LogBox& box, QString workingDir, QString fallbackDir);
    ~WorkLog();
    WorkLog(const WorkLog&) = delete;
    WorkLog& operator=(const WorkLog&) = delete;

    // Takes the folder's journal. What it found of an earlier run (recovered, unusable, held
    // by another console) is returned as a notice for the user, not written into the log,
    // which records the line only; empty when there is nothing to tell.
    QString openJournal();
    // Where the journal's later news goes (a large journal recovered after the start-up, a disk
    // that is full or takes the journal again): `notice` is called on the thread of `context`,
    // while `context` lives. Set before openJournal().
    void setLaterNotices(QObject* context, std::function<void(const QString&)> notice);

    // One line; CR LF is added. moveCaret: the box's caret goes to the end.
    void appendLine(const QString& line, bool moveCaret = true);
    // "发出一帧，字节数 count" and the first count bytes of frame, each behind the hex prefix.
    void recordFrame(QByteArrayView frame, int count);
    // The line of the store where the last frame's record begins; -1 before the first.
    qint64 lastFrameLine() const { return m_lastFrameLine; }
    // A reply of the chip, its code behind the hex prefix ("<---- 返回：0x41  接收成功"), stamped
    // with the time it arrived.
    void recordReply(const serial::ReplyLine& reply, const QDateTime& arrivedAt);
    // With times shown, what the status bar told of a frame, as a line of the record (nothing
    // while times are not shown): the frame never reached the line, for the reason `notice`
    // ("（本帧未发出：串口未打开）", right after its record); the frame whose record begins at
    // `frameLine` was not answered ("（无应答：" and the time of that record "）"), when its record
    // has a time.
    void recordNotSent(const QString& notice);
    void recordUnanswered(qint64 frameLine);
    // Empties the text, the box and the journal.
    void clear();

    // "0x" before every byte the log shows, or nothing.
    void setHexPrefix(bool shown);
    const QString& hexPrefix() const { return m_hexPrefix; }
    // "[yyyy-MM-dd HH:mm:ss.zzz] " in local time before every record from now on (a frame's
    // record on its first line), or nothing. The stamps never go backwards within a run: a
    // clock set back, or an hour repeated at the end of summer time, repeats the last stamp.
    void setTimeStamps(bool shown) { m_timeStamps = shown; }
    bool timeStamps() const { return m_timeStamps; }
    // The local wall clock the stamps read; tests replace it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The whole text, made from the store when it has changed since the last call (for tests
    // and tools; the box, the journal and the export never need it, so a running console holds
    // the text once).
    const QString& text() const;
    const LogStore& store() const { return m_store; }

    // Appends the log to LOG.txt (or, failing that, to a file of its own in the fallback
    // folder) and ends the journal; a log that went nowhere stays in the journal for the next
    // start. The result says where it went and what to tell the user. Once only: later calls
    // write nothing and report success.
    ExportResult exportOnce();

private:
    void append(const QString& chunk);
    QString stamp() { return stamp(m_clock()); }
    QString stamp(const QDateTime& at);

    view::LogBox& m_box;
    QString m_workingDir;
    QString m_fallbackDir;
    LogStore m_store;
    mutable QString m_textMade;
    mutable qint64 m_textMadeBytes = 0;
    QString m_hexPrefix;
    bool m_timeStamps = false;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QString m_lastStamp;
    qint64 m_lastFrameLine = -1;
    std::unique_ptr<LogJournal> m_journal;
    QPointer<QObject> m_noticeContext;
    std::function<void(const QString&)> m_laterNotice;
    bool m_exported = false;
};

} // namespace core
