// The bridge transport switch and continuous playback, over either link.

#include "core/console_controller.h"

#include "bridge/bridge_link.h"
#include "protocol/frame.h"

#include <cmath>

namespace core {

namespace {

const char* const kSecondsMessage = QT_TRANSLATE_NOOP("core::ConsoleController", "请输入大于等于1的整数");

} // namespace

void ConsoleController::Option4_Click()
{
    useTransport(FrameSender::Transport::Bridge);
    chipLinkChanged();
    m_v.messages->showMessage(bridgeMessage());
    FindTheHid();
    sendTextChanged();
}

bool ConsoleController::FindTheHid()
{
    return m_bridge.discover();
}

void ConsoleController::bridgeAcknowledged()
{
    if (!m_playback.pending())
        return;
    // Move on to the rest of the text; synthesis trims it to what one frame carries.
    view::TextBox& box = *m_v.Text3;
    const int start = box.selStart() + box.selLength();
    box.setSelection(start, box.length() - start);
    if (box.selLength() != 0)
        Command6_Click();
    m_playback.setPending(box.selStart() + box.selLength() < box.length());
    runStateChanged();
}

void ConsoleController::Text2_Change()
{
    const QString seconds = m_v.Text2->text();
    for (const QChar c : seconds) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            m_v.messages->showMessage(tr(kSecondsMessage));
            m_v.Text2->setText(QString());
            return;
        }
    }
    // The countdown a run shows is no choice of the user's.
    if (seconds != m_secondsShown)
        rememberChoice([&seconds](RememberedSettings& r) { r.setSeconds(seconds); });
}

void ConsoleController::Command3_Click()
{
    const QString seconds = m_v.Text2->text();
    if (!seconds.isEmpty()) {
        // A box that still shows the countdown of a run holds what is left of it, not what
        // the user typed; the typed number comes back when the countdown ends.
        if (seconds != m_secondsShown)
            m_secondsTyped = seconds;
        m_secondsShown = seconds;
        m_playback.startCountdown(seconds.toDouble());
    }
    if (m_playback.secondsLeft() > 0) {
        Command6_Click();
        m_playback.setPending(true);
    } else {
        m_v.messages->showMessage(tr(kSecondsMessage));
    }
    updateRunStatus();
}

void ConsoleController::Timer1_Timer()
{
    m_playback.countDown();
    showCountdown();
    updateRunStatus();
}

void ConsoleController::showCountdown()
{
    // A box the user has typed into since is left alone.
    if (m_secondsShown.isEmpty() || m_v.Text2->text() != m_secondsShown)
        return;
    if (m_playback.counting()) {
        m_secondsShown = QString::number(std::ceil(m_playback.secondsLeft()));
        m_v.Text2->setText(m_secondsShown);
    } else {
        m_secondsShown.clear();
        m_v.Text2->setText(m_secondsTyped);
    }
}

} // namespace core
