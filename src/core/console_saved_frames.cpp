// The saved frames of the controller (常用帧): one sent at a click or a key, a repeat of it that
// paces itself by the chip's answers (core/frame_repeat.h).

#include "core/console_controller.h"

#include "protocol/frame.h"
#include "session/session_record.h"
#include "text/encoder.h"

namespace core {

std::optional<QByteArray> ConsoleController::savedFrameBytes(const tools::ListedFrame& saved)
{
    if (!saved.isText)
        return saved.bytes.isEmpty() ? std::nullopt : std::optional(saved.bytes);
    const text::EncodeResult result =
        text::encodeText(saved.text, saved.encoding, MaxTextBytes, text::tableDir(m_paths.programDir));
    if (result.status != text::EncodeResult::Status::Ok) {
        m_v.messages->showMessage(result.message);
        return std::nullopt;
    }
    return frame::synthesis(std::uint8_t(saved.encoding), result.bytes);
}

void ConsoleController::sendSavedFrame(const tools::ListedFrame& saved)
{
    m_playback.end();
    m_repeat.stop();
    const std::optional<QByteArray> bytes = savedFrameBytes(saved);
    if (!bytes)
        return;
    if (saved.repeat == 1) {
        sendSaved(*bytes);
        return;
    }
    m_repeat.start(*bytes, saved.waitMs, saved.repeat);
}

void ConsoleController::stopSavedFrame()
{
    m_repeat.stop();
}

bool ConsoleController::sendSaved(const QByteArray& bytes)
{
    bool notSent = false;
    const QMetaObject::Connection told =
        connect(&m_sender, &FrameSender::notSent, this, [&] { notSent = true; });
    FrameBuff = bytes;
    m_sender.send(FrameBuff);
    disconnect(told);
    if (notSent)
        return false;
    // On the serial line the answer is due a second after the frame's last byte has left; on the
    // bridge a second after its last report is written (frameDone).
    if (m_sender.transport() == FrameSender::Transport::Serial)
        m_repeat.onWire(int((session::lineMicros(bytes.size(), m_port.baudRate()) + 999) / 1000));
    return true;
}

} // namespace core
