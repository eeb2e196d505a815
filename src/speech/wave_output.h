#pragma once
// Windows: the sound card through waveOut, the interface of pulse_output.h. Each utterance opens
// the default device at its sample rate and queues its samples as blocks; a timer on the host's
// thread looks at the blocks the device has played and, once the last one of an ended utterance
// has, says it has played out. Without a device (none, or the device refuses the format) the
// utterance goes on on the silent clock, as it does when a write fails during it, from where
// its sound stopped; silentClock() says so, once until sound plays again. One output of a
// process plays at a time; another that begins meanwhile speaks on its silent clock.
//
// Everything runs on the host's thread: waveOut is opened without a callback and polled.

#include "speech/audio_output.h"
#include "speech/clock_output.h"

#include <QByteArray>

#include <deque>
#include <memory>

class QTimer;

namespace speech {

class WaveOutput : public AudioOutput {
    Q_OBJECT
public:
    enum class Silence { NoServer, ServerLost, SoundBusy };
    Q_ENUM(Silence)

    struct Options {
        double timeScale = 1.0;   // of the silent clock
        ClockOutput::Clock clock; // of the silent clock; empty: real time
        int reconnectMs = 1000;   // kept for the interface: each utterance opens the device anew
        int stallMs = 2000;
    };

    explicit WaveOutput(Options options, QObject* parent = nullptr);
    ~WaveOutput() override;

    void setSampleRate(int rate) override;
    void setTimeScale(double scale);
    void begin() override;
    void append(const QByteArray& pcm) override;
    void end() override;
    void pause() override;
    void resume() override;
    void halt() override;

    bool connected() const { return m_device != nullptr; }
    bool aloud() const { return m_route == Route::Device; }

Q_SIGNALS:
    void silentClock(speech::WaveOutput::Silence why);
    void connectedChanged(bool connected);

private:
    enum class Route { None, Device, Clock };
    struct Block;

    bool openDevice();
    void closeDevice();
    void toClock(Silence why);
    void poll();
    void finish();

    Options m_options;
    ClockOutput* m_clock;
    QTimer* m_poll;
    void* m_device = nullptr; // HWAVEOUT
    std::deque<std::unique_ptr<Block>> m_blocks;
    Route m_route = Route::None;
    int m_rate = 22050;
    bool m_ended = false;
    bool m_paused = false;
    bool m_silenceTold = false;
    bool m_busyTold = false;
};

} // namespace speech
