/*
 * Runs a virtual chip behind a serial device or pseudo-terminal. Bytes read from the port go into
 * the chip with the current chip time; pump() then reports the frames, passes on the output, at
 * once or through the late queue, and sets the timer for the next deadline. So a call that moves
 * the chip on has to be followed by pump(). The chip's deadlines run in scaled time, late answers
 * and line drops in real time.
 */
#include "sim/device_chip.h"

#include "serial/pty_port.h"
#include "sim/pty_chip.h"

#include <QSerialPort>

#include <algorithm>
#include <climits>
#include <cmath>

namespace sim {

namespace {

const QByteArray kStandbyFrame = QByteArray::fromHex("FD000122");

} // namespace

DeviceChip::DeviceChip(ChipFaults faults, QObject* parent)
    : QObject(parent), m_faults(faults), m_refusal(faults), m_garbler(faults.garbleEvery)
{
    for (QTimer* timer : {&m_deadline, &m_lateTimer, &m_reopenTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_chip.advance(chipNowMs());
        pump();
    });
    connect(&m_lateTimer, &QTimer::timeout, this, &DeviceChip::sendLate);
    connect(&m_reopenTimer, &QTimer::timeout, this, &DeviceChip::reopen);
    // Frames are queued as copies, since a view does not own its bytes; pump() emits them once the
    // chip's call has returned.
    m_chip.setFrameHook([this](QByteArrayView frame, VirtualChip::FrameOutcome outcome) {
        m_frames.append({frame.toByteArray(), outcome});
    });
    if (m_faults.refuseEvery > 0 || m_faults.refuseShare > 0)
        m_chip.setRefusal([this](QByteArrayView) { return m_refusal.refuse(); });
    m_chip.setBusyAfterSpeechMs(m_faults.busyAfterMs);
    m_chip.setSilent(m_faults.neverAnswer);
    m_clock.start();
}

DeviceChip::~DeviceChip()
{
    releasePort();
}

void DeviceChip::setTimeScale(double scale)
{
    // Written as a negation so that NaN is refused too; the earlier scale then stays.
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    m_scale = std::min(scale, PtyChip::kMaxTimeScale);
    // As on the pty: a pause inside a frame stays 100 ms of real time when the clock runs fast.
    m_chip.setStallMs(qint64(std::ceil(double(VirtualChip::kStallMs) * std::max(1.0, m_scale))));
}

qint64 DeviceChip::chipNowMs() const
{
    return qint64(double(m_clock.nsecsElapsed()) * m_scale / 1e6);
}

bool DeviceChip::open(const QString& device, int baudRate, QString* error)
{
    if (m_open) {
        if (error)
            *error = QStringLiteral("already open");
        return false;
    }
    // Kept for reopen(), which needs the same device and speed after a dropped line.
    m_device = device;
    m_baudRate = baudRate;
    if (!openPort(error))
        return false;
    m_open = true;
    m_chip.powerOn(chipNowMs());
    if (m_faults.startInStandby) {
        // As after a standby frame at power-on: nothing of it is told or sent.
        m_chip.receive(kStandbyFrame, chipNowMs());
        m_chip.takeOutput();
        m_frames.clear();
    }
    pump();
    return true;
}

// Shared by open() and reopen(). m_port is set on success alone, and the signals are connected
// after the port has opened, so a failed open is told by the return value and not through
// portError() or lineLost().
bool DeviceChip::openPort(QString* error)
{
    if (serial::PtyPort::isPseudoTerminal(m_device)) {
        auto* pty = new serial::PtyPort(this);
        if (!pty->open(m_device, m_baudRate, error)) {
            delete pty;
            return false;
        }
        connect(pty, &serial::PtyPort::lost, this, &DeviceChip::lineLost);
        m_port = pty;
    } else {
        auto* port = new QSerialPort(m_device, this);
        port->setBaudRate(m_baudRate);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);
        if (!port->open(QIODevice::ReadWrite)) {
            if (error)
                *error = port->errorString();
            delete port;
            return false;
        }
        connect(port, &QSerialPort::errorOccurred, this, &DeviceChip::portError);
        m_port = port;
    }
    connect(m_port, &QIODevice::readyRead, this, &DeviceChip::readPort);
    // A due drop waits for the write buffer; this handler carries it out when the last bytes have
    // gone.
    connect(m_port, &QIODevice::bytesWritten, this, [this] {
        if (m_dropDue && m_port && m_port->bytesToWrite() == 0)
            dropLine();
    });
    return true;
}

void DeviceChip::close()
{
    // reopen() tests this flag, so a reopen timer still running after close() does nothing.
    m_open = false;
    releasePort();
}

bool DeviceChip::isOpen() const
{
    return m_open;
}

void DeviceChip::readPort()
{
    if (!m_port)
        return;
    const QByteArray bytes = m_port->readAll();
    if (!bytes.isEmpty())
        m_chip.receive(bytes, chipNowMs());
    pump();
}

void DeviceChip::portError()
{
    auto* port = qobject_cast<QSerialPort*>(m_port);
    if (!port)
        return;
    switch (port->error()) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        break;
    default:
        return;
    }
    // The adapter unplugged, or the far end of a pty closed: QSerialPort says so as a read error
    // over and over. The first one ends the line for good.
    lineLost(port->errorString());
}

void DeviceChip::lineLost(const QString& reason)
{
    close();
    Q_EMIT stopped(QStringLiteral("%1 is gone: %2").arg(m_device, reason));
}

void DeviceChip::pump()
{
    // The list is taken whole, so a slot that leads back into pump() does not report the same
    // frames again.
    const auto frames = std::exchange(m_frames, {});
    for (const auto& [frame, outcome] : frames) {
        Q_EMIT frameReceived(frame, outcome);
        // With dropLineEvery at 3, frames 3, 6 and 9 set the mark; the drop itself comes later, so
        // that the answer can leave first.
        if (m_faults.dropLineEvery > 0 && ++m_framesSeen % quint64(m_faults.dropLineEvery) == 0)
            m_dropDue = true;
    }
    QByteArray out = m_chip.takeOutput();
    if (!out.isEmpty()) {
        if (m_faults.answerLateMs > 0) {
            // The delay is the same for each entry, so the queue stays in order of due time. A
            // running timer is left alone, since restarting it would hold up the earlier entry.
            m_late.append({realNowMs() + m_faults.answerLateMs, std::move(out)});
            if (!m_lateTimer.isActive())
                m_lateTimer.start(m_faults.answerLateMs);
        } else {
            send(std::move(out));
        }
    }
    if (m_dropDue && m_port && m_port->bytesToWrite() == 0 && m_late.isEmpty())
        dropLine();
    schedule();
}

void DeviceChip::send(QByteArray bytes)
{
    // While the line is down what the chip says is lost, as on a line that is cut.
    if (!m_port)
        return;
    // Garbled before trimming, so bytes cut off below still count towards every Nth, while bytes
    // lost on a closed line do not.
    m_garbler.garble(bytes);
    if (m_port->bytesToWrite() + bytes.size() > kMaxUnsentBytes)
        bytes.truncate(std::max<qsizetype>(0, kMaxUnsentBytes - m_port->bytesToWrite()));
    if (bytes.isEmpty())
        return;
    m_port->write(bytes);
    Q_EMIT bytesSent(bytes);
}

void DeviceChip::sendLate()
{
    const qint64 now = realNowMs();
    while (!m_late.isEmpty() && m_late.first().first <= now)
        send(m_late.takeFirst().second);
    // With entries due at 1000 and 1040 and the timer firing at 1003, the first is sent and the
    // timer starts again for 37 ms.
    if (!m_late.isEmpty())
        m_lateTimer.start(int(std::max<qint64>(0, m_late.first().first - now)));
    else if (m_dropDue && m_port && m_port->bytesToWrite() == 0)
        dropLine();
}

void DeviceChip::schedule()
{
    const qint64 deadline = m_chip.nextDeadlineMs();
    if (deadline < 0) {
        m_deadline.stop();
        return;
    }
    // Rounded up so that the timer does not aim short of the deadline: 50 chip ms at scale 20 are
    // 2.5 real ms, so it waits 3. A deadline already past gives 0.
    const double realMs = std::ceil(double(deadline - chipNowMs()) / m_scale);
    m_deadline.start(int(std::clamp(realMs, 0.0, double(INT_MAX))));
}

void DeviceChip::dropLine()
{
    m_dropDue = false;
    if (!m_port)
        return;
    // m_open stays true, which tells reopen() that the line is to come back; the chip's clock runs
    // on meanwhile.
    releasePort();
    Q_EMIT lineDropped(m_faults.dropLineMs);
    m_reopenTimer.start(m_faults.dropLineMs);
}

void DeviceChip::reopen()
{
    if (!m_open || m_port)
        return;
    QString error;
    // The chip is not powered on again here, so its state outlasts the gap.
    if (!openPort(&error)) {
        close();
        Q_EMIT stopped(QStringLiteral("%1 could not be opened again: %2").arg(m_device, error));
        return;
    }
    Q_EMIT lineReopened();
}

void DeviceChip::releasePort()
{
    if (!m_port)
        return;
    // The port may be given up from inside one of its own signals: the loop deletes it.
    m_port->disconnect(this);
    m_port->close();
    m_port->deleteLater();
    // A null m_port is how the other methods know that the line is down.
    m_port = nullptr;
}

} // namespace sim
