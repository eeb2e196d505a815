// The serial side of the controller: port choice, line speed, a vanished device, replies.

#include "core/console_controller.h"

#include "protocol/frame.h"
#include "serial/line_settings.h"
#include "serial/burst_gatherer.h"
#include "serial/reply_interpreter.h"
#include "serial/serial_link.h"

#include <QFileInfo>

namespace core {

namespace {

const QString kPortMessage = QStringLiteral("串口不存在或被占用,若电脑没有串口，请使用USB转串口设备");

} // namespace

bool ConsoleController::serialOpen() const
{
    return m_serial.isOpen();
}

int ConsoleController::baudRateFromList() const
{
    const int index = m_v.Combo2->currentIndex();
    if (index < 0 || index >= int(serial::kLineSpeeds.size()))
        return m_serial.baudRate();
    return serial::kLineSpeeds[index].baudRate;
}

void ConsoleController::Combo1_Click()
{
    m_playback.cancel();
    runStateChanged();
    if (m_serial.isOpen())
        m_serial.close();
    m_serialLost = false;
    m_lostPortWatch.stop();
    const int index = m_v.Combo1->currentIndex();
    if (index >= 0 && index < serial::kPortCount)
        ComPortNumber = qint16(index + 1);
    openPort(false);
}

bool ConsoleController::openPort(bool quiet)
{
    const QString device = m_portMap.device(ComPortNumber);
    serial::OpenError error = serial::OpenError::NotFound;
    QString reason;
    const bool opened = !device.isEmpty() && m_serial.open(device, m_serial.baudRate(), &error, &reason);
    updatePortStatus();
    if (opened || quiet)
        return opened;
    m_v.messages->showMessage(kPortMessage);
    if (error == serial::OpenError::Permission) {
        appendLogLine(QStringLiteral("串口%1无访问权限（%2）。解决方法：把当前用户加入 dialout 组"
                                     "（sudo usermod -aG dialout $USER），重新登录后再选择端口。")
                          .arg(device, reason));
    }
    return false;
}

void ConsoleController::Combo2_Click()
{
    // Only the PC's side changes; an open port keeps running at the new speed.
    m_serial.setBaudRate(baudRateFromList());
    updatePortStatus();
}

void ConsoleController::Option3_Click()
{
    MaxTextBytes = frame::kSerialMaxTextBytes;
    m_sender.setTransport(FrameSender::Transport::Serial);
    sendTextChanged();
}

void ConsoleController::serialLostDevice(const QString& reason)
{
    if (m_serialLost)
        return;
    m_serialLost = true;
    m_lostDevice = m_serial.device();
    m_bursts->cancel();
    appendLogLine(QStringLiteral("串口设备已断开：COM%1（%2），串口已关闭：%3")
                      .arg(ComPortNumber)
                      .arg(m_lostDevice, reason));
    updatePortStatus();
    // The same device is watched for, about once a second; another device is never taken.
    m_lostPortWatch.start();
}

void ConsoleController::watchLostPort()
{
    if (!m_serialLost || m_serial.isOpen() || !QFileInfo::exists(m_lostDevice)) {
        if (!m_serialLost)
            m_lostPortWatch.stop();
        return;
    }
    serial::OpenError error;
    QString reason;
    if (!m_serial.open(m_lostDevice, m_serial.baudRate(), &error, &reason))
        return;
    m_serialLost = false;
    m_lostPortWatch.stop();
    appendLogLine(
        QStringLiteral("串口设备已恢复：COM%1（%2），串口已重新打开").arg(ComPortNumber).arg(m_lostDevice));
    updatePortStatus();
}

void ConsoleController::updatePortStatus()
{
    const QString device = m_portMap.device(ComPortNumber);
    QString state;
    if (m_serial.isOpen())
        state = QStringLiteral("已打开");
    else if (m_serialLost)
        state = QStringLiteral("设备已断开，等待重新连接");
    else
        state = QStringLiteral("已关闭");
    const QString text = QStringLiteral("COM%1 → %2，%3 波特，%4")
                             .arg(ComPortNumber)
                             .arg(device.isEmpty() ? QStringLiteral("无对应设备") : device)
                             .arg(m_serial.baudRate())
                             .arg(state);
    if (m_v.status)
        m_v.status->setPortStatus(text);
    Q_EMIT portStatusChanged(text);
}

void ConsoleController::MSComm1_OnComm()
{
    // With "回传解释" cleared the bytes stay unread in the port.
    if (!m_v.Check1->isChecked())
        return;
    m_bursts->bytesArrived();
}

void ConsoleController::Check1_Click()
{
    // Ticked again: what waited unread meanwhile is read as the next burst, without waiting
    // for the chip to send more.
    if (m_v.Check1->isChecked() && m_serial.isOpen() && m_serial.bytesAvailable() > 0)
        MSComm1_OnComm();
}

void ConsoleController::burstGathered()
{
    if (!m_v.Check1->isChecked() || !m_serial.isOpen())
        return;
    const QByteArray burst = m_serial.readAll();
    if (burst.isEmpty())
        return;
    const QList<serial::ReplyLine> lines = serial::interpretBurst(burst, m_log.hexPrefix());
    for (const serial::ReplyLine& line : lines) {
        appendLogLine(line.line);
        if (line.idle && m_playback.pending()) {
            Command6_Click();
            if (m_playback.secondsLeft() > 0)
                m_playback.setPending(true);
        }
    }
}

} // namespace core
