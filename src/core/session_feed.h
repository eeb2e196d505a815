#pragma once
// The session record's feeding, beside the work log and the serial port: every frame the
// sender records and every reply the serial port or the bridge link reads go into the record
// with their times, the frames on the bridge whose last report is not written yet are kept in
// order, and the status bar's chip field shows what the record says. Two timers, neither of
// them ticking while nothing is due: the answer's deadline (single shot at the oldest waiting
// frame's) and the chip field's 100 ms tick while the chip speaks. The status bar and the
// timeline read it; changed() after each step.

#include "session/session_record.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace bridge {
class BridgeLink;
}
namespace view {
class StatusBar;
}

namespace core {

class FrameSender;
class SerialPort;

class SessionFeed : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<session::Micros()>;

    // None of them is owned; all outlive the feed. status may be null (no chip field).
    // cacheEncoding: the encoding a cache store's text is read in, for the frame's label. now:
    // the record's monotonic clock; empty, the feed's own, started here.
    SessionFeed(FrameSender& sender, bridge::BridgeLink& bridge, SerialPort& port, view::StatusBar* status,
                std::function<int()> cacheEncoding, Clock now = {}, QObject* parent = nullptr);

    // Every frame sent and every reply, paired.
    const session::SessionRecord& record() const { return m_record; }
    // Where frame `index` of the record has its record in the work log (the line of
    // "发出一帧"), -1 for none; and the frame whose record is at `line` or the nearest before it.
    qint64 frameLogLine(qsizetype index) const;
    qsizetype frameAtLogLine(qint64 line) const;
    session::Micros now() const { return m_now(); }
    // The chip's clock runs `scale` times real time (SessionRecord::setTimeScale) for the frames
    // sent to the serial port of `chipDevice` (every port when it is empty); the others go on a
    // real line.
    void setTimeScale(double scale, const QString& chipDevice = {});

    // Frames go by the other link now: what the chip does is unknown.
    void transportChanged() { chipLinkChanged(); }
    // The work log was cleared: the record goes with it.
    void clear();
    // The console closes: no timer runs any more.
    void stop();

Q_SIGNALS:
    // A frame or a reply went into the record, a frame's answer fell due, or the record was
    // cleared with the log.
    void changed();
    // Frame `index` of the record was not answered within its bound (told once, in the order of
    // the frames; not for the frames a change of the link left unanswered).
    void frameUnanswered(qsizetype index);

private:
    void frameRecorded(QByteArrayView frame, const QString& sentLabel, qint64 logLine);
    void chipReplied(std::uint8_t code);
    void bridgeFrameDone();
    void chipLinkChanged();
    void answerDue();
    void stepped();        // arms the answer's deadline and the chip field's tick, shows the field
    void tellUnanswered(); // frameUnanswered for each frame whose answer fell due since the last step
    void showChipStatus();

    FrameSender& m_sender;
    SerialPort& m_port;
    view::StatusBar* m_status;
    std::function<int()> m_cacheEncoding;
    QElapsedTimer m_clock;
    Clock m_now;
    session::SessionRecord m_record;
    QTimer m_answerDeadline;              // single shot at the oldest waiting frame's deadline
    QTimer m_chipTick;                    // the seconds of 播音中, only while the chip speaks
    std::deque<qsizetype> m_bridgeFrames; // frames on the bridge whose last report is not written
    std::vector<qint64> m_logLines;       // each frame's first line in the work log, in the record's order
    std::deque<qsizetype> m_unsettled;    // frames whose verdict was pending at the last step, in order
    double m_chipScale = 1.0;
    QString m_chipDevice;
};

} // namespace core
