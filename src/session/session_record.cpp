/*
 * Keeps frames as compact Records and folds the reply codes into a model of the chip. sent()
 * appends a frame and queues its index in m_waiting; replied() expires overdue frames, then gives
 * an answer code to the front of that queue, where answer() applies the command to the state.
 * Later codes go to the frames that m_speaking, m_status and m_wake point at, and an interpreted
 * code that fits none becomes a stray of the newest frame. A Record's times are offsets chained
 * from sent to wire end to answer to end, which frame() adds up again. Replies must be passed in
 * time order, since strays are searched by time.
 */
#include "session/session_record.h"

#include "protocol/frame.h"
#include "protocol/reply_codes.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace session {

namespace {

using Command = frame::Command;

constexpr std::uint8_t kVersionAnswer = reply::kVersion;

// Holds a difference too large for 32 bits at the end of the range instead of letting it wrap:
// about 35 minutes in microseconds, about 24 days in milliseconds.
qint32 clamp32(qint64 v)
{
    return qint32(
        std::clamp<qint64>(v, std::numeric_limits<qint32>::min() + 1, std::numeric_limits<qint32>::max()));
}

// These codes take a frame off the waiting queue; the others that replied() knows leave the queue
// alone.
bool isAnswer(std::uint8_t code)
{
    switch (code) {
    case reply::kReceived:
    case reply::kReceiveFailed:
    case reply::kBridgeWasIdle:
    case reply::kBridgeWasPaused:
    case reply::kBridgeWasPlaying:
    case kVersionAnswer:
        return true;
    default:
        return false;
    }
}

bool speaks(std::uint8_t command)
{
    return command == std::uint8_t(Command::Synthesis) || command == std::uint8_t(Command::CachePlay);
}

// A synthesis whose text is only [tags] (the attribute controls send these) says nothing: the
// chip keeps speaking what it spoke.
bool tagsOnly(QByteArrayView frame)
{
    if (frame.size() < frame::kHeaderSize || std::uint8_t(frame[3]) != std::uint8_t(Command::Synthesis))
        return false;
    const std::uint8_t encoding = std::uint8_t(frame[4]);
    // Encodings 3 and 4 use two bytes a unit, 3 with the low byte first and 4 with the high byte
    // first: 5B 00 under 3 and 00 5B under 4 are both '['.
    const bool wide = encoding == 3 || encoding == 4;
    const qsizetype step = wide ? 2 : 1;
    bool inTag = false;
    bool any = false;
    for (qsizetype i = frame::kHeaderSize; i + step <= frame.size(); i += step) {
        const char16_t c = !wide ? char16_t(std::uint8_t(frame[i]))
                           : encoding == 3
                               ? char16_t(std::uint8_t(frame[i]) | std::uint8_t(frame[i + 1]) << 8)
                               : char16_t(std::uint8_t(frame[i]) << 8 | std::uint8_t(frame[i + 1]));
        if (c == u'[')
            inTag = true, any = true;
        else if (c == u']')
            inTag = false;
        else if (!inTag)
            return false;
    }
    // "[v5][s3]" passes; "[v5]a" has already failed at the 'a', an unclosed "[v5" fails on inTag,
    // and an empty text fails on any.
    return any && !inTag;
}

std::uint8_t commandOf(QByteArrayView frame)
{
    if (frame.size() < frame::kHeaderSize - 1 || std::uint8_t(frame[0]) != frame::kHead)
        return 0;
    return std::uint8_t(frame[3]);
}

} // namespace

Micros lineMicros(qsizetype bytes, int baudRate)
{
    if (baudRate <= 0 || bytes <= 0)
        return 0;
    // Multiplies before it divides, to keep the fraction of a bit's time: 96 bytes at 9600 baud
    // give 100,000 µs.
    return Micros(bytes) * 10 * 1'000'000 / baudRate;
}

std::optional<Micros> Frame::acceptMicros() const
{
    if (!answer || !wireEnd)
        return std::nullopt;
    return answer->at - *wireEnd;
}

std::optional<Micros> Frame::spokenMicros() const
{
    // A refused or unanswered frame has no speech to measure, nor has a command that does not
    // speak.
    if (!answer || !speaks(command) || verdict != Verdict::Accepted)
        return std::nullopt;
    if (end && end->code == reply::kIdle)
        return std::max<Micros>(0, end->at - answer->at - pausedMicros);
    // Taken at 1,000,000 and cut at 5,000,000 with 750,000 of pauses, the speech lasted 3,250,000
    // µs.
    if (cutAt)
        return std::max<Micros>(0, *cutAt - answer->at - pausedMicros);
    return std::nullopt;
}

SessionRecord::SessionRecord(Micros answerBound) : m_bound(answerBound) {}

qsizetype SessionRecord::sent(QByteArrayView bytes, Micros sent, qint64 wallMs, std::optional<Micros> wireEnd,
                              QStringView label, std::optional<std::uint8_t> textEncoding)
{
    // Record::bytes has 24 bits, so a longer frame is cut to what that length can state.
    const QByteArrayView kept = bytes.first(std::min<qsizetype>(bytes.size(), 0xFFFFFF));
    // A frame's bytes stay in one chunk; a frame longer than a chunk has one of its own.
    if (m_byteChunks.empty() || m_byteChunks.back().size() + kept.size() > kByteChunk) {
        // With 65,000 bytes used, a frame of 600 would pass 65,536 and starts a new chunk. The
        // room is reserved at once, so the frames that follow do not make it grow step by step.
        m_byteChunks.emplace_back();
        m_byteChunks.back().reserve(std::max(kByteChunk, kept.size()));
    }
    QByteArray& chunk = m_byteChunks.back();
    const QStringView keptLabel = label.first(std::min<qsizetype>(label.size(), kLabelUnits));
    // Zeroed, since answerCode and endCode say "none yet" by being 0.
    Record r{};
    r.chunk = quint32(m_byteChunks.size() - 1);
    // Must be read before the append below, while the chunk's size is still the place where this
    // frame begins; labelAt depends on the order in the same way.
    r.bytesAt = quint32(chunk.size());
    // The field has three bits and 7 means no text, so an encoding of 7 or more is kept as none.
    r.textEncoding = textEncoding && *textEncoding < kNoText ? *textEncoding : kNoText;
    chunk.append(kept);
    r.sent = sent;
    r.wallMs = wallMs;
    // Never below 0, which leaves -1 free for kUnknownWire.
    r.wire = wireEnd ? std::max<qint32>(0, clamp32(*wireEnd - sent)) : kUnknownWire;
    r.bytes = quint32(std::min<qsizetype>(bytes.size(), 0xFFFFFF));
    r.labelLength = quint32(keptLabel.size());
    r.labelAt = quint32(m_labels.size());
    r.command = commandOf(bytes);
    r.verdict = Verdict::Pending;
    r.speechEnd = quint32(SpeechEnd::None);
    r.tagsOnly = tagsOnly(bytes);
    // A pause starts as not resumed, because 0 would read as a pause that ended at once.
    r.paused = r.command == std::uint8_t(Command::Pause) ? kNotResumed : 0;
    m_labels.append(keptLabel);
    m_records.push_back(r);
    const qsizetype index = size() - 1;
    m_waiting.push_back(index);
    return index;
}

qsizetype SessionRecord::sentOnLine(QByteArrayView frame, Micros sent, qint64 wallMs, int baudRate,
                                    QStringView label, std::optional<std::uint8_t> textEncoding)
{
    // A frame written while the one before is still crossing the line waits behind it.
    const Micros line = lineMicros(frame.size(), baudRate);
    // Two frames of 96 bytes at 9600 baud, written at 0 and at 40,000, end at 100,000 and 200,000,
    // not 140,000. At a time scale of 2 each takes 50,000, so they end at 50,000 and 100,000.
    m_lineFree =
        std::max(sent, m_lineFree) + (m_timeScale == 1.0 ? line : Micros(double(line) / m_timeScale));
    return this->sent(frame, sent, wallMs, m_lineFree, label, textEncoding);
}

void SessionRecord::wireEnded(qsizetype index, Micros at)
{
    if (index < 0 || index >= size())
        return;
    Record& r = m_records[size_t(index)];
    // Once the answer is in, the wire end stays as answer() set it: the answer is stored as an
    // offset from it and would move too.
    if (r.wire == kUnknownWire && r.answerCode == 0)
        r.wire = std::max<qint32>(0, clamp32(at - r.sent));
}

qsizetype SessionRecord::replied(std::uint8_t code, Micros at)
{
    // Must come before the pairing. With wire ends at 0 and 500,000 and a bound of 1,000,000, an
    // answer at 1,200,000 finds the first frame expired and goes to the second.
    expire(at);
    if (isAnswer(code)) {
        m_silent = false;
        if (m_waiting.empty())
            return stray(code, at);
        const qsizetype index = m_waiting.front();
        m_waiting.pop_front();
        answer(index, code, at);
        return index;
    }
    switch (code) {
    case reply::kIdle: {
        m_silent = false;
        m_state = ChipState::Idle;
        m_speakingSince.reset();
        // A status query that awaits its reply takes the code before any speech does. The speaking
        // frame is let go without an end, as the time it fell silent is not known.
        if (m_status >= 0) {
            // The chip says it is idle: a 4F that ended the speech was not heard.
            const qsizetype index = std::exchange(m_status, -1);
            m_speaking = -1;
            m_speakingKnown = false;
            setEnd(index, code, at);
            return index;
        }
        // Rests on the copies of the times, not on the Record, so speech that began before a
        // clear() still gives its figures.
        if (m_speakingKnown)
            m_lastSpoken = LastSpoken{m_speakingAnswer - m_speakingWireEnd, at - m_speakingAnswer};
        m_speakingKnown = false;
        m_pause = -1;
        const qsizetype index = std::exchange(m_speaking, -1);
        if (index < 0)
            return stray(code, at);
        setEnd(index, code, at);
        // setEnd() keeps the first end it was given, so the speech counts as ended by idle only if
        // that is the code stored.
        if (m_records[size_t(index)].endCode == code)
            m_records[size_t(index)].speechEnd = quint32(SpeechEnd::Idle);
        return index;
    }
    case reply::kPlaying: {
        m_silent = false;
        // Without a query waiting, the code still updates the state but is kept as a stray.
        const qsizetype index = m_status;
        m_status = -1;
        // The chip answers 4E while paused as well: not idle is all it says.
        if (m_state != ChipState::Paused)
            speakingFrom(at);
        if (index < 0)
            return stray(code, at);
        setEnd(index, code, at);
        return index;
    }
    // The chip has started afresh: speech and a pending status query are forgotten, and the code
    // completes the wake-up if one was taken.
    case reply::kInitialized: {
        m_silent = false;
        const qsizetype index = m_wake;
        m_wake = m_speaking = m_status = -1;
        m_speakingKnown = false;
        m_state = ChipState::Idle;
        m_speakingSince.reset();
        if (index < 0)
            return stray(code, at);
        setEnd(index, code, at);
        return index;
    }
    case reply::kBridgeHardwarePlaying:
        m_silent = false;
        speakingFrom(at);
        return stray(code, at);
    // A code not interpreted is neither stored nor counted, though the overdue frames have been
    // expired by then.
    default:
        return -1;
    }
}

void SessionRecord::speakingFrom(Micros at)
{
    // Keeps the start it has while the chip is known to speak, so that repeated reports do not set
    // the count of seconds back to zero.
    if (m_state != ChipState::Speaking || !m_speakingSince)
        m_speakingSince = at;
    m_state = ChipState::Speaking;
}

// Settles the wire end first, since the answer is stored relative to it, then lets the command
// change the chip's state. A refused frame returns before that and leaves state and speech as they
// were.
void SessionRecord::answer(qsizetype index, std::uint8_t code, Micros at)
{
    Record& r = m_records[size_t(index)];
    if (r.wire == kUnknownWire)
        r.wire = std::max<qint32>(0, clamp32(at - r.sent)); // answered before its end was told
    // An answer before the estimated end stays as it came (a negative acceptance): the record
    // says what the clock saw, and a line faster than its stated speed shows as such.
    r.answerCode = code;
    r.answer = clamp32(at - wireEndOf(r));
    r.verdict = code == reply::kReceiveFailed ? Verdict::Refused : Verdict::Accepted;
    if (r.verdict != Verdict::Accepted)
        return;
    // What the chip does with a frame it took.
    switch (Command(r.command)) {
    case Command::Synthesis:
    case Command::CachePlay:
        if (r.tagsOnly && m_speaking >= 0)
            return; // the speech goes on with the new attributes
        // Must run before m_speaking moves to the new frame, because that index tells it which
        // speech to cut.
        cutSpeech(SpeechEnd::Replaced, at);
        m_speaking = index;
        m_speakingKnown = true;
        m_speakingWireEnd = wireEndOf(r);
        m_speakingAnswer = at;
        m_state = ChipState::Speaking;
        m_speakingSince = at;
        return;
    case Command::Stop:
        cutSpeech(SpeechEnd::Stopped, at);
        m_speaking = -1;
        m_speakingKnown = false;
        m_state = ChipState::Idle;
        m_speakingSince.reset();
        return;
    case Command::Pause:
        // Only speech can be paused. A pause taken in another state leaves m_pause alone, and no
        // resume is credited to it.
        if (m_state == ChipState::Speaking) {
            m_state = ChipState::Paused;
            m_pause = index;
        }
        return;
    case Command::Resume:
        if (m_state == ChipState::Paused)
            m_state = ChipState::Speaking;
        if (m_pause >= 0) {
            Record& pause = m_records[size_t(m_pause)];
            // A pause answered at 2,000,000 and resumed at 2,750,000 lasted 750 ms; speech that
            // already had 250 ms of pauses then has 1000. The sum is made in 64 bits, so it is
            // clamped before it can overflow.
            pause.paused = clamp32((at - answerAt(pause)) / 1000);
            if (m_speaking >= 0)
                m_records[size_t(m_speaking)].paused =
                    clamp32(qint64(m_records[size_t(m_speaking)].paused) + pause.paused);
            m_pause = -1;
        }
        return;
    case Command::StatusQuery:
        // Holds one query: a second one taken before the reply replaces it, and the reply then
        // goes to the second.
        m_status = index;
        return;
    case Command::Standby:
        cutSpeech(SpeechEnd::Standby, at);
        m_speaking = -1;
        m_speakingKnown = false;
        m_state = ChipState::Standby;
        m_speakingSince.reset();
        return;
    case Command::WakeUp:
        m_wake = index;
        m_speaking = -1;
        m_speakingKnown = false;
        m_state = ChipState::Idle;
        m_speakingSince.reset();
        return;
    case Command::CacheStore:
    case Command::VersionQuery:
        return;
    }
}

// Reads m_speaking and m_pause, so callers change m_speaking only afterwards; the pause is over in
// any case.
void SessionRecord::cutSpeech(SpeechEnd how, Micros at)
{
    if (m_speaking >= 0) {
        Record& r = m_records[size_t(m_speaking)];
        // Paused speech fell silent at the pause.
        const Micros end = m_pause >= 0 ? answerAt(m_records[size_t(m_pause)]) : at;
        // Speech that has its end, by a reply or an earlier cut, keeps it.
        if (r.endCode == 0 && SpeechEnd(r.speechEnd) == SpeechEnd::None && r.answerCode != 0) {
            r.speechEnd = quint32(how);
            // Speech answered at 1,000,000, paused at 3,000,000 and stopped at 9,000,000 is cut at
            // 2000 ms, the pause's answer.
            r.cut = clamp32((end - answerAt(r)) / 1000);
        }
    }
    m_pause = -1;
}

void SessionRecord::setEnd(qsizetype index, std::uint8_t code, Micros at)
{
    Record& r = m_records[size_t(index)];
    if (r.endCode != 0)
        return;
    // frame() must choose the same base to get the time back. Whole milliseconds are kept:
    // 3,250,499 µs is stored as 3250 and read as 3,250,000.
    const Micros from = r.answerCode != 0 ? answerAt(r) : wireEndOf(r);
    r.endCode = code;
    r.end = clamp32((at - from) / 1000);
}

qsizetype SessionRecord::stray(std::uint8_t code, Micros at)
{
    // With no frame to hang it on, the reply is neither kept nor counted.
    if (m_records.empty())
        return -1;
    const qsizetype index = size() - 1;
    m_strays.push_back(Stray{at, quint32(index), code});
    ++m_strayCount;
    dropStrays();
    return index;
}

void SessionRecord::keepStrays(qsizetype most)
{
    // Takes effect at once on the strays already held, not just on those to come.
    m_keptStrays = most;
    dropStrays();
}

void SessionRecord::dropStrays()
{
    if (m_keptStrays < 0)
        return;
    while (qsizetype(m_strays.size()) > m_keptStrays) {
        const quint32 frame = m_strays.front().frame;
        m_strays.pop_front();
        // Strays join the newest frame, so the front of the queue has the lowest index. The drops
        // therefore come in frame order, and looking at the last entry is enough to keep one
        // sorted entry a frame.
        if (m_dropped.empty() || m_dropped.back().frame != frame)
            m_dropped.push_back(Dropped{frame, 0});
        ++m_dropped.back().count;
        ++m_droppedStrays;
    }
}

bool SessionRecord::expire(Micros now)
{
    bool any = false;
    while (!m_waiting.empty()) {
        Record& r = m_records[size_t(m_waiting.front())];
        // Stops at the first frame not due or without a known wire end; those behind it wait their
        // turn. A wire end of 100,000 with a bound of 1,000,000 expires at exactly 1,100,000, so a
        // timer set to nextDeadline() does not fire too early.
        if (r.wire == kUnknownWire || wireEndOf(r) + m_bound > now)
            break;
        r.verdict = Verdict::Unanswered;
        m_waiting.pop_front();
        any = true;
    }
    // Silence is what standby does; anywhere else it says the chip is not answering.
    if (any && m_state != ChipState::Standby)
        m_silent = true;
    return any;
}

std::optional<Micros> SessionRecord::nextDeadline() const
{
    if (m_waiting.empty())
        return std::nullopt;
    const Record& r = m_records[size_t(m_waiting.front())];
    if (r.wire == kUnknownWire)
        return std::nullopt;
    return wireEndOf(r) + m_bound;
}

void SessionRecord::linkChanged()
{
    // The frames stay in the record; only their wait ends, so a reply on the new link cannot be
    // paired with them.
    for (const qsizetype index : m_waiting)
        m_records[size_t(index)].verdict = Verdict::Unanswered;
    m_waiting.clear();
    m_speaking = m_status = m_wake = m_pause = -1;
    m_speakingKnown = false;
    m_speakingSince.reset();
    m_lineFree = 0; // what was still queued went with the port
    m_state = ChipState::Unknown;
    m_silent = false;
}

void SessionRecord::clear()
{
    // Copied while the records still exist. A second clear() with no frame sent between finds none
    // and leaves the earlier copy in place.
    if (!m_records.empty())
        m_newestCleared = frame(size() - 1);
    m_records.clear();
    m_records.shrink_to_fit();
    m_labels.clear();
    m_labels.squeeze();
    m_byteChunks.clear();
    m_byteChunks.shrink_to_fit();
    m_strays.clear();
    m_strays.shrink_to_fit();
    m_dropped.clear();
    m_dropped.shrink_to_fit();
    m_waiting.clear();
    // The chip goes on with what it does; only the frames are forgotten.
    m_speaking = m_status = m_wake = m_pause = -1;
    ++m_clears;
}

Frame SessionRecord::frame(qsizetype index) const
{
    // at() throws on an index out of range, as it does in frameBytes() and replyCount().
    const Record& r = m_records.at(size_t(index));
    Frame f;
    f.command = r.command;
    f.bytes = r.bytes;
    f.sent = r.sent;
    f.wallMs = r.wallMs;
    if (r.wire != kUnknownWire)
        f.wireEnd = wireEndOf(r);
    f.verdict = r.verdict;
    if (r.answerCode != 0)
        f.answer = Reply{answerAt(r), r.answerCode};
    if (r.endCode != 0) {
        const Micros from = r.answerCode != 0 ? answerAt(r) : wireEndOf(r);
        f.end = Reply{from + Micros(r.end) * 1000, r.endCode};
    }
    f.label = m_labels.mid(r.labelAt, r.labelLength);
    if (r.textEncoding != kNoText)
        f.textEncoding = std::uint8_t(r.textEncoding);
    f.speechEnd = SpeechEnd(r.speechEnd);
    if (f.speechEnd != SpeechEnd::None && f.speechEnd != SpeechEnd::Idle && r.answerCode != 0)
        f.cutAt = answerAt(r) + Micros(r.cut) * 1000;
    // kNotResumed is -1 and counts as no pause time here; resumedAt is then left unset below.
    f.pausedMicros = Micros(std::max(0, r.paused)) * 1000;
    if (r.command == std::uint8_t(Command::Pause) && r.paused != kNotResumed && r.answerCode != 0)
        f.resumedAt = answerAt(r) + f.pausedMicros;
    return f;
}

std::optional<Frame> SessionRecord::newestFrame() const
{
    if (m_records.empty())
        return m_newestCleared;
    return frame(size() - 1);
}

QByteArrayView SessionRecord::frameBytes(qsizetype index) const
{
    const Record& r = m_records.at(size_t(index));
    // A view into the chunk, not a copy.
    return QByteArrayView(m_byteChunks[r.chunk]).sliced(r.bytesAt, r.bytes);
}

std::pair<std::deque<SessionRecord::Stray>::const_iterator, std::deque<SessionRecord::Stray>::const_iterator>
SessionRecord::straysOf(qsizetype index) const
{
    // Both searches rely on m_strays being in frame order; a frame without strays gives an empty
    // range.
    const auto first = std::lower_bound(m_strays.begin(), m_strays.end(), quint32(index),
                                        [](const Stray& s, quint32 i) { return s.frame < i; });
    const auto last = std::upper_bound(first, m_strays.end(), quint32(index),
                                       [](quint32 i, const Stray& s) { return i < s.frame; });
    return {first, last};
}

QList<Reply> SessionRecord::replies(qsizetype index, qsizetype limit) const
{
    const Frame f = frame(index);
    QList<Reply> list;
    if (f.answer)
        list << *f.answer;
    if (f.end)
        list << *f.end;
    auto [first, last] = straysOf(index);
    // The strays came in order: the first `limit` of all are among the first `limit` of them.
    if (limit >= 0 && last - first > limit)
        last = first + limit;
    for (auto it = first; it != last; ++it)
        list << Reply{it->at, it->code};
    // Stable, so replies of the same time keep the order they were listed in: answer, end, then
    // strays.
    std::stable_sort(list.begin(), list.end(), [](const Reply& a, const Reply& b) { return a.at < b.at; });
    if (limit >= 0 && list.size() > limit)
        list.resize(limit);
    return list;
}

qsizetype SessionRecord::replyCount(qsizetype index) const
{
    const Record& r = m_records.at(size_t(index));
    const auto [first, last] = straysOf(index);
    // Counts the dropped strays too, so it can exceed the length of replies().
    return (r.answerCode != 0) + (r.endCode != 0) + (last - first) + droppedOf(index);
}

qint64 SessionRecord::droppedOf(qsizetype index) const
{
    const auto it = std::lower_bound(m_dropped.begin(), m_dropped.end(), quint32(index),
                                     [](const Dropped& d, quint32 i) { return d.frame < i; });
    return it != m_dropped.end() && it->frame == quint32(index) ? it->count : 0;
}

std::optional<Reply> SessionRecord::replyFrom(qsizetype index, Micros from) const
{
    const Frame f = frame(index);
    std::optional<Reply> best;
    const auto consider = [&](const Reply& r) {
        if (r.at >= from && (!best || r.at < best->at))
            best = r;
    };
    if (f.answer)
        consider(*f.answer);
    if (f.end)
        consider(*f.end);
    const auto [first, last] = straysOf(index);
    // A frame's strays are in time order, so the first one at or after `from` is the only one that
    // need be weighed against the two slots.
    const auto it = std::lower_bound(first, last, from, [](const Stray& s, Micros t) { return s.at < t; });
    if (it != last)
        consider(Reply{it->at, it->code});
    return best;
}

qsizetype SessionRecord::oldestOpen() const
{
    // Of 10 frames with 8 and 9 waiting and 5 speaking, gives 5; with none of these open it gives
    // 9, the newest, and for an empty record 0, its size().
    qsizetype oldest = size();
    if (!m_waiting.empty())
        oldest = std::min(oldest, m_waiting.front());
    for (const qsizetype i : {m_speaking, m_status, m_wake})
        if (i >= 0)
            oldest = std::min(oldest, i);
    // The newest frame gathers the replies that fit no other.
    return std::min(oldest, std::max<qsizetype>(0, size() - 1));
}

ChipState SessionRecord::state() const
{
    // Silence only covers m_state, so the state held beneath shows again once the chip replies.
    return m_silent ? ChipState::NoAnswer : m_state;
}

std::optional<Micros> SessionRecord::speakingSince() const
{
    return state() == ChipState::Speaking ? m_speakingSince : std::nullopt;
}

std::size_t SessionRecord::memoryBytes() const
{
    std::size_t chunks = m_byteChunks.capacity() * sizeof(QByteArray);
    for (const QByteArray& c : m_byteChunks)
        chunks += std::size_t(c.capacity());
    // A label unit takes two bytes. The deques have no capacity to ask for and are counted by
    // their elements.
    return sizeof(*this) + m_records.capacity() * sizeof(Record) + std::size_t(m_labels.capacity()) * 2 +
           chunks + m_strays.size() * sizeof(Stray) + m_dropped.capacity() * sizeof(Dropped) +
           m_waiting.size() * sizeof(qsizetype);
}

} // namespace session
