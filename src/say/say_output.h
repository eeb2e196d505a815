#pragma once
// What tqx-say prints on standard output: every frame sent and every reply, in the work log's
// own lines, or with --json one object a line with the time in milliseconds since the start
// (monotonic), for scripts that measure the chip:
//   {"t":12.500,"sent":"FD 00 06 01 01 C4 E3 BA C3"}
//   {"t":15.900,"reply":"41","text":"接收成功","frame":1,"ms":2.150}
//   {"t":18.000,"summary":{"frames":1,"accepted":1,…}}
// A reply names the frame it answers (1-based) and the milliseconds since that frame's
// estimated end on the wire (session/session_record.h pairs them).
// Lines are written whole and flushed at once, so a pipe sees each as it happens. A line waits
// for room in an output that is full (a pipe nobody reads), but never past an interrupt: once
// one is pending, what does not fit is dropped, so that Ctrl+C always gets to the stop frame.
// A regular file always has room: it is written at once, whatever is pending.

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <optional>

namespace serial {
struct ReplyLine;
}

namespace session {
struct Summary;
}

namespace say {

// The frame a reply was paired with: its number from 1, the time since its end on the wire.
struct Pairing {
    qsizetype frame = 0;
    double ms = 0;
};

class Output {
public:
    Output(std::FILE* out, bool json);

    // A descriptor that is readable while an interrupt waits to be handled; -1 for none.
    void setInterruptFd(int fd) { m_interruptFd = fd; }
    // From now on nothing waits for room: the run is ending.
    void stopWaiting() { m_waits = false; }

    // The output's clock, in nanoseconds since the start.
    qint64 now() const { return m_clock.nsecsElapsed(); }

    void sent(QByteArrayView frame);
    // atNs: when the reply's burst arrived (now() then), so that the lines of one burst share
    // their time; -1 for now.
    void reply(const serial::ReplyLine& line, std::optional<Pairing> pairing = std::nullopt,
               qint64 atNs = -1);
    // The line reply() writes, for a caller that writes several lines at once.
    QString replyText(const serial::ReplyLine& line, std::optional<Pairing> pairing = std::nullopt,
                      qint64 atNs = -1) const;
    // The last line with --json; nothing otherwise.
    void summary(const session::Summary& summary);
    // Text of the caller's own, whole lines with their LF; printUtf8 takes it as UTF-8 already,
    // for a caller that writes many lines a second.
    void print(const QString& text) { writeUtf8(text.toUtf8()); }
    void printUtf8(QByteArrayView text) { writeUtf8(text); }

private:
    void write(const QString& text) { writeUtf8(text.toUtf8()); }
    void writeUtf8(QByteArrayView text);
    QString stamp(qint64 atNs = -1) const;

    std::FILE* m_out;
    bool m_json;
    int m_interruptFd = -1;
    bool m_waits = true;
    signed char m_regularFile = -1; // the output is a regular file, which never waits; -1: not yet known
    QElapsedTimer m_clock;
};

// A JSON string literal of `s`, quotes included.
QString jsonString(const QString& s);

} // namespace say
