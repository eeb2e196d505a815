// The bridge transport switch and continuous playback, over either link.

#include "core/console_controller.h"

#include "bridge/bridge_link.h"
#include "protocol/frame.h"

namespace core {

namespace {

const char* const kSecondsMessage = QT_TRANSLATE_NOOP("core::ConsoleController", "请输入大于等于1的整数");

} // namespace

void ConsoleController::Option4_Click()
{
    useTransport(FrameSender::Transport::Bridge);
    m_feed.transportChanged();
    m_v.messages->showMessage(bridgeMessage());
    FindTheHid();
    sendTextChanged();
}

bool ConsoleController::FindTheHid()
{
    const bool found = m_bridge.discover();
    showLinkStatus();
    return found;
}

void ConsoleController::bridgeAcknowledged()
{
    // The bridge is polled in both modes; its 0x5E moves a run on only when frames go to it.
    if (usbMode() && m_playback.onBridgeAcknowledged())
        runStateChanged();
}

void ConsoleController::Text2_Change()
{
    const QString seconds = m_v.playbackSeconds->text();
    if (!ContinuousPlayback::secondsAccepted(seconds)) {
        m_v.messages->showMessage(tr(kSecondsMessage));
        m_v.playbackSeconds->setText(QString());
        return;
    }
    rememberChoice([&seconds](RememberedSettings& r) { r.setSeconds(seconds); });
}

void ConsoleController::Command3_Click()
{
    if (!m_playback.start(m_v.playbackSeconds->text()))
        m_v.messages->showMessage(tr(kSecondsMessage));
    updateRunStatus();
}

void ConsoleController::Timer1_Timer()
{
    updateRunStatus();
}

} // namespace core
