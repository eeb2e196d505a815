#pragma once
// The USB-SPI bridge transport: discovery, the report exchange and the reply reader.
//
// A frame handed to send() is cut into 33-byte reports (bridge_reports.h) and written one after
// the other. After each full report the link waits for the bridge's 0x5E before it writes the
// next one; the wait is a state, not a loop: send() returns at once, the acknowledgement (or
// the 500 ms bound, or the bridge vanishing) moves the frame on. A frame sent while another is
// on its way is queued and goes out, in order, once the current frame is complete, so that the
// bridge never sees two frames' reports interleaved. A frame given up is told once (a message,
// two log lines), and the board is handed an empty last report so that the next frame arrives
// alone. abort() (the window closes) ends every wait and drops the queue.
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
// The link tells the console what happened through its signals; they are delivered directly,
// while the link is in a consistent state, and a listener may send from them.

#include "bridge/bridge_reports.h"
#include "bridge/hid_device.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <deque>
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
    // Discovery, then one report (index 0 set to the report id). Without a bridge the work log
    // gets "操作失败请先联接" and nothing is written.
    WriteResult writeReport(QByteArray& report);
    // Takes at most one queued input report and interprets the code at index 1. Never waits.
    void readReport();
    // The window is closing: ends any wait, drops the queued frames, closes the device.
    void abort();

    void setAckTimeoutMs(int ms) { m_ackTimeout.setInterval(std::max(1, ms)); }
    int ackTimeoutMs() const { return m_ackTimeout.interval(); }
    bool present() const { return m_present; }
    QString devicePath() const { return m_devicePath; }
    // A full report has been written and its 0x5E has not come yet.
    bool awaitingAck() const { return m_awaitingAck; }
    // A frame is on its way (or waiting behind one that is).
    bool sending() const { return m_sending; }
    // Frames waiting behind the current one.
    int heldFrames() const { return int(m_queue.size()); }
    bool deviceOpen() const { return bool(m_device); }
    // Why the last discovery or write failed, as the device layer put it.
    QString lastError() const { return m_lastError; }
    quint64 droppedReports() const;

Q_SIGNALS:
    // A modal message with an OK button only.
    void message(const QString& text);
    // One work-log line (without its CR LF); moveCaret: the log's caret goes to the end.
    void logLine(const QString& line, bool moveCaret);
    // Every 0x5E, after the wait it ends (if any) is over; continuous playback moves on here.
    void acknowledged();
    // Input reports are waiting, or the device was lost (queued from the reader thread).
    void inputActivity();
    // The code of an input report that has a log line (0x5E is told as acknowledged), after it.
    void replyCode(std::uint8_t code);
    // The last report of the oldest frame handed to send() has been written, or the frame was
    // given up; frames are told in the order they were sent. Told while the link goes on
    // sending: a listener only notes it.
    void frameDone();

private:
    // Writes the current frame's reports until one waits for its acknowledgement, then takes
    // the next frame, until the queue is empty.
    void advance();
    void ackTimedOut();
    // The frame in progress is given up: a message and two lines, then the next frame.
    void abandonFrame(const QString& reason);
    void closeBoardFrame();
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

    HidBackend& m_backend;
    std::unique_ptr<HidDevice> m_device;
    std::unique_ptr<HidReader> m_reader;
    std::deque<QByteArray> m_leftover; // reports a closed reader had queued, still to be read
    std::deque<QList<BridgeReport>> m_queue;
    QList<BridgeReport> m_current; // the frame on its way; empty between frames
    QString m_abandonReason;       // set: the frame on its way is given up for this reason
    qsizetype m_nextReport = 0;    // the first of m_current not yet written
    QTimer m_ackTimeout;
    QString m_devicePath;
    QString m_lastError;
    quint64 m_epoch = 0; // bumped by abort(): whatever was under way stops where it is
    quint64 m_droppedBefore = 0;
    bool m_present = false;
    bool m_awaitingAck = false;
    bool m_sending = false;
    bool m_advancing = false;
    bool m_handlingPosted = false;
};

} // namespace bridge
