#pragma once
// An audio output that plays nothing: it takes, by a clock, the time the samples would take to
// play, divided by the time scale. It plays no further than the samples it has been given: when
// synthesis falls behind, the time waits for it, as a sound card would.

#include "speech/audio_output.h"

#include <functional>

namespace speech {

class PreciseTimer;

class ClockOutput : public AudioOutput {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // nanoseconds, steady

    explicit ClockOutput(double timeScale = 1.0, Clock clock = {}, QObject* parent = nullptr);

    void setSampleRate(int rate) override;
    void setTimeScale(double scale); // from now on; what has played stays played
    void begin() override;
    void append(const QByteArray& pcm) override;
    void appendSamples(qint64 count); // the time of this many samples, without the samples
    void end() override;
    void pause() override;
    void resume() override;
    void halt() override;

    // Re-reads the clock: emits playedOut when the end has come. Its own timer calls it; a test
    // with a replaced clock calls it after moving the clock.
    void check();

    double playedMs() const; // of the current utterance, as of the last look at the clock
    double appendedMs() const;

private:
    void settle();
    void schedule();

    double m_scale;
    Clock m_clock;
    PreciseTimer* m_timer; // to the microsecond: at ×10000 a whole 你好 lasts 50 µs
    int m_rate = 22050;
    bool m_active = false;
    bool m_ended = false;
    bool m_paused = false;
    double m_appended = 0; // samples
    double m_played = 0;   // samples
    qint64 m_lastNs = 0;
};

} // namespace speech
