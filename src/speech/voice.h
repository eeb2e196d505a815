#pragma once
// The virtual chip's voice, on the host's thread: it reads the markup of each text, has the
// speech worker synthesize it on its own thread and plays the samples as they come. The host's
// thread never waits for espeak-ng. The voice says when an utterance has played out; the chip's
// state machine turns that into its idle reply.
//
// Where the sound goes: the default sound server (sound_card.h), unless muted or unless the
// chip's clock runs faster than real time (the sound would be nonsense); then a clock takes the
// time the sound would take, divided by the time scale. Without a server the output itself
// falls back to such a clock. With a WAV folder every
// utterance is also written there, muted or not.
//
// On the clock without a WAV folder the samples themselves are never needed, only their number:
// the worker measures each piece without handing its samples over, and a piece said before with
// the same attributes and voice takes its length from what it sounded then (sound_lengths.h),
// with no synthesis at all. The clock runs for the sound's exact length either way.

#include "speech/sound_lengths.h"
#include "speech/utterance.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace speech {

class AudioOutput;
class SpeechWorker;

class Voice : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool mute = false;
        QString wavDir;             // empty: no files
        bool useAudioDevice = true; // false: never look for a sound card (tests)
        double timeScale = 1.0;
        std::function<qint64()> clock; // ns, for the clock output; empty: real time
        qint64 wavFileLimit = 0;       // sample bytes a WAV file takes; 0: as many as the format allows
        // false: the samples are made and handed over even when nothing plays them (the
        // benchmarks of synthesis itself)
        bool lengthsOnly = true;
    };

    explicit Voice(Options options, QObject* parent = nullptr);
    ~Voice() override;

    // The chip's clock against real time; above 1 nothing is played.
    void setTimeScale(double scale);

    // Speaks the texts one after another, replacing whatever is being said.
    void speak(quint64 id, const QList<QByteArray>& texts, std::uint8_t encoding);
    // Takes the tags of the texts without saying anything.
    void applyTags(const QList<QByteArray>& texts, std::uint8_t encoding);
    void pause();
    void resume();
    void stop();
    void reset(); // silence and every attribute back to its default

    const VoiceSettings& settings() const;
    bool playsAloud() const; // the sound server's output is in use (it may be on its clock)
    AudioOutput* output() const;
    const SoundLengths& soundLengths() const; // the lengths remembered, for tests

Q_SIGNALS:
    void playedOut(quint64 id);
    // Said once each: no sound server, espeak-ng missing, a WAV file that could not be written.
    // The first line is the short form (for a status bar), the rest the whole story.
    void notice(const QString& text);
    // The first samples of an utterance have been handed to the output.
    void firstSamples(quint64 id);
    // A WAV file asked for is missing or not whole; each time (the notice says the first once).
    void wavFailed(const QString& reason);
    // An utterance's synthesis is complete (and its WAV file, if any, closed).
    void synthesized(quint64 id);

private:
    void chooseOutput();
    bool wantsSoundCard() const;
    void onAudio(quint64 id, const QByteArray& pcm);
    void onFinished(quint64 id);
    void onMeasured(quint64 id, int index, qint64 samples, bool whole);
    bool measuresOnly() const; // nothing aloud, no file: lengths are all that is needed
    void measure(quint64 id, std::vector<Piece> pieces);
    void say(const QString& text);  // once each
    void tell(const QString& text); // every time
    void onSilentClock(int why);

    Options m_options;
    VoiceSettings m_settings;
    QThread* m_thread = nullptr; // shared by every voice of the process
    SpeechWorker* m_worker = nullptr;
    std::atomic<quint64> m_wanted{0};
    AudioOutput* m_output = nullptr;
    bool m_aloud = false;
    int m_rate = 0;
    quint64 m_current = 0; // the utterance being played, 0 for none
    bool m_firstSent = false;
    QStringList m_said;
    bool m_wavFailureSaid = false;
    SoundLengths m_lengths;
    std::vector<Piece> m_measuring; // the current utterance's pieces the worker measures
};

} // namespace speech
