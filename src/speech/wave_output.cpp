/*
 * Sends each utterance down one route: begin() picks the device or, failing that, the silent
 * clock, and append(), end(), pause() and resume() then follow m_route. The device plays from
 * memory held in m_blocks, which poll() releases from the front as blocks come back done. A failed
 * write passes what is left to the clock through toClock(), and the clock's playedOut then serves
 * as this output's own. The claim in g_playing, taken in openDevice() and given back in
 * closeDevice(), keeps two outputs from holding the card at once.
 */
#include "speech/wave_output.h"

#include <QTimer>

#include <atomic>

#include <windows.h>

// After windows.h, whose types it uses.
#include <mmsystem.h>

namespace speech {

namespace {

constexpr int kPollMs = 10;
std::atomic<const WaveOutput*> g_playing{nullptr}; // the output of the process that has the card

} // namespace

// Held by pointer because the driver keeps the header's address and sets its flags while the block
// is queued: neither header nor samples may move or go before it is done.
struct WaveOutput::Block {
    QByteArray samples;
    WAVEHDR header{};
};

WaveOutput::WaveOutput(Options options, QObject* parent)
    : AudioOutput(parent), m_options(std::move(options)),
      m_clock(new ClockOutput(m_options.timeScale, m_options.clock, this)), m_poll(new QTimer(this))
{
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &WaveOutput::poll);
    connect(m_clock, &ClockOutput::playedOut, this, &AudioOutput::playedOut);
}

WaveOutput::~WaveOutput()
{
    closeDevice();
}

void WaveOutput::setSampleRate(int rate)
{
    if (rate > 0)
        m_rate = rate;
    m_clock->setSampleRate(m_rate);
}

void WaveOutput::setTimeScale(double scale)
{
    m_options.timeScale = scale;
    m_clock->setTimeScale(scale);
}

bool WaveOutput::openDevice()
{
    const WaveOutput* none = nullptr;
    // A failed exchange leaves the present owner in `none`, so a claim this output already holds
    // passes.
    if (!g_playing.compare_exchange_strong(none, this) && none != this) {
        if (!std::exchange(m_busyTold, true))
            Q_EMIT silentClock(Silence::SoundBusy);
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = DWORD(m_rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        g_playing = nullptr;
        if (!std::exchange(m_silenceTold, true))
            Q_EMIT silentClock(Silence::NoServer);
        return false;
    }
    m_device = device;
    m_silenceTold = false;
    m_busyTold = false;
    Q_EMIT connectedChanged(true);
    return true;
}

void WaveOutput::closeDevice()
{
    m_poll->stop();
    if (m_device) {
        const auto device = static_cast<HWAVEOUT>(m_device);
        // The reset comes first: it hands back every queued block as done, and a header still
        // queued cannot be unprepared. The blocks' memory is freed only after that.
        waveOutReset(device);
        for (const auto& block : m_blocks)
            waveOutUnprepareHeader(device, &block->header, sizeof(WAVEHDR));
        waveOutClose(device);
        m_device = nullptr;
        Q_EMIT connectedChanged(false);
    }
    m_blocks.clear();
    const WaveOutput* self = this;
    // Gives the claim back only if it is this output's own; halt() also comes here for an output
    // on the clock while another plays.
    g_playing.compare_exchange_strong(self, nullptr);
}

void WaveOutput::begin()
{
    halt();
    m_ended = false;
    m_paused = false;
    if (openDevice()) {
        m_route = Route::Device;
        m_poll->start();
        return;
    }
    m_route = Route::Clock;
    m_clock->setSampleRate(m_rate);
    m_clock->begin();
}

void WaveOutput::append(const QByteArray& pcm)
{
    if (m_route == Route::Clock) {
        m_clock->append(pcm);
        return;
    }
    if (m_route != Route::Device || pcm.isEmpty())
        return;
    auto block = std::make_unique<Block>();
    block->samples = pcm;
    // Non-const data() detaches from the caller's bytes, so the driver reads a copy of its own.
    block->header.lpData = block->samples.data();
    block->header.dwBufferLength = DWORD(block->samples.size());
    const auto device = static_cast<HWAVEOUT>(m_device);
    if (waveOutPrepareHeader(device, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
        waveOutWrite(device, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        waveOutUnprepareHeader(device, &block->header, sizeof(WAVEHDR));
        m_blocks.push_back(std::move(block)); // its time is the clock's now
        toClock(Silence::ServerLost);
        return;
    }
    m_blocks.push_back(std::move(block));
}

void WaveOutput::end()
{
    // Polling at once lets an utterance with nothing queued finish here, in which case playedOut
    // is emitted before end() returns.
    m_ended = true;
    if (m_route == Route::Clock)
        m_clock->end();
    else if (m_route == Route::Device)
        poll();
}

void WaveOutput::pause()
{
    m_paused = true;
    if (m_route == Route::Clock)
        m_clock->pause();
    else if (m_route == Route::Device)
        waveOutPause(static_cast<HWAVEOUT>(m_device));
}

void WaveOutput::resume()
{
    m_paused = false;
    if (m_route == Route::Clock)
        m_clock->resume();
    else if (m_route == Route::Device)
        waveOutRestart(static_cast<HWAVEOUT>(m_device));
}

void WaveOutput::halt()
{
    if (m_route == Route::Clock)
        m_clock->halt();
    closeDevice();
    m_route = Route::None;
}

// The samples not yet played go on on the silent clock.
void WaveOutput::toClock(Silence why)
{
    // Counted before closeDevice(), whose reset marks the blocks done and whose clear() drops
    // them. With three blocks of 4410 bytes and the first done, 2 * 2205 = 4410 samples are left,
    // 0.2 s at 22050 Hz.
    qint64 left = 0;
    for (const auto& block : m_blocks)
        if (!(block->header.dwFlags & WHDR_DONE))
            left += block->samples.size() / 2;
    closeDevice();
    if (!std::exchange(m_silenceTold, true))
        Q_EMIT silentClock(why);
    m_route = Route::Clock;
    m_clock->setSampleRate(m_rate);
    m_clock->begin();
    m_clock->appendSamples(left);
    // The clock has only just begun, so a pause or an end the caller gave earlier is told to it
    // again.
    if (m_paused)
        m_clock->pause();
    if (m_ended)
        m_clock->end();
}

void WaveOutput::poll()
{
    const auto device = static_cast<HWAVEOUT>(m_device);
    while (!m_blocks.empty() && (m_blocks.front()->header.dwFlags & WHDR_DONE)) {
        waveOutUnprepareHeader(device, &m_blocks.front()->header, sizeof(WAVEHDR));
        m_blocks.pop_front();
    }
    if (m_ended && m_blocks.empty())
        finish();
}

void WaveOutput::finish()
{
    // Everything is put back to idle before the signal, so that a slot may call begin() for the
    // next utterance straight away.
    closeDevice();
    m_route = Route::None;
    Q_EMIT playedOut();
}

} // namespace speech
