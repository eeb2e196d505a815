/*
 * Carries one serial link through opening, loss and recovery, and turns the bytes it receives into
 * replies. Opening a port stores the device's identity or the reason for the failure; a loss
 * starts a repeating timer that compares that identity with whatever now holds the device's name.
 * Received bytes pass through the burst gatherer, are read in one go and leave as separate reply
 * signals. The status and notice texts are built on demand from this shared state, so state is
 * updated before a status change is announced.
 */
#include "core/serial_port.h"

#include "serial/burst_gatherer.h"
#include "serial/line_settings.h"
#include "tools/record_reason.h"

#include <QFileInfo>

namespace core {

SerialPort::SerialPort(serial::SerialLink& link, QObject* parent)
    : QObject(parent), m_link(link), m_bursts(std::make_unique<serial::BurstGatherer>(link)),
      m_lostWatch(std::make_unique<demo::QtStepTimer>())
{
    connect(&m_link, &serial::SerialLink::lost, this, &SerialPort::deviceLost);
    connect(m_bursts.get(), &serial::BurstGatherer::burstComplete, this, &SerialPort::burstGathered);
}

// Defined here because the header only forward-declares BurstGatherer, and unique_ptr needs the
// complete type to delete it.
SerialPort::~SerialPort() = default;

void SerialPort::setWatchTimer(std::unique_ptr<demo::StepTimer> timer)
{
    // Taken before the swap, so a watch in progress carries on with the new timer, starting a full
    // period afresh.
    const bool watching = m_lost && m_recoverable && !m_link.isOpen();
    m_lostWatch->cancel();
    m_lostWatch = std::move(timer);
    if (watching)
        armWatch();
}

void SerialPort::armWatch()
{
    m_lostWatch->start(kWatchPeriodMs, [this] { watchLostDevice(); });
}

SerialPort::Opened SerialPort::choose(int comNumber)
{
    if (m_link.isOpen())
        m_link.close();
    // Cleared before open(), whose status text would otherwise still report a loss; cancelling the
    // watch keeps it from reopening the former device. An out-of-range number such as 0 still
    // closes and reopens, but on the current number.
    m_lost = false;
    m_lostWatch->cancel();
    if (comNumber >= 1 && comNumber <= serial::kPortCount)
        m_comNumber = comNumber;
    return open();
}

SerialPort::Opened SerialPort::open()
{
    Opened result;
    result.device = m_portMap.device(m_comNumber);
    // An empty device name short-circuits, so the link is never asked and result.error keeps its
    // NotFound default.
    result.ok = !result.device.isEmpty() &&
                m_link.open(result.device, m_link.baudRate(), &result.error, &result.reason);
    // A failed open leaves the identity of the last device that did open.
    if (result.ok)
        m_portIdentity = m_identify(result.device);
    if (result.ok)
        m_closed = Closed::None;
    else if (result.device.isEmpty())
        m_closed = Closed::NoDevice;
    else
        m_closed = result.error == serial::OpenError::Busy ? Closed::Busy : Closed::OpenFailed;
    m_closedDevice = result.device;
    m_closedReason = result.reason;
    tellStatus();
    return result;
}

void SerialPort::setBaudRate(int baudRate)
{
    m_link.setBaudRate(baudRate);
    tellStatus();
}

void SerialPort::close()
{
    m_lostWatch->cancel();
    m_bursts->cancel();
    if (m_link.isOpen())
        m_link.close();
}

void SerialPort::deviceLost(const QString& reason)
{
    if (m_lost)
        return;
    m_lost = true;
    // The watch looks for this saved name, so changing the port map meanwhile does not redirect
    // it.
    m_lostDevice = m_link.device();
    m_closed = Closed::Lost;
    m_closedReason = reason;
    m_bursts->cancel();
    // Both strings go into one arg call, so a "%3" inside the device name is not taken for a
    // placeholder.
    Q_EMIT logLine(QStringLiteral("串口设备已断开：COM%1（%2），串口已关闭：%3")
                       .arg(m_comNumber)
                       .arg(m_lostDevice, tools::recordReason(reason)));
    // Must be set before tellStatus(), since statusText() uses it to choose between waiting and
    // asking for a new choice.
    m_recoverable = m_portIdentity.checkable();
    if (m_recoverable)
        armWatch(); // about once a second
    else
        Q_EMIT logLine(QStringLiteral("COM%1（%2）不是可识别的USB串口设备，重新出现时无法确认是同一设备，"
                                      "不会自动重新打开；请重新选择端口")
                           .arg(m_comNumber)
                           .arg(m_lostDevice));
    tellStatus();
}

void SerialPort::watchLostDevice()
{
    // Returning without arming ends the watch, for instance when the port was opened some other
    // way.
    if (!m_lost || m_link.isOpen())
        return;
    // Another device under the same name (another adapter, another program's terminal) is
    // left alone; the watch goes on for the one that was lost.
    if (!serial::portPresent(m_lostDevice) || !serial::sameDevice(m_portIdentity, m_identify(m_lostDevice))) {
        armWatch();
        return;
    }
    serial::OpenError error;
    QString reason;
    // A device that is back but cannot be opened yet is tried again next period, without a log
    // line.
    if (!m_link.open(m_lostDevice, m_link.baudRate(), &error, &reason)) {
        armWatch();
        return;
    }
    m_lost = false;
    m_closed = Closed::None;
    Q_EMIT logLine(
        QStringLiteral("串口设备已恢复：COM%1（%2），串口已重新打开").arg(m_comNumber).arg(m_lostDevice));
    tellStatus();
}

QString SerialPort::statusText() const
{
    const QString device = m_portMap.device(m_comNumber);
    // Whole sentences, one a state, so that a translation can word each as a whole.
    const char* sentence = nullptr;
    if (m_link.isOpen())
        sentence = QT_TR_NOOP("COM%1 → %2，%3 波特，已打开");
    else if (m_lost && m_recoverable)
        sentence = QT_TR_NOOP("COM%1 → %2，%3 波特，设备已断开，等待重新连接");
    else if (m_lost)
        sentence = QT_TR_NOOP("COM%1 → %2，%3 波特，设备已断开，请重新选择端口");
    else
        sentence = QT_TR_NOOP("COM%1 → %2，%3 波特，已关闭");
    return tr(sentence)
        .arg(m_comNumber)
        .arg(device.isEmpty() ? tr("无对应设备") : device)
        .arg(m_link.baudRate());
}

QString SerialPort::notSentNotice(Wording wording) const
{
    // The record is Chinese in every language, with the system's reason as the record gives it.
    const bool record = wording == Wording::Record;
    const auto words = [&](const char* sentence) {
        return record ? QString::fromUtf8(sentence) : tr(sentence);
    };
    const QString reason = record ? tools::recordReason(m_closedReason) : m_closedReason;
    switch (m_closed) {
    // Also the case after close() on a port that had opened, since close() leaves m_closed alone;
    // the general sentence at the end serves it.
    case Closed::None:
        break;
    case Closed::NoDevice:
        return words(QT_TR_NOOP("本帧未发出：串口未打开（COM%1 无对应设备）")).arg(m_comNumber);
    case Closed::Busy:
        return words(QT_TR_NOOP("本帧未发出：串口未打开（%1：被其他程序占用）")).arg(m_closedDevice);
    case Closed::OpenFailed:
        return words(QT_TR_NOOP("本帧未发出：串口未打开（%1：%2）")).arg(m_closedDevice, reason);
    case Closed::Lost:
        return words(QT_TR_NOOP("本帧未发出：串口未打开（设备已断开：%1）")).arg(reason);
    }
    return words(QT_TR_NOOP("本帧未发出：串口未打开"));
}

void SerialPort::tellStatus()
{
    Q_EMIT statusChanged(statusText());
}

void SerialPort::setInterpretReplies(bool interpret)
{
    const bool turnedOn = interpret && !m_interpretReplies;
    // Stored before readWaiting(), which tests it. Passing true twice reads nothing extra.
    m_interpretReplies = interpret;
    if (turnedOn)
        readWaiting();
}

void SerialPort::bytesArrived()
{
    if (m_interpretReplies)
        m_bursts->bytesArrived();
}

void SerialPort::readWaiting()
{
    if (m_interpretReplies && m_link.isOpen() && m_link.bytesAvailable() > 0)
        bytesArrived();
}

void SerialPort::burstGathered()
{
    // Either may have changed while the burst was gathering. With interpretation off, the bytes
    // stay in the link for readWaiting() to pick up.
    if (!m_interpretReplies || !m_link.isOpen())
        return;
    const QByteArray burst = m_link.readAll();
    if (burst.isEmpty())
        return;
    // Taken once, so three replies in one burst carry the same time.
    const QDateTime arrivedAt = QDateTime::currentDateTime();
    for (const serial::ReplyLine& line : serial::interpretBurst(burst, QString()))
        Q_EMIT replyLine(line, arrivedAt);
}

} // namespace core
