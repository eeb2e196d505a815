#pragma once
// The USB-SPI bridge transport: discovery, the report exchange and the reply reader.
//
// A frame handed to send() is cut into 33-byte reports (bridge_reports.h) and written one after
// the other. After each full report the sender waits for the bridge's 0x5E in a bounded local
// event loop, so timers, serial notifications and the operator's clicks keep running during
// the wait; a frame that one of them sends meanwhile is held back and goes out, in order, once
// the current frame is complete, so that the bridge never sees two frames' reports interleaved.
//
// Input reports are read on a thread of their own (hid_reader.h). The UI thread only takes what
// is already queued, and is told when there is something: on the reader's queued signal every
// report that has come is handled at once, one after the other in the order they came, whether
// or not a send is waiting. An acknowledgement handled that way ends the wait just as one the
// wait reads for itself. Nothing polls: a quiet bridge costs the UI thread nothing.
//
// One device stays open between writes. Before every write the enumeration is checked for it, so
// a bridge that was unplugged is reported at once and one plugged in later is found, without a
// new pair of handles per report.

#include "bridge/bridge_reports.h"
#include "bridge/hid_device.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

namespace bridge {

class HidReader;

// What the link needs from the console.
class BridgeHost {
public:
    virtual ~BridgeHost() = default;
    // A modal message with an OK button only.
    virtual void showMessage(const QString& text) = 0;
    // One work-log line; the host adds CR LF, and moves the caret to the end when asked.
    virtual void appendLogLine(const QString& line, bool moveCaret) = 0;
    // Every 0x5E, after AwaitingBridgeReply has gone to 0; continuous playback moves on here.
    virtual void bridgeAcknowledged() = 0;
};

class BridgeLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultAckTimeoutMs = 500;

    enum class WriteResult { Written, NoBridge, Failed };

    // Neither the backend nor the host is owned; both outlive the link.
    BridgeLink(HidBackend& backend, BridgeHost& host, QObject* parent = nullptr);
    ~BridgeLink() override;

    // ---- window variables of the bridge ----
    bool BridgePresent = false;
    QString BridgeDevicePath;
    quint8 AwaitingBridgeReply = 0;

    // Discovery: keeps the open device while the enumeration still lists it, else opens the
    // first listed bridge that opens. Without one it shows "USB连接失败" (and logs why a listed
    // bridge could not be opened). Starts the reader on success.
    bool FindTheHid();
    // The bridge branch of DispatchFrame: bytes 0..frameLastIndex of frame.
    void send(const QByteArray& frame, int frameLastIndex);
    // Discovery, then one report (index 0 set to the report id). Without a bridge the work log
    // gets "操作失败请先联接" and nothing is written.
    WriteResult WriteBridgeReport(QByteArray& report);
    // Takes at most one queued input report and interprets the code at index 1. Never waits.
    void ReadBridgeReport();
    // The window is closing: ends any wait, drops the frames held back, closes the device.
    void abort();

    void setAckTimeoutMs(int ms) { m_ackTimeoutMs = std::max(1, ms); }
    int ackTimeoutMs() const { return m_ackTimeoutMs; }
    bool sending() const { return m_sending; }
    int heldFrames() const { return int(m_held.size()); }
    bool deviceOpen() const { return bool(m_device); }
    // Why the last discovery or write failed, as the device layer put it.
    QString lastError() const { return m_lastError; }
    quint64 droppedReports() const;

Q_SIGNALS:
    // Input reports are waiting, or the device was lost (queued from the reader thread).
    void inputActivity();

private:
    enum class AckOutcome { Acknowledged, TimedOut, Lost, Aborted };

    bool sendReports(QList<BridgeReport>& reports, quint64 epoch);
    AckOutcome awaitAck(quint64 epoch);
    void abandonFrame(const QString& reason);
    void closeBoardFrame();
    bool deviceStillListed(const QList<HidDeviceInfo>& listed) const;
    std::optional<QByteArray> takeReport();
    bool readOneReport(); // false when nothing was queued
    // Handles every queued report, in order, while a bridge has been found.
    void reportsArrived();
    bool reportsQueued() const;
    // A reader that stopped early (the acknowledgement came first) leaves reports queued, and
    // the reader signals only when its queue turns from empty to non-empty: they are handled
    // on the next turn of the event loop instead.
    void handleQueuedSoon();
    void closeDevice();

    HidBackend& m_backend;
    BridgeHost& m_host;
    std::unique_ptr<HidDevice> m_device;
    std::unique_ptr<HidReader> m_reader;
    std::deque<QByteArray> m_leftover; // reports a closed reader had queued, still to be read
    std::deque<QList<BridgeReport>> m_held;
    QEventLoop* m_waitLoop = nullptr;
    QString m_lastError;
    quint64 m_epoch = 0; // bumped by abort(): a send in progress then stops where it is
    quint64 m_droppedBefore = 0;
    int m_ackTimeoutMs = kDefaultAckTimeoutMs;
    bool m_sending = false;
    bool m_handlingPosted = false;
};

} // namespace bridge
