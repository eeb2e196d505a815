#pragma once
// The USB-SPI bridge transport: discovery, the report exchange and the reply reader.
//
// A frame handed to send() is cut into 33-byte reports (bridge_reports.h) and written one after
// the other. After each full report the link waits for the bridge's 0x5E before it writes the
// next one; the wait is a state, not a loop: send() returns at once, the acknowledgement (or
// the 500 ms bound, or the bridge vanishing) moves the frame on. A frame sent while another is
// on its way is queued and goes out, in order, as soon as the last report of the frame before it
// is written, so that the bridge never sees two frames' reports interleaved. abort() (the window
// closes) ends every wait and drops the queue.
//
// 0x5E means "the board has taken a full report". A full report's wait ends at the first 0x5E
// read after that report was written. Nothing is awaited, owed or counted for a last or a short
// report: some boards answer last reports too, some do not, and a frame never waits for that
// answer. A board that answers last reports may have its late 0x5E for one frame's end read
// while the next frame's first full report waits, and release it early; the board has taken that
// report's predecessor by then, and no frame is cut for it. A 0x5E read while no full report
// waits releases nothing; it is told (idleAcknowledged): continuous playback moves on there.
//
// A board that does not answer a full report within the bound: the frame's remaining reports are
// written without waiting, so that what the board hands on is the whole frame its length field
// announces, and the next frame starts on a board that holds nothing of it. The link says so in
// a notice that names the bridge and the frame. Only when the bridge is gone is nothing more
// written: the frame is given up, with "USB连接失败" and two log lines.
//
// Input reports are read on a thread of their own (hid_reader.h). The UI thread only takes what
// is already queued, and is told when there is something: on the reader's queued signal every
// report that has come is handled at once, one after the other in the order they came, whether
// or not a frame is waiting for its acknowledgement. Nothing polls: a quiet bridge costs the UI
// thread nothing.
//
// One device stays open between writes. Before every write the enumeration is checked for it, so
// a bridge that was unplugged is reported at once and one plugged in later is found, without a
// new pair of handles per report.
//
// The link tells the console what happened through its signals. None is emitted from inside a
// step (a send, a report read, the bound running out): each step leaves the link at rest and
// queues what it has to say; the queue is delivered, in order, when the step is over and before
// the call returns. So a listener may show a modal box, send, or abort() from any signal: a step
// it starts meanwhile finds the link at rest and its own news behind what was queued before, so
// the order the user sees stays that of the events (the box, then the work-log lines). After an
// acknowledgement that ends a wait the link goes on writing the frame only once acknowledged()
// has been delivered, so what a listener sends from it goes behind the frame on its way.

#include "bridge/bridge_reports.h"
#include "bridge/hid_device.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace bridge {

class HidReader;

class BridgeLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultAckTimeoutMs = 500;

    enum class WriteResult { Written, NoBridge, Failed };

    // The backend is not owned; it outlives the link.
    explicit BridgeLink(HidBackend& backend, QObject* parent = nullptr);
    ~BridgeLink() override;

    // Keeps the open device while the enumeration still lists it, else opens the first listed
    // bridge that opens. Without one it says "USB连接失败" (and logs why a listed bridge could
    // not be opened). Starts the reader on success.
    bool discover();
    // Bytes 0..frameLastIndex of frame, now or after the frames before it.
    void send(const QByteArray& frame, int frameLastIndex);
    // Takes at most one queued input report and interprets the code at index 1. Never waits.
    void readReport();
    // The window is closing: ends any wait, drops the queued frames, closes the device.
    void abort();

    void setAckTimeoutMs(int ms) { m_ackTimeout.setInterval(std::max(1, ms)); }
    int ackTimeoutMs() const { return m_ackTimeout.interval(); }
    bool present() const { return m_present; }
    QString devicePath() const { return m_devicePath; }
    // A full report has been written and its 0x5E has not come yet.
    bool awaitingAck() const { return m_state == State::AwaitingAck; }
    // A frame is on its way (or waiting behind one that is).
    bool sending() const { return m_state != State::Idle; }
    // Frames waiting behind the current one.
    int heldFrames() const { return m_queue.empty() ? 0 : int(m_queue.size()) - 1; }
    bool deviceOpen() const { return bool(m_device); }
    // Why the last discovery or write failed, as the device layer put it.
    QString lastError() const { return m_lastError; }
    quint64 droppedReports() const;

Q_SIGNALS:
    // A modal message with an OK button only.
    void message(const QString& text);
    // One work-log line (without its CR LF); moveCaret: the log's caret goes to the end.
    void logLine(const QString& line, bool moveCaret);
    // Every 0x5E, after the wait it ends (if any) is over and before the frame goes on.
    void acknowledged();
    // A 0x5E read while no full report waits and nothing is left to write: every frame handed to
    // send() has had its last report written before it. Continuous playback moves on here.
    void idleAcknowledged();
    // The board did not acknowledge a full report in time; the text names the bridge and the
    // frame, whose remaining reports went without waiting. Also told as a log line.
    void notice(const QString& text);
    // Input reports are waiting, or the device was lost (queued from the reader thread).
    void inputActivity();
    // The code of an input report that has a log line (0x5E is told as acknowledged), after it.
    void replyCode(std::uint8_t code);
    // The last report of the oldest frame handed to send() has been written, or the frame was
    // given up; frames are told in the order they were sent.
    void frameDone();

private:
    enum class State {
        Idle,        // nothing to write: the queue is empty
        Writing,     // the front frame is on its way, no wait in progress
        AwaitingAck, // a full report of the front frame waits for its 0x5E
    };

    // Writes the front frame's reports until one waits for its acknowledgement, then the frames
    // behind it, until the queue is empty.
    void writeOn();
    // One report: discovery first; without a bridge the work log gets "操作失败请先联接" and
    // nothing is written.
    WriteResult writeReport(QByteArray& report);
    bool find(); // discover() without the delivery
    void acknowledgement();
    void ackTimedOut();
    // The front frame is given up: a message and two lines are queued, the frame dropped.
    void giveUp(const QString& reason);
    void popFront();
    bool deviceStillListed(const QList<HidDeviceInfo>& listed) const;
    std::optional<QByteArray> takeReport();
    bool readOneReport(); // false when nothing was queued
    // Handles every queued report, in order, while a bridge has been found.
    void reportsArrived();
    bool reportsQueued() const;
    // A reader that stopped early leaves reports queued, and the reader signals only when its
    // queue turns from empty to non-empty: they are handled on the next turn of the event loop.
    void handleQueuedSoon();
    void closeDevice();
    // What a step has to say, delivered in order once it is over.
    void say(std::function<void()> news);
    void deliver();

    HidBackend& m_backend;
    std::unique_ptr<HidDevice> m_device;
    std::unique_ptr<HidReader> m_reader;
    std::deque<QByteArray> m_leftover; // reports a closed reader had queued, still to be read
    State m_state = State::Idle;
    struct Frame {
        QList<BridgeReport> reports;
        QByteArray head; // its first bytes, for the notice
        qsizetype size = 0;
    };
    std::deque<Frame> m_queue;  // the front frame is the one on its way
    qsizetype m_nextReport = 0; // the first of the front frame not yet written
    bool m_unanswered = false;  // the front frame's wait ran out: the rest goes without waiting
    std::deque<std::function<void()>> m_news;
    QTimer m_ackTimeout;
    QString m_devicePath;
    QString m_lastError;
    quint64 m_droppedBefore = 0;
    bool m_present = false;
};

} // namespace bridge
