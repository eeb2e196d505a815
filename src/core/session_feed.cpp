#include "core/session_feed.h"

#include "bridge/bridge_link.h"
#include "core/frame_sender.h"
#include "core/serial_port.h"
#include "core/views.h"
#include "protocol/frame.h"
#include "session/chip_status.h"
#include "text/frame_text.h"
#include "text/gbk.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace core {

namespace {

constexpr int kChipTickMs = 100;

bool isFrame(QByteArrayView bytes)
{
    return bytes.size() >= frame::kHeaderSize - 1 && std::uint8_t(bytes[0]) == frame::kHead;
}

// How the bytes after a frame's header read as text: a synthesis says it in its fourth byte, a
// cache store is written in the encoding chosen in the window; other frames hold no text.
std::optional<std::uint8_t> textEncodingOf(QByteArrayView bytes, int cacheEncoding)
{
    if (!isFrame(bytes) || bytes.size() <= frame::kHeaderSize)
        return std::nullopt;
    switch (frame::Command(std::uint8_t(bytes[3]))) {
    case frame::Command::Synthesis:
        return std::uint8_t(bytes[4]);
    case frame::Command::CacheStore:
        return std::uint8_t(cacheEncoding);
    default:
        return std::nullopt;
    }
}

bool isKnownCommand(std::uint8_t command)
{
    switch (frame::Command(command)) {
    case frame::Command::Synthesis:
    case frame::Command::CacheStore:
    case frame::Command::Stop:
    case frame::Command::Pause:
    case frame::Command::Resume:
    case frame::Command::StatusQuery:
    case frame::Command::Standby:
    case frame::Command::CachePlay:
    case frame::Command::VersionQuery:
    case frame::Command::WakeUp:
        return true;
    default:
        return false;
    }
}

// A frame's label: the first characters of its text where the frame says how to read it (a
// hand-typed synthesis frame, a markup frame, a cache store); the first bytes in hex for bytes
// that are no frame or a command the chip does not know; nothing for a known control frame,
// which the timeline names by its command.
QString labelOf(QByteArrayView bytes, int cacheEncoding)
{
    if (!isFrame(bytes) || !isKnownCommand(std::uint8_t(bytes[3])))
        return QString::fromLatin1(
            bytes.first(std::min<qsizetype>(bytes.size(), 4)).toByteArray().toHex().toUpper());
    const std::optional<std::uint8_t> encoding = textEncodingOf(bytes, cacheEncoding);
    if (!encoding)
        return QString();
    const QByteArrayView text =
        bytes.sliced(frame::kHeaderSize)
            .first(std::min<qsizetype>(bytes.size() - frame::kHeaderSize, 2 * session::kLabelUnits));
    return text::decodeFrameText(text, *encoding).left(session::kLabelUnits);
}

} // namespace

SessionFeed::SessionFeed(FrameSender& sender, bridge::BridgeLink& bridge, SerialPort& port,
                         view::StatusBar* status, std::function<int()> cacheEncoding, Clock now,
                         QObject* parent)
    : QObject(parent), m_sender(sender), m_port(port), m_status(status),
      m_cacheEncoding(std::move(cacheEncoding)), m_now(std::move(now))
{
    if (!m_now) {
        m_clock.start();
        m_now = [this] { return session::Micros(m_clock.nsecsElapsed() / 1000); };
    }
    m_answerDeadline.setSingleShot(true);
    connect(&m_answerDeadline, &QTimer::timeout, this, &SessionFeed::answerDue);
    m_chipTick.setInterval(kChipTickMs);
    connect(&m_chipTick, &QTimer::timeout, this, &SessionFeed::showChipStatus);
    connect(&m_sender, &FrameSender::recorded, this, &SessionFeed::frameRecorded);
    // A frame the line never got cannot be answered.
    connect(&m_sender, &FrameSender::notSent, this, &SessionFeed::chipLinkChanged);
    connect(&m_port, &SerialPort::replyLine, this,
            [this](const serial::ReplyLine& line) { chipReplied(line.code); });
    connect(&bridge, &bridge::BridgeLink::replyCode, this, &SessionFeed::chipReplied);
    connect(&bridge, &bridge::BridgeLink::frameDone, this, &SessionFeed::bridgeFrameDone);
    // Another port, another line speed, the port lost or closed: what the chip does is unknown.
    connect(&m_port, &SerialPort::statusChanged, this, [this] {
        if (m_sender.transport() == FrameSender::Transport::Serial)
            chipLinkChanged();
    });
}

qint64 SessionFeed::frameLogLine(qsizetype index) const
{
    return index >= 0 && index < qsizetype(m_logLines.size()) ? m_logLines[size_t(index)] : -1;
}

qsizetype SessionFeed::frameAtLogLine(qint64 line) const
{
    const auto after = std::upper_bound(m_logLines.begin(), m_logLines.end(), line);
    return qsizetype(after - m_logLines.begin()) - 1;
}

void SessionFeed::setTimeScale(double scale, const QString& chipDevice)
{
    m_chipScale = scale;
    m_chipDevice = chipDevice;
    m_record.setTimeScale(scale);
}

void SessionFeed::clear()
{
    m_record.clear();
    m_bridgeFrames.clear();
    m_logLines.clear();
    m_logLines.shrink_to_fit();
    m_unsettled.clear();
    stepped();
}

void SessionFeed::stop()
{
    m_answerDeadline.stop();
    m_chipTick.stop();
}

void SessionFeed::frameRecorded(QByteArrayView frame, const QString& sentLabel, qint64 logLine)
{
    m_logLines.push_back(logLine);
    const session::Micros now = m_now();
    const bool bridge = m_sender.transport() == FrameSender::Transport::Bridge;
    const int cacheEncoding = m_cacheEncoding ? m_cacheEncoding() : 0;
    const QString label = !sentLabel.isEmpty() ? sentLabel : labelOf(frame, cacheEncoding);
    const qint64 wallMs = QDateTime::currentMSecsSinceEpoch();
    const std::optional<std::uint8_t> encoding = textEncodingOf(frame, cacheEncoding);
    if (bridge) {
        m_bridgeFrames.push_back(m_record.sent(frame, now, wallMs, std::nullopt, label, encoding));
    } else {
        // Only the virtual chip's line runs on its clock: another port is a real line.
        if (!m_chipDevice.isEmpty())
            m_record.setTimeScale(m_port.portMap().device(m_port.comNumber()) == m_chipDevice ? m_chipScale
                                                                                              : 1.0);
        m_record.sentOnLine(frame, now, wallMs, m_port.baudRate(), label, encoding);
    }
    m_unsettled.push_back(m_record.size() - 1);
    stepped();
}

void SessionFeed::bridgeFrameDone()
{
    if (m_bridgeFrames.empty())
        return;
    m_record.wireEnded(m_bridgeFrames.front(), m_now());
    m_bridgeFrames.pop_front();
    stepped();
}

void SessionFeed::chipReplied(std::uint8_t code)
{
    m_record.replied(code, m_now());
    stepped();
}

void SessionFeed::chipLinkChanged()
{
    // What fell due before the change was unanswered; what waits now is only given up.
    tellUnanswered();
    m_unsettled.clear();
    m_record.linkChanged();
    m_bridgeFrames.clear();
    stepped();
}

void SessionFeed::answerDue()
{
    // Replies that are not read (回传解释 cleared) say nothing of the chip.
    if (m_sender.transport() == FrameSender::Transport::Serial && !m_port.interpretReplies()) {
        tellUnanswered();
        m_unsettled.clear();
        m_record.linkChanged();
    } else
        m_record.expire(m_now());
    stepped();
}

void SessionFeed::tellUnanswered()
{
    // Verdicts are given in the order of the frames (the oldest waiting is answered or falls
    // due first), so the frames still pending are the last ones.
    while (!m_unsettled.empty()) {
        const qsizetype index = m_unsettled.front();
        const session::Verdict verdict = m_record.verdict(index);
        if (verdict == session::Verdict::Pending)
            break;
        m_unsettled.pop_front();
        if (verdict == session::Verdict::Unanswered)
            Q_EMIT frameUnanswered(index);
    }
}

void SessionFeed::stepped()
{
    tellUnanswered();
    if (const std::optional<session::Micros> due = m_record.nextDeadline()) {
        const session::Micros left = *due - m_now();
        // Rounded up: a deadline checked a little early would find nothing due yet.
        m_answerDeadline.start(int(std::clamp<session::Micros>((left + 999) / 1000, 0, 24 * 3600 * 1000)));
    } else {
        m_answerDeadline.stop();
    }
    if (m_record.state() == session::ChipState::Speaking) {
        if (!m_chipTick.isActive())
            m_chipTick.start();
    } else {
        m_chipTick.stop();
    }
    showChipStatus();
    Q_EMIT changed();
}

void SessionFeed::showChipStatus()
{
    if (m_status)
        m_status->setChipStatus(session::chipFieldText(m_record, m_now()));
}

} // namespace core
