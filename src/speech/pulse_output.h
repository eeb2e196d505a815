#pragma once
// The sound card, reached through the sound server's own client library (libpulse on its
// threaded main loop). Each utterance gets a playback stream of its own, fed from a queue that
// synthesis fills and drained at the utterance's end; it has played out when the server reports
// the drain and the sink's latency has passed, so that the idle reply follows the last sample
// heard. A stream per utterance leaves nothing of one utterance (buffer sizes, a cork, a drain
// in flight) to the next.
//
// Without a sound server, when the server goes away, or when it stops answering (a connection
// not made within stallMs, a stream that hears nothing from it for as long), the utterance goes
// on on a silent clock
// from where its sound stopped, so that the chip still reports idle on time; silentClock() says
// so, once until sound plays again. The output connects again every `reconnectMs`, and the first
// utterance that begins after it has connected is heard.
//
// One output of a process plays at a time: another one that begins an utterance meanwhile
// speaks on its silent clock (silentClock(SoundBusy), once).
//
// The host's thread calls everything; libpulse's own thread runs the callbacks, with the main
// loop's lock held, and hands what the host must know back as queued calls.

#include "speech/audio_output.h"
#include "speech/clock_output.h"

#include <QByteArray>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;
class QTimer;

namespace speech {

class PulseOutput : public AudioOutput {
    Q_OBJECT
public:
    enum class Silence { NoServer, ServerLost, SoundBusy };
    Q_ENUM(Silence)

    struct Options {
        double timeScale = 1.0;   // of the silent clock
        ClockOutput::Clock clock; // of the silent clock; empty: real time
        int reconnectMs = 1000;
        int stallMs = 2000; // silence of the server while it should be playing: it is gone
    };

    explicit PulseOutput(Options options, QObject* parent = nullptr);
    ~PulseOutput() override;

    void setSampleRate(int rate) override;
    void setTimeScale(double scale); // of the silent clock
    void begin() override;
    void append(const QByteArray& pcm) override;
    void end() override;
    void pause() override;
    void resume() override;
    void halt() override;

    bool connected() const; // to a sound server, as last heard from libpulse's thread
    bool aloud() const;     // the current utterance goes to the sound server

Q_SIGNALS:
    void silentClock(speech::PulseOutput::Silence why);
    void connectedChanged(bool connected);

private:
    enum class Route { None, Server, Clock };

    void connectServer();
    void onContextState(quint64 context, bool ready);
    void onStreamFailed(quint64 generation);
    void onDrained(quint64 generation, qint64 tailUs);
    void toClock(Silence why);
    void tellSilence(Silence why);
    bool takeSound();
    void releaseSound();
    void openStreamLocked();
    void closeStreamLocked();
    void dropContextLocked();
    void fillLocked();
    void corkLocked();
    void finish();
    void watch();
    void onStall();

    static void contextStateCallback(pa_context* context, void* self);
    static void streamStateCallback(pa_stream* stream, void* self);
    static void writeCallback(pa_stream* stream, size_t bytes, void* self);
    static void drainCallback(pa_stream* stream, int success, void* self);
    static void timingCallback(pa_stream* stream, int success, void* self);
    static void latencyCallback(pa_stream* stream, void* self);

    Options m_options;
    ClockOutput* m_clock;
    QTimer* m_reconnect;
    QTimer* m_tail;
    QTimer* m_connectWatch; // a connection the server never answers
    QTimer* m_streamWatch;  // a stream the server no longer answers

    // Guarded by the main loop's lock: libpulse's thread reads and writes them too.
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    quint64 m_contextNumber = 0;
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;
    pa_operation* m_timing = nullptr;
    quint64 m_generation = 0; // of the utterance; a stale callback's news is dropped
    QByteArray m_queue;       // samples not yet written to the stream
    qsizetype m_queueRead = 0;
    bool m_queueEnded = false;
    bool m_corkWanted = false; // paused: a stream still being made is corked once it is ready
    qint64 m_writtenBytes = 0;
    qint64 m_playedUs = 0; // of the stream, as of the last look
    quint64 m_heard = 0;   // messages from the server about the stream (requests, timing, ...)

    // The host's thread only.
    Route m_route = Route::None;
    bool m_connecting = false;
    bool m_connected = false;
    bool m_paused = false;
    bool m_ended = false;
    bool m_silenceTold = false;
    bool m_busyTold = false;
    int m_rate = 22050;
    qint64 m_appendedBytes = 0;
    int m_tailLeftMs = -1; // while the last sample is in the sink; -1 otherwise
    quint64 m_heardBefore = 0;
    int m_quietTicks = 0;
};

} // namespace speech
