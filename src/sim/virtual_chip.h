#pragma once
// The chip's side of the serial protocol as a pure state machine: bytes in, bytes out, with
// the chip's own time (ms) passed in. Nothing here sleeps or reads a clock; a host (the pty
// host, the simulated bridge, a test) feeds bytes, calls advance() at nextDeadlineMs() and
// forwards takeOutput().
//
// How the chip behaves, where the hardware leaves room:
// - Frames are 0xFD, a 16-bit big-endian length, that many bytes. Bytes before a 0xFD are
//   skipped. A partial frame that stalls for more than stallMs() (100 ms), a length of 0, an
//   unknown command, a missing parameter byte, an encoding above 4 or a cache segment above 15 is
//   answered 0x45 and dropped; every other frame is answered 0x41 as soon as it is complete.
// - The version query is the one exception: it is answered with the version text alone,
//   without 0x41, so that the console, which reads the first bytes of a reply burst, shows the
//   version line instead of a "received" line.
// - In standby every frame except wake-up is ignored without any reply (no 0x41, no 0x45);
//   wake-up, in standby or not, answers 0x41 then 0x4A. Standby drops current speech silently.
// - A synthesis replaces the current speech, paused speech too, without a 0x4F for the one it
//   replaces (so an idle-driven repeat on the host fires once per text). A synthesis with
//   nothing to speak (empty, or markup tags only, as the attribute controls send) only updates
//   the attributes: current speech goes on; when idle it answers 0x4F at once.
// - A tag takes effect from where it stands and holds for the texts after it; a markup frame
//   during speech does not change the time left of that speech.
// - Cache store keeps the text bytes of a frame in its start segment, whatever their length,
//   replacing what the segment held. Cache play speaks segments 0 to 15 in order, decoded with
//   the play frame's encoding, the given number of times; with nothing to speak (an empty
//   cache, or a count of 0) it ends any speech and answers 0x4F at once.
// - Power-on clears the cache, the speed and any speech, as a real power cycle would, and
//   answers 0x4A. The faults set on demand survive it.
//
// Speaking time comes from one of two places. Without a voice the chip estimates it from the
// text (estimateSpeech()). With a voice (setVoiced()) it asks for the text to be spoken through
// takeVoiceCommands() and is busy until the host reports that the sound has played out
// (speechPlayedOut()); pause, resume, stop, standby and power-on are passed on the same way. A
// host whose voice cannot be had calls dropVoice() and the chip goes back to its estimates.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

// Outside the class only because a nested struct with member initializers cannot be the
// default argument of its enclosing class's constructor; use it as VirtualChip::Options.
struct VirtualChipOptions {
    double msPerChar = 250.0;     // at speed 5
    double promptToneMs = 1000.0; // any prompt-tone name, whatever its speed
};

// What the chip asks of its voice.
struct VoiceCommand {
    enum class Kind {
        Speak,  // say `texts` in order, replacing any speech
        Tags,   // take the tags of `texts`, say nothing
        Pause,  // suspend the sound
        Resume, // continue it
        Stop,   // silence it
        Reset,  // silence it, every attribute back to its default
    };
    Kind kind = Kind::Stop;
    quint64 id = 0; // Speak: the utterance, as speechPlayedOut() names it
    QList<QByteArray> texts;
    std::uint8_t encoding = 0;

    bool operator==(const VoiceCommand&) const = default;
};

class VirtualChip {
public:
    enum class State { Idle, Speaking, Paused, Standby };

    using Options = VirtualChipOptions;

    static constexpr qint64 kStallMs = 100;
    static constexpr int kCacheSegments = 16;
    static constexpr int kDefaultSpeed = 5;

    explicit VirtualChip(Options options = {});

    void powerOn(qint64 nowMs);                       // queues 0x4A, resets to idle
    void receive(QByteArrayView bytes, qint64 nowMs); // bytes from the host
    void advance(qint64 nowMs);                       // stall timeouts, end of speech
    QByteArray takeOutput();                          // bytes the chip sends, in order
    qint64 nextDeadlineMs() const;                    // next time advance() has work, or -1
    State state() const;

    // Faults on demand.
    void dropNextReply();        // the next reply (one code, or the whole version text) is not sent
    void garbleNextByte();       // the next output byte is XORed with kGarbleMask
    void setSilent(bool silent); // no output at all while silent (replies are lost, not held)
    void injectGarbage(int count, quint32 seed = 1); // queues count pseudo-random bytes at once
    void injectBytes(QByteArrayView bytes);          // queues these bytes at once (a flood of one code)

    static constexpr std::uint8_t kGarbleMask = 0x5A;

    // Asked about every whole frame the chip would act on (not one that standby ignores): true
    // refuses it, answered 0x45 and dropped as a frame that failed to arrive.
    using RefusalHook = std::function<bool(QByteArrayView frame)>;
    void setRefusal(RefusalHook hook);
    // Speech that ends by itself leaves the chip busy this much longer: a status query answers
    // 0x4E, and the 0x4F comes when the time is over. 0: none (the chip as it is).
    void setBusyAfterSpeechMs(qint64 ms);

    // For tests and the bridge.
    QByteArray cacheSegment(int index) const;
    int speed() const;                            // current [s] level 0..10
    quint64 framesAccepted() const;               // frames answered 0x41 (or the version text)
    quint64 framesRejected() const;               // frames answered 0x45
    qint64 remainingSpeechMs(qint64 nowMs) const; // 0 when idle
    bool silent() const;

    static QByteArray versionText(); // "SV1.0"

    // With a voice, speech lasts until speechPlayedOut() names the utterance being spoken.
    void setVoiced(bool voiced);
    bool voiced() const;
    QList<VoiceCommand> takeVoiceCommands();
    void speechPlayedOut(quint64 id, qint64 nowMs);
    // The voice is gone for good: from now on speech lasts as long as its estimate, counted for
    // the speech in progress from when it began.
    void dropVoice(qint64 nowMs);

    // How long a partial frame may wait for its next byte; kStallMs unless a host changes it.
    void setStallMs(qint64 ms);
    qint64 stallMs() const;

    // What a text takes to speak, starting at the given speed level.
    struct SpeechEstimate {
        double ms = 0.0;
        int endSpeed = kDefaultSpeed; // the speed its tags leave behind
        bool spoken = false;          // false for an empty text or one of tags only
    };
    static SpeechEstimate estimateSpeech(QByteArrayView text, std::uint8_t encoding, int startSpeed,
                                         const Options& options);

    // Told about every frame that was completed or given up, for logs.
    enum class FrameOutcome { Accepted, Rejected, Ignored };
    using FrameHook = std::function<void(QByteArrayView frame, FrameOutcome outcome)>;
    void setFrameHook(FrameHook hook);

private:
    void expireStall(qint64 nowMs);
    void expireSpeech(qint64 nowMs);
    void consume(QByteArrayView bytes, qint64 nowMs);
    void completeFrame(qint64 nowMs);
    void handleFrame(QByteArrayView frame, qint64 nowMs);
    // One per command, called once its parameters have passed the check.
    void onSynthesis(QByteArrayView params, qint64 nowMs);
    void onStop(QByteArrayView params, qint64 nowMs);
    void onPause(QByteArrayView params, qint64 nowMs);
    void onResume(QByteArrayView params, qint64 nowMs);
    void onStatusQuery(QByteArrayView params, qint64 nowMs);
    void onStandby(QByteArrayView params, qint64 nowMs);
    void onCacheStore(QByteArrayView params, qint64 nowMs);
    void onCachePlay(QByteArrayView params, qint64 nowMs);
    void onVersionQuery(QByteArrayView params, qint64 nowMs);
    void onWakeUp(QByteArrayView params, qint64 nowMs);
    void reject(QByteArrayView frame);
    void speak(const SpeechEstimate& estimate, qint64 nowMs);
    void speakTexts(const SpeechEstimate& estimate, QList<QByteArray> texts, std::uint8_t encoding,
                    qint64 nowMs);
    void tellVoice(VoiceCommand::Kind kind);
    void endSpeech();
    void speechEnded(qint64 nowMs); // by itself: the busy time after it, if any, then endSpeech()
    void sendReply(QByteArrayView bytes);
    void sendReply(std::uint8_t code);
    void sendRaw(QByteArrayView bytes);
    void notify(QByteArrayView frame, FrameOutcome outcome);

    Options m_options;
    State m_state = State::Idle;

    QByteArray m_pending;     // bytes of the frame being reassembled, from its 0xFD
    qint64 m_lastByteMs = -1; // time the pending frame last grew
    qint64 m_stallMs = kStallMs;

    qint64 m_speechEndMs = -1;      // while speaking without a voice
    qint64 m_pausedRemainingMs = 0; // while paused

    int m_speed = kDefaultSpeed;
    std::array<QByteArray, kCacheSegments> m_cache;

    bool m_voiced = false;
    quint64 m_utterance = 0;   // the one being spoken, with a voice
    qint64 m_voicedEndMs = -1; // when its estimate ends
    QList<VoiceCommand> m_voiceCommands;

    QByteArray m_output;
    bool m_dropNextReply = false;
    bool m_garbleNextByte = false;
    bool m_silent = false;
    FrameHook m_frameHook;
    RefusalHook m_refusal;
    qint64 m_busyAfterMs = 0;
    bool m_lingering = false; // speech is over, the busy time after it is not

    quint64 m_framesAccepted = 0;
    quint64 m_framesRejected = 0;
};

} // namespace sim
