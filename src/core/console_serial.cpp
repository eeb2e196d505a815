// The serial side of the front door: port choice, line speed, reply interpretation. The serial
// session (serial_port.h) owns the port and its state.

#include "core/console_controller.h"

#include "protocol/frame.h"
#include "serial/line_settings.h"
#include "serial/stale_lock.h"
#include "tools/record_reason.h"

namespace core {

namespace {

const char* const kPortMessage =
    QT_TRANSLATE_NOOP("core::ConsoleController", "串口不存在或被占用,若电脑没有串口，请使用USB转串口设备");

} // namespace

int ConsoleController::baudRateFromList() const
{
    const int index = m_v.lineSpeed->value();
    if (index < 0 || index >= int(serial::kLineSpeeds.size()))
        return m_port.baudRate();
    return serial::kLineSpeeds[index].baudRate;
}

void ConsoleController::Combo1_Click()
{
    m_playback.end();
    runStateChanged();
    const SerialPort::Opened opened = m_port.choose(m_v.port->value() + 1);
    // The last choice is the one remembered: a port that did not open, or a device that cannot
    // be told again, forgets the one before — but not in a run whose ports the command line
    // names (the emulator's pseudo terminal), which says nothing of the everyday adapter.
    const serial::DeviceIdentity chosen = opened.ok ? m_port.portIdentity() : serial::DeviceIdentity();
    if (m_paths.restorePort || chosen.checkable())
        rememberChoice([&](RememberedSettings& r) { r.setPort(chosen); });
    tellOpenFailure(opened);
}

bool ConsoleController::tellOpenFailure(const SerialPort::Opened& opened)
{
    if (opened.ok)
        return true;
    m_v.messages->showMessage(tr(kPortMessage));
    // A lock file left by a program that has ended, which this user may not remove.
    if (opened.error == serial::OpenError::Busy) {
        if (const auto stale = serial::staleLockOf(opened.device))
            notice(
                tr("串口%1被一个已结束的进程（PID %2）留下的锁文件%3占用；删除它即可再用此串口：sudo rm %3")
                    .arg(opened.device, QString::number(stale->pid), stale->path));
    }
    if (opened.error == serial::OpenError::Permission) {
        appendLogLine(QStringLiteral("串口%1无访问权限（%2）。解决方法：把当前用户加入 dialout 组"
                                     "（sudo usermod -aG dialout $USER），重新登录后再选择端口。")
                          .arg(opened.device, tools::recordReason(opened.reason)));
    }
    return false;
}

void ConsoleController::Combo2_Click()
{
    // Only the PC's side changes; an open port keeps running at the new speed.
    m_port.setBaudRate(baudRateFromList());
    rememberChoice([this](RememberedSettings& r) { r.setLineSpeed(m_v.lineSpeed->value()); });
}

void ConsoleController::Option3_Click()
{
    useTransport(FrameSender::Transport::Serial);
    m_feed.transportChanged();
    sendTextChanged();
}

void ConsoleController::MSComm1_OnComm()
{
    m_port.bytesArrived();
}

void ConsoleController::Check1_Click()
{
    // Ticked again: what waited unread meanwhile is read as the next burst, without waiting
    // for the chip to send more.
    m_port.setInterpretReplies(m_v.interpretReplies->isChecked());
}

void ConsoleController::replyReceived(const serial::ReplyLine& line, const QDateTime& arrivedAt)
{
    m_log.recordReply(line, arrivedAt);
    // A run over the bridge moves on at the bridge's 0x5E, never at the chip's idle reply.
    if (line.idle && !usbMode())
        m_playback.onIdleReply();
}

} // namespace core
