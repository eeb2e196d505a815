#pragma once
// One record of the session: every frame sent and every reply received, each with its time,
// paired once. The status bar's chip field, the timeline window and its table, tqx-say's JSON
// pairing and summary, and replay's comparison all read this one record.
//
// Times are arguments: monotonic microseconds from the caller's clock (for durations) and, for
// each frame, the wall clock in milliseconds since the epoch (for display). Nothing here reads a
// clock or starts a timer; the bound on an answer is a deadline (nextDeadline()) that the
// caller's timer checks with expire().
//
// How replies are paired, where the chip leaves room:
// - The chip answers frames in the order they reached it, so an answer code (41, 45, on the
//   bridge AA/AB/AC, the version text's 'S') answers the oldest frame still waiting for one.
// - A frame waits from its estimated end on the wire (the time it was written plus its bytes
//   × 10 / the line speed; on the bridge, when its last report was written), so that a long
//   frame at a slow speed is neither slow to accept nor unanswered. A frame with no answer
//   within the bound after that end is unanswered; a later answer goes to the next frame.
// - 4F ends the speech of the frame that speaks (a synthesis or cache play the chip took), or
//   answers a status query that was taken; 4E answers a status query; 4A completes a wake-up.
//   A reply that fits none of these is kept with the newest frame.
// - A synthesis replaces the speech before it without a 4F for that one: the replaced frame's
//   speech ends at the new frame's 41, cut short (SpeechEnd::Replaced); a stop's or a standby's
//   41 cuts it the same way (Stopped, Standby). A synthesis of tags alone replaces nothing.
// - A pause lasts from the pause's 41 to the resume's 41; it is kept with the pause frame and
//   not counted in the speech it paused.
// - In standby the chip ignores every frame but wake-up; a frame unanswered there leaves the
//   state at standby instead of "no answer".
//
// Memory: one 56-byte record a frame, its label (at most kLabelUnits UTF-16 units) in one
// shared string, its bytes in chunks of kByteChunk (a full chunk is shared by a copy of the
// record, never copied), and 16 bytes for each reply that fits no frame's two slots: of those a
// record may keep only the newest (keepStrays()), counting the rest per frame.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace session {

using Micros = qint64; // monotonic time of the caller's clock, microseconds

constexpr Micros kAnswerBound = 1'000'000;  // an answer is due within a second of the wire end
constexpr int kLabelUnits = 8;              // the first characters of a frame's text, kept as its label
constexpr qsizetype kByteChunk = 64 * 1024; // the frames' bytes are kept in chunks of this size
// A frame's wall clock when the time it was sent is not known (a record read from a file that
// gave it none).
constexpr qint64 kNoWallClock = std::numeric_limits<qint64>::min();

// The time `bytes` take on a serial line of `baudRate`: ten bits a byte (start, eight data, stop).
Micros lineMicros(qsizetype bytes, int baudRate);

enum class ChipState : std::uint8_t { Unknown, Idle, Speaking, Paused, Standby, NoAnswer };
enum class Verdict : std::uint8_t { Pending, Accepted, Refused, Unanswered };
// How a frame's speech ended: its 4F, or cut short by a stop, a new frame that speaks, a standby.
enum class SpeechEnd : std::uint8_t { None, Idle, Stopped, Replaced, Standby };

struct Reply {
    Micros at = 0;
    std::uint8_t code = 0;
    bool operator==(const Reply&) const = default;
};

// One frame as the record has it.
struct Frame {
    std::uint8_t command = 0; // byte 3 of a well-formed frame, 0 for bytes that are none
    quint32 bytes = 0;
    Micros sent = 0;
    qint64 wallMs = 0;             // wall clock when it was handed to the link, or kNoWallClock
    std::optional<Micros> wireEnd; // nullopt: on the bridge, its last report not yet written
    Verdict verdict = Verdict::Pending;
    std::optional<Reply> answer; // 41, 45, AA/AB/AC or 'S'
    std::optional<Reply> end;    // the 4F that ended its speech, a status query's 4E/4F, 4A
    QString label;
    // The encoding byte its text after the header is read by (text::decodeFrameText), when the
    // sender said the frame holds text: a synthesis, a cache store.
    std::optional<std::uint8_t> textEncoding;
    SpeechEnd speechEnd = SpeechEnd::None;
    std::optional<Micros> cutAt;     // when speech cut short stopped: the 41 of the frame that cut it
    Micros pausedMicros = 0;         // speech: its pauses together; a pause: until the resume's 41
    std::optional<Micros> resumedAt; // a pause: the resume's 41

    // The answer's time after the wire end; the time from the answer to the end of its speech
    // (a 4F, or the moment it was cut short), less its pauses.
    std::optional<Micros> acceptMicros() const;
    std::optional<Micros> spokenMicros() const;
};

struct LastSpoken {
    Micros accept = 0; // wire end → answer
    Micros spoken = 0; // answer → 4F
};

class SessionRecord {
public:
    explicit SessionRecord(Micros answerBound = kAnswerBound);

    // A frame handed to the link at `sent`; wireEnd nullopt on the bridge until wireEnded().
    // Returns its index (0-based, from the last clear()). Its bytes are kept (frameBytes());
    // textEncoding: how the bytes after its header read as text, for a frame that holds text.
    qsizetype sent(QByteArrayView frame, Micros sent, qint64 wallMs, std::optional<Micros> wireEnd,
                   QStringView label = {}, std::optional<std::uint8_t> textEncoding = {});
    // A frame written at `sent` to a serial line of `baudRate`: its wait for an answer begins when
    // its last byte has left (lineMicros), after what was written before it has crossed the line.
    // The one place that rule is written.
    qsizetype sentOnLine(QByteArrayView frame, Micros sent, qint64 wallMs, int baudRate,
                         QStringView label = {}, std::optional<std::uint8_t> textEncoding = {});
    // The chip's clock runs `scale` times real time (a virtual chip under --time-scale): it takes
    // a byte in a `scale`-th of the line's time, and sentOnLine() waits as long. 1 by default.
    void setTimeScale(double scale) { m_timeScale = scale > 0 ? scale : 1.0; }
    double timeScale() const { return m_timeScale; }
    // On the bridge: the last report of frame `index` was written at `at`.
    void wireEnded(qsizetype index, Micros at);
    // A reply code received at `at`: the index of the frame it was paired with, -1 for none
    // (a code the console does not interpret, or no frame since the last clear).
    qsizetype replied(std::uint8_t code, Micros at);
    // Frames whose answer is overdue at `now` become unanswered; true when any did.
    bool expire(Micros now);
    // When the oldest waiting frame's answer falls due; nullopt when none waits with a known end.
    std::optional<Micros> nextDeadline() const;
    // The port or the link changed: the state is unknown and no waiting frame will be answered.
    void linkChanged();
    // Forgets the frames (the log was cleared); the chip's state and the last figures stay.
    void clear();
    // Of the replies that fit no frame's two slots (a chip flooding the line gives the newest
    // frame one for each code), only the newest `most` are kept; each older one is dropped and
    // counted with its frame, so that replyCount() stays whole while replies() and replyFrom()
    // give only what is kept. Unbounded (-1) by default.
    void keepStrays(qsizetype most);
    // Replies that fit no frame's slots, and of them those dropped so, since the record began.
    qint64 strays() const { return m_strayCount; }
    qint64 droppedStrays() const { return m_droppedStrays; }

    qsizetype size() const { return qsizetype(m_records.size()); }
    Frame frame(qsizetype index) const;
    // frame(index).verdict, without making the frame.
    Verdict verdict(qsizetype index) const { return m_records.at(size_t(index)).verdict; }
    // The bytes of frame `index` as they were handed to the link (the first 16 MiB of a longer
    // one); valid until the next sent() or clear().
    QByteArrayView frameBytes(qsizetype index) const;
    // The replies paired with frame `index`, in the order they came: every one kept, or the first
    // `limit`. A chip flooding the line gives the newest frame a reply for each burst, so a
    // reader that shows them asks for a few, or walks them with replyFrom().
    QList<Reply> replies(qsizetype index, qsizetype limit = -1) const;
    qsizetype replyCount(qsizetype index) const;
    // The first reply of frame `index` that came at `from` or later; nullopt for none.
    std::optional<Reply> replyFrom(qsizetype index, Micros from) const;
    // The oldest frame that may still change (waiting, speaking, awaiting a second reply);
    // size() when none may.
    qsizetype oldestOpen() const;
    // Counts clear() calls: a reader holding indexes starts again when it changes.
    quint64 clears() const { return m_clears; }

    ChipState state() const;
    // When the speech now in progress was taken; nullopt unless the state is Speaking.
    std::optional<Micros> speakingSince() const;
    // The figures of the last frame whose speech ended with a 4F.
    std::optional<LastSpoken> lastSpoken() const { return m_lastSpoken; }
    // The frame sent last; after a clear(), as it was then, until the next frame is sent.
    // nullopt before the first frame.
    std::optional<Frame> newestFrame() const;

    // Heap and object bytes the record holds.
    std::size_t memoryBytes() const;

private:
    struct Record {
        Micros sent;
        qint64 wallMs;
        qint32 wire;   // µs from sent to the wire end; kUnknownWire until known
        qint32 answer; // µs from the wire end to the answer
        qint32 end;    // ms from the answer (or the wire end) to the end reply
        qint32 cut;    // ms from the answer to the moment speech cut short stopped
        qint32 paused; // ms: speech, its pauses together; a pause, from its answer to the resume's
                       // (kNotResumed until then)
        quint32 bytes : 24;
        quint32 labelLength : 4; // at most kLabelUnits
        quint32 speechEnd : 3;   // a SpeechEnd
        quint32 tagsOnly : 1;    // a synthesis of tags alone: it says nothing
        quint32 labelAt;
        quint32 chunk : 29;       // the byte chunk that holds its bytes
        quint32 textEncoding : 3; // kNoText or the encoding of its text
        quint32 bytesAt;          // where in that chunk its bytes begin
        std::uint8_t command;
        std::uint8_t answerCode; // 0: none yet
        std::uint8_t endCode;    // 0: none
        Verdict verdict;
    };
    static constexpr qint32 kNotResumed = -1; // `paused` of a pause no resume has ended
    static constexpr std::uint8_t kNoText = 7;
    static_assert(sizeof(Record) == 56);
    struct Stray {
        Micros at;
        quint32 frame;
        std::uint8_t code;
    };
    struct Dropped {
        quint32 frame;
        qint64 count; // of its strays, the oldest, not kept
    };
    static constexpr qint32 kUnknownWire = -1;

    Micros wireEndOf(const Record& r) const { return r.sent + (r.wire == kUnknownWire ? 0 : r.wire); }
    Micros answerAt(const Record& r) const { return wireEndOf(r) + r.answer; }
    void answer(qsizetype index, std::uint8_t code, Micros at);
    void setEnd(qsizetype index, std::uint8_t code, Micros at);
    qsizetype stray(std::uint8_t code, Micros at);
    // The strays of frame `index`, in the order they came.
    std::pair<std::deque<Stray>::const_iterator, std::deque<Stray>::const_iterator>
    straysOf(qsizetype index) const;
    qint64 droppedOf(qsizetype index) const;
    void dropStrays();
    void speakingFrom(Micros at);
    // The speech in progress stopped at `at` without its 4F.
    void cutSpeech(SpeechEnd how, Micros at);

    Micros m_bound;
    std::vector<Record> m_records;
    QString m_labels;
    std::vector<QByteArray> m_byteChunks; // every one full but the last
    std::deque<Stray> m_strays;           // in the order of their frames
    std::vector<Dropped> m_dropped;       // in the order of their frames, one for each frame
    qsizetype m_keptStrays = -1;          // the most strays kept; -1: every one
    qint64 m_strayCount = 0;
    qint64 m_droppedStrays = 0;
    std::deque<qsizetype> m_waiting; // frames waiting for their answer, oldest first

    ChipState m_state = ChipState::Unknown;
    bool m_silent = false; // the last frame due was not answered
    std::optional<Micros> m_speakingSince;
    qsizetype m_speaking = -1; // the frame whose speech is in progress
    qsizetype m_status = -1;   // a status query taken, awaiting its 4E/4F
    qsizetype m_wake = -1;     // a wake-up taken, awaiting its 4A
    qsizetype m_pause = -1;    // the pause in effect, until a resume's 41
    Micros m_lineFree = 0;     // when the serial line has carried what was written so far
    double m_timeScale = 1.0;
    // The speaking frame's wire end and answer, kept apart so a clear() does not lose them.
    Micros m_speakingWireEnd = 0;
    Micros m_speakingAnswer = 0;
    bool m_speakingKnown = false;
    std::optional<LastSpoken> m_lastSpoken;
    std::optional<Frame> m_newestCleared; // the newest frame when the record was last cleared
    quint64 m_clears = 0;
};

} // namespace session
