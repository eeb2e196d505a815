/*
 * Plays each utterance as 16-bit mono through libpulse, or lets a ClockOutput count its time when
 * it cannot be heard. On the server route append() fills a queue, fillLocked() empties it into the
 * stream as the server grants room, and end() leads through a drain and a timing query to
 * onDrained(), the tail timer and finish(). Callbacks post their news with the number of the
 * utterance or connection it belongs to, and the host drops news whose number has passed. A method
 * named ...Locked expects its caller to hold the loop's lock. When the stream or the connection
 * fails, toClock() gives the unplayed rest to the clock.
 */
#include "speech/pulse_output.h"

#include <QTimer>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>

namespace speech {

namespace {

// What the stream asks of the server: enough to ride out a busy machine, little enough that
// the first sample is heard soon and the idle reply follows the last one closely.
constexpr pa_usec_t kTargetLatencyUs = 80'000;
// The longest wait for the sink after the drain; a sink that reports more is not believed.
constexpr pa_usec_t kMaxTailUs = 2'000'000;
// Stalls are counted in these ticks: with stallMs at 2000, eight quiet ticks in a row (8 × 250)
// make one.
constexpr int kWatchTickMs = 250;

// The output whose utterance is being heard; the others of the process speak on their clocks.
std::atomic<const PulseOutput*> g_sounding{nullptr};

// Holds the main loop's lock for a scope. A null loop is passed over, so that halt() also works
// when no loop could be started. Signals are emitted outside these scopes, so a listener never
// runs with the lock held.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : m_loop(loop)
    {
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
    }
    ~Locked()
    {
        if (m_loop)
            pa_threaded_mainloop_unlock(m_loop);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

// Cancelling keeps the operation's callback from running later; clearing the caller's pointer
// tells fillLocked() and watch() that nothing is pending.
void dropOperation(pa_operation*& operation)
{
    if (!operation)
        return;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
}

} // namespace

PulseOutput::PulseOutput(Options options, QObject* parent)
    : AudioOutput(parent), m_options(std::move(options)),
      m_clock(new ClockOutput(m_options.timeScale, m_options.clock, this)), m_reconnect(new QTimer(this)),
      m_tail(new QTimer(this)), m_connectWatch(new QTimer(this)), m_streamWatch(new QTimer(this))
{
    connect(m_clock, &AudioOutput::playedOut, this, [this] {
        if (m_route == Route::Clock) {
            // Cleared before the signal, so that a listener which begins the next utterance from
            // it does not have its new route overwritten.
            m_route = Route::None;
            Q_EMIT playedOut();
        }
    });
    m_reconnect->setSingleShot(true);
    // At least 1 ms, so that a setting of 0 does not make the timer fire on every pass of the
    // event loop.
    m_reconnect->setInterval(std::max(1, m_options.reconnectMs));
    connect(m_reconnect, &QTimer::timeout, this, &PulseOutput::connectServer);
    m_tail->setSingleShot(true);
    m_tail->setTimerType(Qt::PreciseTimer);
    connect(m_tail, &QTimer::timeout, this, &PulseOutput::finish);
    // A frozen server takes the connection and never answers: it counts as none.
    m_connectWatch->setSingleShot(true);
    m_connectWatch->setInterval(std::max(1, m_options.stallMs));
    connect(m_connectWatch, &QTimer::timeout, this, [this] {
        if (m_connecting)
            onContextState(m_contextNumber, false);
    });
    m_streamWatch->setInterval(kWatchTickMs);
    connect(m_streamWatch, &QTimer::timeout, this, &PulseOutput::watch);

    m_loop = pa_threaded_mainloop_new();
    if (m_loop && pa_threaded_mainloop_start(m_loop) < 0) {
        // Without a loop connectServer() returns at once, both connection flags stay false, and
        // every begin() goes to the clock.
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
    connectServer();
}

PulseOutput::~PulseOutput()
{
    if (m_loop) {
        {
            // The lock is held for the teardown only. It must be free again before the stop, which
            // waits for the loop's thread, and that thread needs the lock to finish.
            Locked locked(m_loop);
            ++m_generation;
            closeStreamLocked();
            dropContextLocked();
        }
        // Callbacks have ended with the thread; what they queued for this object dies with it.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
    releaseSound();
}

void PulseOutput::setSampleRate(int rate)
{
    if (rate <= 0)
        return;
    m_rate = rate; // from the next stream on
    m_clock->setSampleRate(rate);
}

void PulseOutput::setTimeScale(double scale)
{
    m_clock->setTimeScale(scale);
}

bool PulseOutput::connected() const
{
    return m_connected;
}

bool PulseOutput::aloud() const
{
    return m_route == Route::Server;
}

// Chooses the route the utterance starts on. No stream is opened here: the first append() does
// that, or onContextState() if samples arrived before the connection.
void PulseOutput::begin()
{
    halt();
    m_paused = false;
    m_ended = false;
    m_appendedBytes = 0;
    if (!takeSound()) {
        m_route = Route::Clock;
        m_clock->begin();
        // Nothing resets m_busyTold, so this is told once in the object's life, whereas
        // m_silenceTold is cleared when an utterance has been heard.
        if (!std::exchange(m_busyTold, true))
            Q_EMIT silentClock(Silence::SoundBusy);
        return;
    }
    if (m_connected || m_connecting) {
        // While the connection is being made the samples wait in the queue.
        m_route = Route::Server;
        m_quietTicks = 0;
        m_streamWatch->start();
        return;
    }
    // An utterance on the clock needs no claim on the sound; keeping it would silence the other
    // outputs for nothing.
    releaseSound();
    m_route = Route::Clock;
    m_clock->begin();
    tellSilence(Silence::NoServer);
}

void PulseOutput::append(const QByteArray& pcm)
{
    if (m_route == Route::None || pcm.isEmpty())
        return;
    // Counted on both routes and never reduced: toClock() works out the unplayed rest from this
    // total, since the queue forgets what was written.
    m_appendedBytes += pcm.size();
    if (m_route == Route::Clock) {
        m_clock->append(pcm);
        return;
    }
    Locked locked(m_loop);
    m_queue.append(pcm);
    if (!m_stream && m_connected)
        openStreamLocked();
    else
        fillLocked();
}

void PulseOutput::end()
{
    if (m_route == Route::None || m_ended)
        return;
    m_ended = true;
    if (m_route == Route::Clock) {
        m_clock->end();
        return;
    }
    // No samples means no stream, so no drain would ever report the end; playedOut() comes from
    // within this call instead.
    if (m_appendedBytes == 0) { // nothing to play at all
        releaseSound();
        m_route = Route::None;
        Q_EMIT playedOut();
        return;
    }
    Locked locked(m_loop);
    // If the queue is already written, fillLocked() asks for the drain now; otherwise a later
    // write callback does so once the rest is taken.
    m_queueEnded = true;
    fillLocked();
}

void PulseOutput::pause()
{
    if (m_route == Route::None || m_paused)
        return;
    m_paused = true;
    if (m_route == Route::Clock) {
        m_clock->pause();
        return;
    }
    // In the tail the stream is already closed, so only the timer is held. Paused 20 ms into a
    // tail of 60, it keeps 40 for resume().
    if (m_tail->isActive()) {
        m_tailLeftMs = std::max(0, m_tail->remainingTime());
        m_tail->stop();
        return;
    }
    Locked locked(m_loop);
    m_corkWanted = true;
    corkLocked();
}

void PulseOutput::resume()
{
    if (m_route == Route::None || !m_paused)
        return;
    m_paused = false;
    if (m_route == Route::Clock) {
        m_clock->resume();
        return;
    }
    // Zero counts as a tail too: a drain reported during the pause may leave 0 ms, and finish()
    // must still run.
    if (m_tailLeftMs >= 0) {
        m_tail->start(m_tailLeftMs);
        return;
    }
    Locked locked(m_loop);
    m_corkWanted = false;
    corkLocked();
}

void PulseOutput::halt()
{
    {
        Locked locked(m_loop);
        // Raised under the lock, where callbacks read it: whatever they have already queued for
        // the old utterance no longer matches and is dropped.
        ++m_generation;
        closeStreamLocked();
    }
    releaseSound();
    m_clock->halt();
    m_tail->stop();
    m_streamWatch->stop();
    m_tailLeftMs = -1;
    m_route = Route::None;
}

void PulseOutput::connectServer()
{
    if (!m_loop)
        return;
    // Held until the connection is under way, so that a callback on libpulse's thread finds
    // m_context and m_contextNumber already belonging together.
    Locked locked(m_loop);
    dropContextLocked();
    ++m_contextNumber;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "TQX2740 virtual chip");
    if (m_context) {
        pa_context_set_state_callback(m_context, &PulseOutput::contextStateCallback, this);
        // No autospawn: a console does not start a sound server of its own.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            m_connecting = true;
            m_connectWatch->start();
            return;
        }
        dropContextLocked();
    }
    m_connecting = false;
    m_reconnect->start();
}

// Takes the outcome of a connection attempt or the loss of a connection, from libpulse's callback
// or from the connect watch, which reports an unanswered attempt as a failure.
void PulseOutput::onContextState(quint64 context, bool ready)
{
    if (context != m_contextNumber)
        return;
    m_connecting = false;
    m_connectWatch->stop();
    if (ready) {
        m_connected = true;
        Q_EMIT connectedChanged(true);
        // An utterance that began while the connection was being made starts now.
        if (m_route == Route::Server && m_tailLeftMs < 0 && !m_tail->isActive()) {
            Locked locked(m_loop);
            if (!m_stream && !m_queue.isEmpty())
                openStreamLocked();
        }
        return;
    }
    // The flag falls before toClock(), so that a listener to silentClock() who asks connected()
    // gets the new answer.
    const bool wasConnected = std::exchange(m_connected, false);
    if (m_route == Route::Server)
        toClock(wasConnected ? Silence::ServerLost : Silence::NoServer);
    {
        Locked locked(m_loop);
        dropContextLocked();
    }
    if (wasConnected)
        Q_EMIT connectedChanged(false);
    m_reconnect->start();
}

void PulseOutput::onStreamFailed(quint64 generation)
{
    // Only the host's thread changes m_generation, so it may read it here without the lock.
    if (generation == m_generation && m_route == Route::Server)
        toClock(Silence::ServerLost);
}

void PulseOutput::onDrained(quint64 generation, qint64 tailUs)
{
    if (generation != m_generation || m_route != Route::Server)
        return;
    {
        Locked locked(m_loop);
        closeStreamLocked();
    }
    releaseSound();
    m_silenceTold = false; // heard: a later silence is news again
    // The last sample has left the stream; it is heard once the sink has played it.
    m_tailLeftMs = int((tailUs + 999) / 1000);
    if (!m_paused)
        m_tail->start(m_tailLeftMs);
}

// Looks for a server gone quiet while an answer is due. A pause or a tail resets the count, since
// silence is normal then.
void PulseOutput::watch()
{
    if (m_route != Route::Server || m_paused || m_tailLeftMs >= 0 || m_tail->isActive()) {
        m_quietTicks = 0;
        return;
    }
    quint64 heard = 0;
    bool expecting = false;
    {
        Locked locked(m_loop);
        if (!m_stream)
            return; // waiting for samples or for the connection, which has a watch of its own
        heard = m_heard;
        // Samples to take or to play, or a drain to answer: a live server speaks up every few
        // ms. A stream that has played all it was given, synthesis lagging, hears nothing.
        const qint64 writtenUs = m_writtenBytes * 1'000'000 / (2 * qint64(m_rate));
        expecting = pa_stream_get_state(m_stream) != PA_STREAM_READY || m_drain || m_timing || m_queueEnded ||
                    m_queueRead < m_queue.size() || writtenUs - m_playedUs > 20'000;
    }
    if (heard != m_heardBefore || !expecting) {
        m_heardBefore = heard;
        m_quietTicks = 0;
        return;
    }
    if (++m_quietTicks * kWatchTickMs >= m_options.stallMs)
        onStall();
}

void PulseOutput::onStall()
{
    m_quietTicks = 0;
    // The server has stopped answering: the rest goes on the clock, and the connection is made
    // afresh, so that a server that comes to life is heard again.
    const bool wasConnected = std::exchange(m_connected, false);
    // Comes before the context is dropped: it reads the play position and closes the stream, which
    // belongs to that context.
    toClock(Silence::ServerLost);
    {
        Locked locked(m_loop);
        dropContextLocked();
        ++m_contextNumber; // what the old connection still says is stale
    }
    if (wasConnected)
        Q_EMIT connectedChanged(false);
    m_reconnect->start();
}

void PulseOutput::finish()
{
    m_streamWatch->stop();
    // State is reset before the signal, as a listener may begin the next utterance from it.
    m_tailLeftMs = -1;
    m_route = Route::None;
    Q_EMIT playedOut();
}

void PulseOutput::toClock(Silence why)
{
    if (m_tailLeftMs >= 0 || m_tail->isActive())
        return; // every sample was played: only the sink's latency is left, and it passes anyway
    qint64 playedSamples = 0;
    {
        Locked locked(m_loop);
        // Read before closeStreamLocked() sets both to zero. With 500,000 µs played at 22050 Hz,
        // 11025 samples are done; of 44100 bytes appended (22050 samples) the clock gets the other
        // 11025. The cap keeps an estimated time from passing what was written.
        playedSamples = std::min<qint64>(m_playedUs * m_rate / 1'000'000, m_writtenBytes / 2);
        ++m_generation;
        closeStreamLocked();
    }
    releaseSound();
    // The rest of the utterance takes the time it would have taken aloud.
    m_streamWatch->stop();
    m_route = Route::Clock;
    m_clock->begin();
    m_clock->appendSamples(m_appendedBytes / 2 - playedSamples);
    if (m_paused)
        m_clock->pause();
    tellSilence(why);
    if (m_ended)
        m_clock->end();
}

void PulseOutput::tellSilence(Silence why)
{
    if (!std::exchange(m_silenceTold, true))
        Q_EMIT silentClock(why);
}

bool PulseOutput::takeSound()
{
    const PulseOutput* expected = nullptr;
    // Succeeds when nobody holds the sound or this output already does; a failed exchange puts the
    // present holder into `expected`.
    return g_sounding.compare_exchange_strong(expected, this) || expected == this;
}

void PulseOutput::releaseSound()
{
    const PulseOutput* expected = this;
    // Clears the claim only if it is this output's own, so it may be called on any route without
    // taking the sound from another.
    g_sounding.compare_exchange_strong(expected, nullptr);
}

// Opens the stream for the samples already queued and leaves the queue as it is; writing starts
// when the stream reports ready. A failure is posted, not handled here, so toClock() runs after
// the caller has returned and released the lock.
void PulseOutput::openStreamLocked()
{
    const quint64 generation = m_generation;
    const auto failed = [this, generation] {
        QMetaObject::invokeMethod(
            this, [this, generation] { onStreamFailed(generation); }, Qt::QueuedConnection);
    };
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, uint32_t(m_rate), 1};
    m_stream = m_context ? pa_stream_new(m_context, "utterance", &sampleFormat, nullptr) : nullptr;
    if (!m_stream) {
        failed();
        return;
    }
    m_writtenBytes = 0;
    m_playedUs = 0;
    m_corkWanted = m_paused;
    pa_stream_set_state_callback(m_stream, &PulseOutput::streamStateCallback, this);
    pa_stream_set_write_callback(m_stream, &PulseOutput::writeCallback, this);
    pa_stream_set_latency_update_callback(m_stream, &PulseOutput::latencyCallback, this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // 80 ms at 22050 Hz is 1764 samples, 3528 bytes. The fields set to -1 are left to the server's
    // defaults.
    attr.tlength = uint32_t(pa_usec_to_bytes(kTargetLatencyUs, &sampleFormat));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    // Interpolation lets pa_stream_get_time() give a position between the server's reports. The
    // automatic updates also drive latencyCallback(), one of the signs of life watch() counts.
    const auto flags =
        pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                          PA_STREAM_AUTO_TIMING_UPDATE | (m_paused ? PA_STREAM_START_CORKED : 0));
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        closeStreamLocked();
        failed();
    }
}

void PulseOutput::closeStreamLocked()
{
    dropOperation(m_drain);
    dropOperation(m_timing);
    if (m_stream) {
        // Callbacks are detached first, because libpulse may keep the stream alive until the
        // server has answered the disconnect.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    // The queue goes with the stream, so anything needed from these counters must be read before
    // the call.
    m_queue.clear();
    m_queueRead = 0;
    m_queueEnded = false;
    m_writtenBytes = 0;
    m_playedUs = 0;
}

void PulseOutput::dropContextLocked()
{
    if (!m_context)
        return;
    // Disconnecting changes the context's state; with the callback still set, that would be
    // reported as a lost connection.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void PulseOutput::corkLocked()
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    if (pa_operation* op = pa_stream_cork(m_stream, m_corkWanted ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(op);
}

// Moves as much of the queue as the server has room for, then asks for the drain once all is
// written. It does nothing before the stream is ready, so it can be called at any time under the
// lock.
void PulseOutput::fillLocked()
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    // Fails while there is no timing information yet; m_playedUs then keeps its last value.
    if (pa_usec_t played = 0; pa_stream_get_time(m_stream, &played) == 0)
        m_playedUs = qint64(played);
    const size_t room = pa_stream_writable_size(m_stream);
    const qsizetype n =
        room == size_t(-1) ? 0 : std::min<qsizetype>(qsizetype(room), m_queue.size() - m_queueRead);
    // Without a free callback libpulse copies the data, so the queue may be cut right after. If
    // the write fails, the samples stay queued for the next call.
    if (n > 0 && pa_stream_write(m_stream, m_queue.constData() + m_queueRead, size_t(n), nullptr, 0,
                                 PA_SEEK_RELATIVE) == 0) {
        m_queueRead += n;
        m_writtenBytes += n;
    }
    // Written is gone: keep the queue no longer than what is still to be written.
    if (m_queueRead > 0 && m_queueRead >= m_queue.size() / 2) {
        m_queue.remove(0, m_queueRead);
        m_queueRead = 0;
    }
    if (m_queueEnded && m_queueRead >= m_queue.size() && !m_drain && !m_timing) {
        m_queueEnded = false; // asked once
        m_drain = pa_stream_drain(m_stream, &PulseOutput::drainCallback, this);
    }
}

void PulseOutput::contextStateCallback(pa_context* context, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    if (context != out->m_context)
        return;
    bool ready = false;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        ready = true;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        break;
    // The steps between connecting and ready are no outcome and are not passed on.
    default:
        return;
    }
    const quint64 number = out->m_contextNumber;
    QMetaObject::invokeMethod(
        out, [out, number, ready] { out->onContextState(number, ready); }, Qt::QueuedConnection);
}

void PulseOutput::streamStateCallback(pa_stream* stream, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    if (stream != out->m_stream)
        return;
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        ++out->m_heard;
        if (out->m_corkWanted)
            out->corkLocked();
        out->fillLocked();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
        const quint64 generation = out->m_generation;
        QMetaObject::invokeMethod(
            out, [out, generation] { out->onStreamFailed(generation); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

void PulseOutput::writeCallback(pa_stream* stream, size_t, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    if (stream == out->m_stream) {
        ++out->m_heard;
        out->fillLocked();
    }
}

void PulseOutput::latencyCallback(pa_stream* stream, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    if (stream == out->m_stream)
        ++out->m_heard;
}

void PulseOutput::drainCallback(pa_stream* stream, int success, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    ++out->m_heard;
    if (out->m_drain) {
        pa_operation_unref(out->m_drain);
        out->m_drain = nullptr;
    }
    if (stream != out->m_stream)
        return;
    const quint64 generation = out->m_generation;
    if (!success) {
        QMetaObject::invokeMethod(
            out, [out, generation] { out->onStreamFailed(generation); }, Qt::QueuedConnection);
        return;
    }
    // A fresh look at the sink's latency, to know when the last sample is heard.
    out->m_timing = pa_stream_update_timing_info(stream, &PulseOutput::timingCallback, self);
    // If the query cannot be made, the tail is taken as 0 and the utterance ends at once.
    if (!out->m_timing)
        QMetaObject::invokeMethod(
            out, [out, generation] { out->onDrained(generation, 0); }, Qt::QueuedConnection);
}

void PulseOutput::timingCallback(pa_stream* stream, int success, void* self)
{
    auto* out = static_cast<PulseOutput*>(self);
    if (out->m_timing) {
        pa_operation_unref(out->m_timing);
        out->m_timing = nullptr;
    }
    if (stream != out->m_stream)
        return;
    qint64 tailUs = 0;
    pa_usec_t played = 0;
    if (success && pa_stream_get_time(stream, &played) == 0) {
        // What was written less what was played is still to be heard: 1,000,000 µs written and
        // 940,000 played leave a tail of 60,000. If the query failed, the tail stays 0.
        const pa_usec_t written =
            pa_bytes_to_usec(uint64_t(out->m_writtenBytes), pa_stream_get_sample_spec(stream));
        tailUs = written > played ? qint64(std::min(written - played, kMaxTailUs)) : 0;
    }
    const quint64 generation = out->m_generation;
    QMetaObject::invokeMethod(
        out, [out, generation, tailUs] { out->onDrained(generation, tailUs); }, Qt::QueuedConnection);
}

} // namespace speech
