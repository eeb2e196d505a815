/*
 * Plays the device end of the serial line. receive() first lets overdue timers act, then consume()
 * gathers bytes in m_pending until a frame is whole, and handleFrame() finds the command in a
 * table, checks its parameters and calls its handler. Handlers change m_state and queue answers in
 * m_output through sendReply(); with a voice they also queue orders in m_voiceCommands. The stall
 * and the end of speech are plain times that advance() compares with the caller's clock, so the
 * times passed in must not run backwards.
 */
#include "sim/virtual_chip.h"

#include "protocol/frame.h"
#include "protocol/markup.h"
#include "protocol/reply_codes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sim {

namespace {

constexpr int kLengthEnd = 3; // head and the two length bytes
constexpr int kMaxSpeed = 10;
constexpr std::uint8_t kMaxEncoding = static_cast<std::uint8_t>(frame::Encoding::Utf16Be);
constexpr int kMaxSegment = VirtualChip::kCacheSegments - 1;
// Stands for any character outside ASCII after decoding: no part of a tag or a name.
constexpr QChar kNotAscii = QChar(0xFFFD);

// Each speed step scales the time per character by 2^(1/5): [s0] takes twice as long as the
// default [s5], [s10] half as long.
double charMs(double msPerChar, int speed)
{
    // With 250 ms at speed 5, speed 0 gives 250 * 2^1 = 500 ms, speed 10 gives 125 ms and speed 6
    // about 218 ms.
    return msPerChar * std::exp2(double(VirtualChip::kDefaultSpeed - speed) / 5.0);
}

// One QChar per character: an ASCII character as it is, any other as kNotAscii. The chip only
// needs to tell tags and prompt-tone names (ASCII) from everything else, and to count
// characters.
QString decodeCharacters(QByteArrayView text, std::uint8_t encoding)
{
    QString chars;
    chars.reserve(text.size());
    const auto byteAt = [&](qsizetype i) { return std::uint8_t(text[i]); };
    const bool utf16 = encoding == std::uint8_t(frame::Encoding::Utf16Le) ||
                       encoding == std::uint8_t(frame::Encoding::Utf16Be);
    if (!utf16) {
        // GB2312, GBK and Big5 alike: a byte from 0x81 on leads a two-byte character.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const std::uint8_t b = byteAt(i);
            if (b < 0x80) {
                chars += QChar(b);
                continue;
            }
            chars += kNotAscii;
            // The second byte is skipped whatever it is, so a trail byte equal to '[' in GBK or
            // Big5 cannot pass for the start of a tag. A lead byte at the very end still counts as
            // one character.
            if (b >= 0x81 && i + 1 < text.size())
                ++i;
        }
        return chars;
    }
    const bool little = encoding == std::uint8_t(frame::Encoding::Utf16Le);
    const auto unitAt = [&](qsizetype i) {
        return little ? std::uint16_t(byteAt(i) | (byteAt(i + 1) << 8))
                      : std::uint16_t((byteAt(i) << 8) | byteAt(i + 1));
    };
    // A trailing odd byte is no character.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const std::uint16_t u = unitAt(i);
        if (u < 0x80) {
            chars += QChar(u);
            continue;
        }
        chars += kNotAscii;
        // A surrogate pair is one character in four bytes; without skipping its second half it
        // would be counted, and timed, twice. A half without its partner counts as a character of
        // its own.
        const bool highSurrogate = u >= 0xD800 && u < 0xDC00;
        if (highSurrogate && i + 3 < text.size()) {
            const std::uint16_t next = unitAt(i + 2);
            if (next >= 0xDC00 && next < 0xE000)
                i += 2;
        }
    }
    return chars;
}

// The speed a tag's body sets, or -1 for tags that leave the speed alone.
int speedOfTag(QStringView body)
{
    if (body == u"d")
        return VirtualChip::kDefaultSpeed;
    // This leaves room for one or two digits, so level stays at 99 at most: "s7" gives 7, "s05"
    // gives 5, "s10" gives 10, while "s11" parses but fails the range test at the end.
    if (body.size() < 2 || body.size() > 3 || body[0] != u's')
        return -1;
    int level = 0;
    for (const QChar c : body.sliced(1)) {
        if (c < u'0' || c > u'9')
            return -1;
        level = level * 10 + (c.unicode() - u'0');
    }
    return level <= kMaxSpeed ? level : -1;
}

} // namespace

VirtualChip::VirtualChip(Options options) : m_options(options) {}

// m_output, the frame counters and m_utterance are left as they are. Because the utterance number
// goes on counting, a late speechPlayedOut() for speech from before the reset cannot match speech
// started after it.
void VirtualChip::powerOn(qint64 nowMs)
{
    Q_UNUSED(nowMs);
    m_pending.clear();
    m_lastByteMs = -1;
    m_state = State::Idle;
    m_lingering = false;
    m_speechEndMs = -1;
    m_pausedRemainingMs = 0;
    m_speed = kDefaultSpeed;
    m_cache.fill(QByteArray());
    tellVoice(VoiceCommand::Kind::Reset);
    sendReply(reply::kInitialized);
}

void VirtualChip::receive(QByteArrayView bytes, qint64 nowMs)
{
    // What fell due before these bytes arrived comes first: a stalled frame is given up before
    // the new bytes can be taken as its continuation.
    advance(nowMs);
    consume(bytes, nowMs);
}

void VirtualChip::advance(qint64 nowMs)
{
    // A stall needs strictly more than m_stallMs; speech ends on the millisecond itself. With the
    // last byte at 1000, a stall time of 100, speech due at 1050 and no busy time, one call at
    // 2000 sends 0x4F before 0x45; speech due at 1500 would come second.
    const bool stallDue = !m_pending.isEmpty() && nowMs - m_lastByteMs > m_stallMs;
    const bool speechDue = m_state == State::Speaking && m_speechEndMs >= 0 && nowMs >= m_speechEndMs;
    // Both due in one late call: keep the order in which they fell due.
    if (stallDue && speechDue && m_speechEndMs <= m_lastByteMs + m_stallMs) {
        expireSpeech(nowMs);
        expireStall(nowMs);
        return;
    }
    expireStall(nowMs);
    expireSpeech(nowMs);
}

QByteArray VirtualChip::takeOutput()
{
    return std::exchange(m_output, QByteArray());
}

qint64 VirtualChip::nextDeadlineMs() const
{
    qint64 next = -1;
    const auto consider = [&next](qint64 at) { next = next < 0 ? at : std::min(next, at); };
    // The extra millisecond matches the strict comparison in expireStall(): a last byte at 1000
    // with a stall time of 100 is due at 1101, and a host waking at 1100 would find nothing to do.
    // Speech timed by the voice has m_speechEndMs at -1 and gives no deadline.
    if (!m_pending.isEmpty())
        consider(m_lastByteMs + m_stallMs + 1);
    if (m_state == State::Speaking && m_speechEndMs >= 0)
        consider(m_speechEndMs);
    return next;
}

VirtualChip::State VirtualChip::state() const
{
    return m_state;
}

void VirtualChip::dropNextReply()
{
    m_dropNextReply = true;
}
void VirtualChip::garbleNextByte()
{
    m_garbleNextByte = true;
}
void VirtualChip::setSilent(bool silent)
{
    m_silent = silent;
}
bool VirtualChip::silent() const
{
    return m_silent;
}

void VirtualChip::injectBytes(QByteArrayView bytes)
{
    sendRaw(bytes);
}

// A generator state of zero would stay zero through the shifts, so seed 0 is replaced by a fixed
// constant. The bytes bypass sendReply(), so they leave a pending dropNextReply() armed, but they
// are lost while silent and can use up a garble.
void VirtualChip::injectGarbage(int count, quint32 seed)
{
    if (count <= 0)
        return;
    // xorshift32: the same seed gives the same garbage, so a failing test can be replayed.
    quint32 x = seed != 0 ? seed : 0x9E3779B9u;
    QByteArray garbage(count, Qt::Uninitialized);
    for (char& byte : garbage) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = char(x >> 24);
    }
    sendRaw(garbage);
}

QByteArray VirtualChip::cacheSegment(int index) const
{
    return index >= 0 && index < kCacheSegments ? m_cache[size_t(index)] : QByteArray();
}

int VirtualChip::speed() const
{
    return m_speed;
}
quint64 VirtualChip::framesAccepted() const
{
    return m_framesAccepted;
}
quint64 VirtualChip::framesRejected() const
{
    return m_framesRejected;
}

qint64 VirtualChip::remainingSpeechMs(qint64 nowMs) const
{
    switch (m_state) {
    case State::Speaking:
        return m_speechEndMs >= 0 ? std::max<qint64>(0, m_speechEndMs - nowMs) : 0;
    case State::Paused:
        return m_pausedRemainingMs;
    case State::Idle:
    case State::Standby:
        break;
    }
    return 0;
}

QByteArray VirtualChip::versionText()
{
    return QByteArrayLiteral("SV1.0");
}

void VirtualChip::setVoiced(bool voiced)
{
    m_voiced = voiced;
}
bool VirtualChip::voiced() const
{
    return m_voiced;
}

QList<VoiceCommand> VirtualChip::takeVoiceCommands()
{
    return std::exchange(m_voiceCommands, {});
}

// m_speechEndMs below 0 marks speech that waits for the voice. Once a report has started the busy
// time, that field holds a real time, so a repeated report for the same id changes nothing.
void VirtualChip::speechPlayedOut(quint64 id, qint64 nowMs)
{
    // The end of speech that was replaced, stopped or put to sleep is no news.
    if (m_state == State::Speaking && id == m_utterance && m_speechEndMs < 0)
        speechEnded(nowMs);
}

void VirtualChip::dropVoice(qint64 nowMs)
{
    if (!m_voiced)
        return;
    // Orders not yet fetched are thrown away, and the estimate kept by speakTexts() takes over.
    // Speech begun at 1000 and estimated at 4000 ms ends at 5000 if the voice is dropped at 2000;
    // dropped at 7000, it ends in the next advance().
    m_voiced = false;
    m_voiceCommands.clear();
    if (m_state == State::Speaking)
        m_speechEndMs = std::max(nowMs, m_voicedEndMs);
    else if (m_state == State::Paused)
        m_pausedRemainingMs = std::max<qint64>(0, m_voicedEndMs - nowMs);
}

void VirtualChip::setRefusal(RefusalHook hook)
{
    m_refusal = std::move(hook);
}

void VirtualChip::setBusyAfterSpeechMs(qint64 ms)
{
    m_busyAfterMs = std::max<qint64>(0, ms);
}

void VirtualChip::setStallMs(qint64 ms)
{
    m_stallMs = std::max<qint64>(0, ms);
}
qint64 VirtualChip::stallMs() const
{
    return m_stallMs;
}

void VirtualChip::setFrameHook(FrameHook hook)
{
    m_frameHook = std::move(hook);
}

// Tries a tag, then a prompt-tone name, then a single character at each position. A tag costs no
// time but changes the speed for what follows: [s0] and two Chinese characters at 250 ms per
// character take 2 * 500 = 1000 ms and leave speed 0.
VirtualChip::SpeechEstimate VirtualChip::estimateSpeech(QByteArrayView text, std::uint8_t encoding,
                                                        int startSpeed, const Options& options)
{
    SpeechEstimate estimate;
    estimate.endSpeed = std::clamp(startSpeed, 0, kMaxSpeed);
    const QString chars = decodeCharacters(text, encoding);
    for (qsizetype i = 0; i < chars.size();) {
        const QStringView rest = QStringView(chars).sliced(i);
        if (const qsizetype tag = markup::tagLength(rest)) {
            const QStringView body = rest.sliced(1, tag - 2);
            if (const int speed = speedOfTag(body); speed >= 0)
                estimate.endSpeed = speed;
            i += tag;
            continue;
        }
        estimate.spoken = true;
        if (const qsizetype tone = markup::promptToneLength(rest)) {
            estimate.ms += options.promptToneMs;
            i += tone;
            continue;
        }
        // Spaces and punctuation take as long as any other character.
        estimate.ms += charMs(options.msPerChar, estimate.endSpeed);
        ++i;
    }
    return estimate;
}

void VirtualChip::expireStall(qint64 nowMs)
{
    if (m_pending.isEmpty() || nowMs - m_lastByteMs <= m_stallMs)
        return;
    reject(std::exchange(m_pending, QByteArray()));
}

void VirtualChip::expireSpeech(qint64 nowMs)
{
    if (m_state == State::Speaking && m_speechEndMs >= 0 && nowMs >= m_speechEndMs)
        speechEnded(nowMs);
}

void VirtualChip::speechEnded(qint64 nowMs)
{
    // Runs twice when a busy time is set. The first call keeps the state at Speaking and moves the
    // end, so 300 ms after speech that ended at 5000 gives 5300; the second finds m_lingering set
    // and goes on to endSpeech().
    if (m_busyAfterMs > 0 && !m_lingering) {
        m_lingering = true;
        m_speechEndMs = nowMs + m_busyAfterMs;
        return;
    }
    endSpeech();
}

// A call may bring part of a frame or several. For FD 00 03 and three more bytes, the head is
// found, want is 3 - 1 = 2 for the length, then 3 + 3 - 3 = 3 for the content. A 0xFD inside the
// content is data, since a head is searched for only while m_pending is empty.
void VirtualChip::consume(QByteArrayView bytes, qint64 nowMs)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (m_pending.isEmpty()) {
            const qsizetype head = bytes.indexOf(char(frame::kHead), i);
            if (head < 0)
                return;
            m_pending.append(char(frame::kHead));
            m_lastByteMs = nowMs;
            i = head + 1;
            continue;
        }
        qsizetype want = kLengthEnd - m_pending.size();
        if (want <= 0)
            want = kLengthEnd + frame::lengthField(m_pending) - m_pending.size();
        const qsizetype take = std::min(want, bytes.size() - i);
        m_pending.append(bytes.sliced(i, take));
        m_lastByteMs = nowMs;
        i += take;
        if (m_pending.size() < kLengthEnd)
            continue;
        const int length = frame::lengthField(m_pending);
        // Rejected at once, because with nothing left to want the loop would take 0 bytes and
        // never move on.
        if (length == 0)
            reject(std::exchange(m_pending, QByteArray()));
        else if (m_pending.size() == kLengthEnd + length)
            completeFrame(nowMs);
    }
}

void VirtualChip::completeFrame(qint64 nowMs)
{
    // Moved out first: the local copy keeps the views in handleFrame() and the handlers valid, and
    // m_pending is already empty when hooks run.
    const QByteArray frameBytes = std::exchange(m_pending, QByteArray());
    handleFrame(frameBytes, nowMs);
}

void VirtualChip::handleFrame(QByteArrayView frameBytes, qint64 nowMs)
{
    using Check = bool (*)(QByteArrayView params);
    using Action = void (VirtualChip::*)(QByteArrayView params, qint64 nowMs);
    // minParams is tested before check, which reads p[0] unguarded, so a rule with a check needs a
    // minimum of at least 1.
    struct Rule {
        frame::Command command;
        int minParams;    // parameter bytes the command cannot do without
        Check check;      // nullptr: any parameters will do
        bool acknowledge; // answered 0x41 before anything else
        Action action;
    };
    static constexpr Check kEncodingByte = [](QByteArrayView p) {
        return std::uint8_t(p[0]) <= kMaxEncoding;
    };
    static constexpr Check kSegmentByte = [](QByteArrayView p) { return std::uint8_t(p[0]) <= kMaxSegment; };
    // The play byte holds the encoding in its low four bits and the play count in its high four,
    // so only the low half has a limit: 0x24 is two plays in encoding 4.
    static constexpr Check kPlayByte = [](QByteArrayView p) {
        return (std::uint8_t(p[0]) & 0x0F) <= kMaxEncoding;
    };
    static constexpr Rule kRules[] = {
        {frame::Command::Synthesis, 1, kEncodingByte, true, &VirtualChip::onSynthesis},
        {frame::Command::Stop, 0, nullptr, true, &VirtualChip::onStop},
        {frame::Command::Pause, 0, nullptr, true, &VirtualChip::onPause},
        {frame::Command::Resume, 0, nullptr, true, &VirtualChip::onResume},
        {frame::Command::StatusQuery, 0, nullptr, true, &VirtualChip::onStatusQuery},
        {frame::Command::Standby, 0, nullptr, true, &VirtualChip::onStandby},
        {frame::Command::CacheStore, 1, kSegmentByte, true, &VirtualChip::onCacheStore},
        {frame::Command::CachePlay, 1, kPlayByte, true, &VirtualChip::onCachePlay},
        {frame::Command::VersionQuery, 0, nullptr, false, &VirtualChip::onVersionQuery},
        {frame::Command::WakeUp, 0, nullptr, true, &VirtualChip::onWakeUp},
    };

    const auto command = frame::Command(std::uint8_t(frameBytes[kLengthEnd]));
    // Tested before the refusal hook and the table, so a sleeping chip neither asks the hook nor
    // counts the frame.
    if (m_state == State::Standby && command != frame::Command::WakeUp) {
        notify(frameBytes, FrameOutcome::Ignored);
        return;
    }
    if (m_refusal && m_refusal(frameBytes)) {
        reject(frameBytes);
        return;
    }
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules),
                                   [command](const Rule& r) { return r.command == command; });
    const QByteArrayView params = frameBytes.sliced(kLengthEnd + 1);
    if (rule == std::end(kRules) || params.size() < rule->minParams ||
        (rule->check && !rule->check(params))) {
        reject(frameBytes);
        return;
    }
    ++m_framesAccepted;
    notify(frameBytes, FrameOutcome::Accepted);
    // The acknowledgement must precede the action, whose own answer follows it: a stop yields
    // 0x41, then 0x4F.
    if (rule->acknowledge)
        sendReply(reply::kReceived);
    (this->*(rule->action))(params, nowMs);
}

void VirtualChip::onSynthesis(QByteArrayView params, qint64 nowMs)
{
    const std::uint8_t encoding = std::uint8_t(params[0]);
    const QByteArrayView text = params.sliced(1);
    const SpeechEstimate estimate = estimateSpeech(text, encoding, m_speed, m_options);
    if (estimate.spoken) {
        speakTexts(estimate, {text.toByteArray()}, encoding, nowMs);
        return;
    }
    // Attributes only: the speech in progress, if any, goes on.
    m_speed = estimate.endSpeed;
    if (m_voiced && !text.isEmpty())
        m_voiceCommands.append({VoiceCommand::Kind::Tags, 0, {text.toByteArray()}, encoding});
    if (m_state == State::Idle)
        sendReply(reply::kIdle);
}

void VirtualChip::onStop(QByteArrayView, qint64)
{
    if (m_state == State::Speaking || m_state == State::Paused)
        tellVoice(VoiceCommand::Kind::Stop);
    endSpeech();
}

void VirtualChip::onPause(QByteArrayView, qint64 nowMs)
{
    if (m_state != State::Speaking)
        return;
    // Taken before the state changes, since remainingSpeechMs() answers by state. For speech timed
    // by the voice it is 0 and not used on resume; in the busy time it is the real time left.
    m_pausedRemainingMs = remainingSpeechMs(nowMs);
    m_state = State::Paused;
    tellVoice(VoiceCommand::Kind::Pause);
}

void VirtualChip::onResume(QByteArrayView, qint64 nowMs)
{
    if (m_state != State::Paused)
        return;
    // With 1200 ms left, a resume at 9000 sets the end to 10200. Voiced speech goes back to
    // waiting for speechPlayedOut(), but the busy time after it runs on the chip's clock even with
    // a voice, so its remainder is restored.
    m_speechEndMs = m_voiced && !m_lingering ? -1 : nowMs + m_pausedRemainingMs;
    m_state = State::Speaking;
    tellVoice(VoiceCommand::Kind::Resume);
}

void VirtualChip::onStatusQuery(QByteArrayView, qint64)
{
    const bool busy = m_state == State::Speaking || m_state == State::Paused;
    sendReply(busy ? reply::kPlaying : reply::kIdle);
}

// Clears the speech itself rather than through endSpeech(), which would send 0x4F. The speed and
// the cache are kept for the time after waking.
void VirtualChip::onStandby(QByteArrayView, qint64)
{
    if (m_state == State::Speaking || m_state == State::Paused)
        tellVoice(VoiceCommand::Kind::Stop);
    m_state = State::Standby;
    m_lingering = false;
    m_speechEndMs = -1;
    m_pausedRemainingMs = 0;
}

void VirtualChip::onCacheStore(QByteArrayView params, qint64)
{
    // kSegmentByte has already held the index to 15. The text is copied, because params points
    // into a frame that is gone once it is handled; an empty text empties the segment.
    m_cache[std::uint8_t(params[0])] = params.sliced(1).toByteArray();
}

void VirtualChip::onCachePlay(QByteArrayView params, qint64 nowMs)
{
    const int plays = std::uint8_t(params[0]) >> 4;
    const std::uint8_t encoding = std::uint8_t(params[0]) & 0x0F;
    SpeechEstimate total;
    total.endSpeed = m_speed;
    QList<QByteArray> texts;
    for (int play = 0; play < plays; ++play) {
        for (const QByteArray& segment : m_cache) {
            // The speed runs on from segment to segment and from one play to the next: an [s2] in
            // the last segment slows the second play from its start, until another tag changes it.
            const SpeechEstimate part = estimateSpeech(segment, encoding, total.endSpeed, m_options);
            total.ms += part.ms;
            total.endSpeed = part.endSpeed;
            total.spoken = total.spoken || part.spoken;
            if (!segment.isEmpty())
                texts.append(segment);
        }
    }
    if (total.spoken) {
        speakTexts(total, std::move(texts), encoding, nowMs);
        return;
    }
    m_speed = total.endSpeed;
    if (m_voiced && !texts.isEmpty())
        m_voiceCommands.append({VoiceCommand::Kind::Tags, 0, texts, encoding});
    if (m_state == State::Speaking || m_state == State::Paused)
        tellVoice(VoiceCommand::Kind::Stop);
    endSpeech();
}

void VirtualChip::onVersionQuery(QByteArrayView, qint64)
{
    sendReply(versionText());
}

void VirtualChip::onWakeUp(QByteArrayView, qint64)
{
    if (m_state == State::Standby)
        m_state = State::Idle;
    sendReply(reply::kInitialized);
}

void VirtualChip::reject(QByteArrayView frameBytes)
{
    // A sleeping chip does not even say that it could not read a frame.
    if (m_state == State::Standby) {
        notify(frameBytes, FrameOutcome::Ignored);
        return;
    }
    ++m_framesRejected;
    notify(frameBytes, FrameOutcome::Rejected);
    sendReply(reply::kReceiveFailed);
}

void VirtualChip::speakTexts(const SpeechEstimate& estimate, QList<QByteArray> texts, std::uint8_t encoding,
                             qint64 nowMs)
{
    if (!m_voiced) {
        speak(estimate, nowMs);
        return;
    }
    // The same reset as in speak(), except that the end is left open at -1 and the estimate goes
    // to m_voicedEndMs for dropVoice(). The new number in m_utterance makes a late report for the
    // replaced speech miss.
    m_speed = estimate.endSpeed;
    m_state = State::Speaking;
    m_lingering = false;
    m_pausedRemainingMs = 0;
    m_speechEndMs = -1;
    m_voicedEndMs = nowMs + std::max<qint64>(0, std::llround(estimate.ms));
    m_voiceCommands.append({VoiceCommand::Kind::Speak, ++m_utterance, std::move(texts), encoding});
}

void VirtualChip::tellVoice(VoiceCommand::Kind kind)
{
    if (m_voiced)
        m_voiceCommands.append({kind, 0, {}, 0});
}

void VirtualChip::speak(const SpeechEstimate& estimate, qint64 nowMs)
{
    m_speed = estimate.endSpeed;
    m_state = State::Speaking;
    m_lingering = false;
    m_pausedRemainingMs = 0;
    m_speechEndMs = nowMs + std::max<qint64>(0, std::llround(estimate.ms));
    // Speech of 0 ms, possible with zero options, ends or enters its busy time within this call
    // and need not wait for the next advance().
    expireSpeech(nowMs);
}

void VirtualChip::endSpeech()
{
    m_lingering = false;
    if (m_state == State::Standby)
        return;
    m_state = State::Idle;
    m_speechEndMs = -1;
    m_pausedRemainingMs = 0;
    sendReply(reply::kIdle);
}

void VirtualChip::sendReply(std::uint8_t code)
{
    const char byte = char(code);
    sendReply(QByteArrayView(&byte, 1));
}

void VirtualChip::sendReply(QByteArrayView bytes)
{
    // A reply lost while silent does not use up a pending drop: the drop is for a reply that
    // would have reached the host.
    if (m_silent)
        return;
    if (std::exchange(m_dropNextReply, false))
        return;
    sendRaw(bytes);
}

void VirtualChip::sendRaw(QByteArrayView bytes)
{
    // Leaving here before the garble flag is read keeps it armed until a byte is really queued.
    // Only the first byte of the block changes: 0x41 becomes 0x41 ^ 0x5A = 0x1B.
    if (m_silent || bytes.isEmpty())
        return;
    const qsizetype first = m_output.size();
    m_output.append(bytes);
    if (std::exchange(m_garbleNextByte, false))
        m_output[first] = char(std::uint8_t(m_output[first]) ^ kGarbleMask);
}

void VirtualChip::notify(QByteArrayView frameBytes, FrameOutcome outcome)
{
    if (m_frameHook)
        m_frameHook(frameBytes, outcome);
}

} // namespace sim
