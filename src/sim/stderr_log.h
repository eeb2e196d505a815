#pragma once
// Log lines for a program whose work must never wait for its log (the virtual chip answering on
// its pseudo terminal). line() only queues; a thread of its own writes the queue to the
// descriptor. While nobody reads it (a pipe nobody empties) the queue is bounded: lines beyond
// it are dropped and counted, and once writing goes through again one line says how many were
// lost. Each line begins with the local time it was queued at, to the millisecond
// ("21:04:05.123 -> 41"), so that the chip's side can be set beside another program's record;
// lines that carry a time of their own (JSON) are written as they are.

#include <QByteArray>
#include <memory>

namespace sim {

class StderrLog {
public:
    static constexpr qsizetype kDefaultBacklogBytes = 256 * 1024;

    enum class Stamp { TimeOfDay, None };
    explicit StderrLog(int fd = 2, qsizetype maxBacklogBytes = kDefaultBacklogBytes,
                       Stamp stamp = Stamp::TimeOfDay);
    // Gives the writer a moment to empty the queue; never waits for a reader that does not read.
    ~StderrLog();
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

    void line(const QByteArray& text); // text without its time and line end; returns at once
    quint64 dropped() const;           // lines dropped so far
    // True when everything queued has been written within timeoutMs (for tests and the exit).
    bool drain(int timeoutMs);

    struct State;
    static constexpr qsizetype kStampBytes = 13; // "HH:mm:ss.zzz "

private:
    std::shared_ptr<State> m_state;
};

} // namespace sim
