// The virtual chip's clock, voice and traffic, and the line's time that bytes take to cross; the
// line it sits on is the platform's (pty_chip_posix.cpp: a pseudo terminal; pty_chip_win.cpp: a
// named pipe).

#include "sim/pty_chip.h"

#include "sim/line_sampling.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace sim {

namespace {

constexpr int kBitsPerByte = 10;

} // namespace

PtyChip::PtyChip(QObject* parent) : PtyChip(VirtualChip::Options{}, parent) {}

PtyChip::PtyChip(VirtualChip::Options options, QObject* parent)
    : QObject(parent), m_chip(options), m_deadlineTimer(new QTimer(this))
{
    m_deadlineTimer->setSingleShot(true);
    m_deadlineTimer->setTimerType(Qt::PreciseTimer);
    connect(m_deadlineTimer, &QTimer::timeout, this, &PtyChip::onDeadline);
    m_chip.setFrameHook([this](QByteArrayView frame, VirtualChip::FrameOutcome outcome) {
        m_frames.append({frame.toByteArray(), outcome});
    });
    m_clock.start();
}

PtyChip::~PtyChip()
{
    releaseDevice();
}

void PtyChip::close()
{
    if (!isOpen())
        return;
    releaseDevice();
    Q_EMIT stopped();
}

bool PtyChip::isOpen() const
{
    return m_master >= 0;
}
QString PtyChip::slavePath() const
{
    return m_slavePath;
}

void PtyChip::setTimeScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    scale = std::min(scale, kMaxTimeScale);
    // Rebase so that chip time stays continuous across the change.
    m_chipBaseNs = chipNowNs();
    m_clock.restart();
    m_scale = scale;
    if (m_voice)
        m_voice->setTimeScale(scale);
    // A host's pause inside a frame is real time (its scheduling, the pty handing a long frame
    // over in pieces): a faster clock speeds up speech but must not make an ordinary gap look
    // like a stalled frame, so the stall stays 100 real ms when the clock runs fast.
    m_chip.setStallMs(qint64(std::ceil(double(VirtualChip::kStallMs) * std::max(1.0, scale))));
    if (isOpen())
        schedule();
}

double PtyChip::timeScale() const
{
    return m_scale;
}

qint64 PtyChip::chipNowMs() const
{
    return chipNowNs() / 1'000'000;
}

qint64 PtyChip::chipNowNs() const
{
    return m_chipBaseNs + qint64(double(m_clock.nsecsElapsed()) * m_scale);
}

void PtyChip::setBaudRate(int baud)
{
    m_baud = std::max(0, baud);
}

VirtualChip& PtyChip::chip()
{
    return m_chip;
}
const VirtualChip& PtyChip::chip() const
{
    return m_chip;
}
qsizetype PtyChip::unsentBytes() const
{
    return m_unsent.size();
}

void PtyChip::enableVoice(ChipVoiceOptions options, ChipVoiceFactory factory)
{
    if (m_voice || m_voiceFactory || !factory)
        return;
    m_voiceOptions = std::move(options);
    m_voiceFactory = std::move(factory);
    m_chip.setVoiced(true);
}

ChipVoice* PtyChip::voice() const
{
    return m_voice.get();
}

bool PtyChip::makeVoice()
{
    if (m_voice)
        return true;
    if (!m_voiceFactory)
        return false;
    m_voiceOptions.timeScale = m_scale;
    ChipVoiceHost host;
    host.playedOut = [this](quint64 id) {
        m_chip.speechPlayedOut(id, chipNowMs());
        step();
    };
    host.notice = [this](const QString& text) { Q_EMIT voiceNotice(text); };
    host.wavFailed = [this](const QString& reason) { Q_EMIT wavFailed(reason); };
    QString error;
    m_voice = std::exchange(m_voiceFactory, {})(m_voiceOptions, std::move(host), &error);
    if (m_voice)
        return true;
    // The chip goes on as a chip without a voice: what it is saying now ends when its estimate says.
    m_chip.dropVoice(chipNowMs());
    Q_EMIT voiceNotice(
        tr("虚拟芯片无法发声，按估计计时\n虚拟芯片无法发声：%1。它不出声地说话，时长按估计。").arg(error));
    return false;
}

void PtyChip::forwardToVoice()
{
    using Kind = VoiceCommand::Kind;
    const QList<VoiceCommand> commands = m_chip.takeVoiceCommands();
    auto from = commands.begin();
    // Until the chip first has something to say there is no voice to stop, pause or reset: a new
    // one starts silent, with every attribute at its default.
    if (!m_voice) {
        from = std::find_if(from, commands.end(), [](const VoiceCommand& c) {
            return c.kind == Kind::Speak || c.kind == Kind::Tags;
        });
        if (from == commands.end() || !makeVoice())
            return;
    }
    for (auto it = from; it != commands.end(); ++it)
        m_voice->perform(*it);
}

void PtyChip::pump()
{
    forwardToVoice();
    const auto frames = std::exchange(m_frames, {});
    for (const auto& [frame, outcome] : frames)
        Q_EMIT frameReceived(frame, outcome);
    const QByteArray out = m_chip.takeOutput();
    if (!isOpen())
        return;
    if (!out.isEmpty()) {
        Q_EMIT bytesSent(out);
        // What is on the line already arrives before the flood.
        for (const WireByte& b : std::exchange(m_outbound, {}))
            m_unsent.append(b.value);
        m_unsent.append(out);
        if (m_unsent.size() > kMaxUnsentBytes)
            m_unsent.truncate(kMaxUnsentBytes);
        writeMaster();
    }
    if (isOpen())
        schedule();
}

void PtyChip::step()
{
    forwardToVoice();
    const auto frames = std::exchange(m_frames, {});
    for (const auto& [frame, outcome] : frames)
        Q_EMIT frameReceived(frame, outcome);
    const QByteArray out = m_chip.takeOutput();
    if (!isOpen())
        return;
    if (!out.isEmpty()) {
        Q_EMIT bytesSent(out);
        // Bytes nobody reads are lost beyond the bound, as on a UART whose receiver never reads.
        const qsizetype room = kMaxUnsentBytes - qsizetype(m_outbound.size());
        const int line = lineBaudRate();
        putOnLine(m_outbound, m_outboundFreeNs,
                  QByteArrayView(out).first(std::clamp<qsizetype>(room, 0, out.size())),
                  m_baud > 0 ? m_baud : line, line);
        deliverOutbound();
    }
    if (isOpen())
        schedule();
}

void PtyChip::putOnLine(std::deque<WireByte>& line, qint64& freeNs, QByteArrayView bytes, int sentBaud,
                        int readBaud) const
{
    if (bytes.isEmpty())
        return;
    const double bitNs = 1e9 / double(sentBaud);
    const double start = double(std::max(chipNowNs(), freeNs));
    if (sentBaud == readBaud) {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            line.push_back(WireByte{bytes[i], qint64(start + double((i + 1) * kBitsPerByte) * bitNs)});
    } else {
        for (const SampledByte& b : sampleLine(bytes, sentBaud, readBaud))
            line.push_back(WireByte{char(b.value), qint64(start + b.endBits * bitNs)});
    }
    freeNs = qint64(start + double(bytes.size() * kBitsPerByte) * bitNs);
}

void PtyChip::deliverInbound()
{
    const qint64 now = chipNowNs();
    QByteArray arrived;
    while (!m_inbound.empty() && m_inbound.front().dueNs <= now) {
        arrived.append(m_inbound.front().value);
        m_inbound.pop_front();
    }
    if (!arrived.isEmpty())
        m_chip.receive(arrived, chipNowMs());
}

void PtyChip::deliverOutbound()
{
    const qint64 now = chipNowNs();
    const qsizetype before = m_unsent.size();
    while (!m_outbound.empty() && m_outbound.front().dueNs <= now) {
        if (m_unsent.size() < kMaxUnsentBytes)
            m_unsent.append(m_outbound.front().value);
        m_outbound.pop_front();
    }
    if (m_unsent.size() > before)
        writeMaster();
}

void PtyChip::onDeadline()
{
    deliverInbound();
    m_chip.advance(chipNowMs());
    deliverOutbound();
    step();
}

void PtyChip::schedule()
{
    std::optional<qint64> due;
    const auto consider = [&due](qint64 ns) { due = due ? std::min(*due, ns) : ns; };
    if (const qint64 deadline = m_chip.nextDeadlineMs(); deadline >= 0)
        consider(deadline * 1'000'000);
    if (!m_inbound.empty())
        consider(m_inbound.front().dueNs);
    if (!m_outbound.empty())
        consider(m_outbound.front().dueNs);
    if (!due) {
        disarmDeadline();
        return;
    }
    armDeadline(qint64(std::clamp(std::ceil(double(*due - chipNowNs()) / m_scale), 0.0, 9e18)));
}

void PtyChip::fail()
{
    close();
}

} // namespace sim
