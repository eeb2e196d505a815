#pragma once
// The virtual chip on a real serial line: a device (a USB serial adapter wired to a board's UART,
// or for tests one end of a pseudo terminal) opened at the board's speed, 8N1, no flow control,
// and the chip answering on it as the board's chip would. A pseudo terminal is opened as the
// console opens one (serial/pty_port.h), with no lock file in the system's lock folder. The UART gives the
// line its time; the chip's own clock (speech, the stall of a cut frame) is real time × the time scale. The
// chip has no voice here: its speech lasts what its estimate says.
//
// The faults of ChipFaults are played on demand: refusals and the busy time inside the chip,
// late, garbled and lost answers and the dropped line here. Everything runs on the event loop of
// the object's thread; nothing blocks.

#include "sim/chip_faults.h"
#include "sim/virtual_chip.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QIODevice;

namespace sim {

class DeviceChip : public QObject {
    Q_OBJECT
public:
    // Bytes waiting for a line that does not take them (flow control held by a pty nobody reads)
    // are kept up to this much; what comes after is lost.
    static constexpr qsizetype kMaxUnsentBytes = 1 << 20;

    explicit DeviceChip(ChipFaults faults = {}, QObject* parent = nullptr);
    ~DeviceChip() override;

    // Opens the device and powers the chip on (0x4A, unless it starts in standby). False with the
    // system's reason when the device cannot be opened.
    bool open(const QString& device, int baudRate, QString* error);
    void close();
    bool isOpen() const;

    void setTimeScale(double scale); // as PtyChip's, before open()
    VirtualChip& chip() { return m_chip; }

Q_SIGNALS:
    void frameReceived(const QByteArray& frame, sim::VirtualChip::FrameOutcome outcome);
    void bytesSent(const QByteArray& bytes); // as they are handed to the line
    void lineDropped(int ms);                // closed on purpose, to be opened again after ms
    void lineReopened();
    void stopped(const QString& reason); // the device went away or could not be opened again

private:
    bool openPort(QString* error);
    void readPort();
    void portError();
    void lineLost(const QString& reason);
    void pump();
    void send(QByteArray bytes);
    void sendLate();
    void schedule();
    void dropLine();
    void reopen();
    void releasePort();
    qint64 chipNowMs() const;
    qint64 realNowMs() const { return m_clock.elapsed(); }

    ChipFaults m_faults;
    VirtualChip m_chip;
    FrameRefusal m_refusal;
    ByteGarbler m_garbler;
    QIODevice* m_port = nullptr; // a serial port, or a pseudo terminal opened by hand
    QString m_device;
    int m_baudRate = 9600;
    bool m_open = false;    // between open() and close(), through a dropped line too
    bool m_dropDue = false; // the line drops once what was written is gone
    quint64 m_framesSeen = 0;

    QList<QPair<QByteArray, VirtualChip::FrameOutcome>> m_frames; // collected during receive
    QList<QPair<qint64, QByteArray>> m_late;                      // real time due, bytes
    QTimer m_deadline;
    QTimer m_lateTimer;
    QTimer m_reopenTimer;
    QElapsedTimer m_clock;
    double m_scale = 1.0;
};

} // namespace sim
