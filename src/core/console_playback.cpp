// The bridge transport switch and continuous playback, over either link.

#include "core/console_controller.h"

#include "bridge/bridge_link.h"
#include "protocol/frame.h"

namespace core {

namespace {

const QString kSecondsMessage = QStringLiteral("请输入大于等于1的整数");

} // namespace

void ConsoleController::Option4_Click()
{
    MaxTextBytes = frame::kBridgeMaxTextBytes;
    UsbMode = true;
    m_v.messages->showMessage(QString::number(MaxTextBytes) + BridgeNotice);
    FindTheHid();
    sendTextChanged();
}

bool ConsoleController::FindTheHid()
{
    return m_bridge->FindTheHid();
}

void ConsoleController::bridgeAcknowledged()
{
    if (!ContinuePending)
        return;
    // Move on to the rest of the text; synthesis trims it to what one frame carries.
    view::TextBox& box = *m_v.Text3;
    const int start = box.selStart() + box.selLength();
    box.setSelection(start, box.length() - start);
    if (box.selLength() != 0)
        Command6_Click();
    ContinuePending = box.selStart() + box.selLength() < box.length();
}

void ConsoleController::Text2_Change()
{
    const QString seconds = m_v.Text2->text();
    for (const QChar c : seconds) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            m_v.messages->showMessage(kSecondsMessage);
            m_v.Text2->setText(QString());
            return;
        }
    }
}

void ConsoleController::Command3_Click()
{
    const QString seconds = m_v.Text2->text();
    if (!seconds.isEmpty()) {
        ContinueSeconds = seconds.toDouble();
        m_timer1.start();
    }
    if (ContinueSeconds > 0) {
        Command6_Click();
        ContinuePending = true;
    } else {
        m_v.messages->showMessage(kSecondsMessage);
    }
}

void ConsoleController::Timer1_Timer()
{
    ContinueSeconds -= 1;
    if (!(ContinueSeconds > 0)) {
        ContinuePending = false;
        m_timer1.stop();
    }
}

} // namespace core
