// The virtual chip's voice: how soon a frame is heard (the frame complete at the chip to the
// first samples handed to the audio output), how fast espeak-ng makes speech (real-time factor),
// and the longest gap of the host's event loop while a 4091-byte frame is synthesized. Muted, no
// audio device: the figures are those of synthesis and hand-over, not of a sound card.

#include "demo/demo_text.h"
#include "sim/pty_chip.h"
#include "speech/clock_output.h"
#include "text/gbk.h"
#include "voice/spoken_voice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMaxTextBytes = 4091;

QByteArray synthesisFrame(const QByteArray& text)
{
    const int length = 2 + int(text.size());
    return QByteArray("\xFD", 1) + char(length >> 8) + char(length & 0xFF) + QByteArray("\x01\x01", 2) + text;
}

// The demonstration text's first 4091 bytes in GBK: sentences, numbers, tags and prompt tones.
QByteArray longText()
{
    const QString demo = demo::demoText();
    return text::toGbk(QStringView(demo).first(text::trimLength(demo, kMaxTextBytes, 1)));
}

QByteArray textFor(int which)
{
    return which == 0 ? text::toGbk(u"你好") : longText();
}

// Runs the event loop until `done` holds (or 60 s pass).
void runUntil(const std::function<bool()>& done)
{
    QElapsedTimer bound;
    bound.start();
    while (!done() && bound.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// A 1 ms timer on the event loop that keeps the longest gap between two of its ticks: how long
// the loop was kept from its events.
class LoopGapProbe {
public:
    LoopGapProbe()
    {
        m_tick.setInterval(1);
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] {
            m_longestNs = std::max(m_longestNs, m_sinceTick.nsecsElapsed());
            m_sinceTick.start();
        });
    }
    void start()
    {
        m_sinceTick.start();
        m_tick.start();
    }
    void stop() { m_tick.stop(); }
    qint64 longestNs() const { return m_longestNs; }

private:
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_longestNs = 0;
};

// A virtual chip with a muted voice and a writer on its pseudo terminal.
class VoicedChip {
public:
    VoicedChip()
    {
        speech::Voice::Options options;
        options.mute = true;
        options.useAudioDevice = false;
        options.lengthsOnly = false; // synthesis itself, every time
        m_chip.enableVoice({}, voice::spokenVoiceFactory(options, [this](voice::SpokenVoice& spoken) {
                               m_voice = &spoken.voice();
                           }));
        m_chip.open(nullptr);
        m_fd = ::open(m_chip.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // The voice is made when the chip first has something to say: a tag, before any timing.
        if (m_fd >= 0) {
            write(synthesisFrame("[v5]"));
            runUntil([this] { return m_voice != nullptr; });
        }
        QObject::connect(&m_chip, &sim::PtyChip::frameReceived, &m_chip,
                         [this](const QByteArray&, sim::VirtualChip::FrameOutcome) { m_frameAt.start(); });
    }
    ~VoicedChip()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0 && m_voice; }
    speech::Voice* voice() const { return m_voice; }

    // Writes the bytes whole, letting the chip read while the terminal is full.
    void write(const QByteArray& bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n > 0)
                at += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        char drain[256];
        while (::read(m_fd, drain, sizeof drain) > 0) {
        }
    }
    // Time since the chip last completed a frame.
    qint64 nsSinceFrame() const { return m_frameAt.nsecsElapsed(); }

private:
    sim::PtyChip m_chip;
    speech::Voice* m_voice = nullptr;
    int m_fd = -1;
    QElapsedTimer m_frameAt;
};

void FrameToFirstSample(benchmark::State& state)
{
    VoicedChip chip;
    if (!chip.ok()) {
        state.SkipWithError("no pseudo terminal");
        return;
    }
    const QByteArray frame = synthesisFrame(textFor(int(state.range(0))));
    const QByteArray stop("\xFD\x00\x01\x02", 4);
    for (auto _ : state) {
        bool heard = false;
        qint64 ns = 0;
        const QMetaObject::Connection c =
            QObject::connect(chip.voice(), &speech::Voice::firstSamples, chip.voice(), [&](quint64) {
                ns = chip.nsSinceFrame();
                heard = true;
            });
        chip.write(frame);
        runUntil([&] { return heard; });
        QObject::disconnect(c);
        state.SetIterationTime(double(ns) / 1e9);
        chip.write(stop);
    }
}
BENCHMARK(FrameToFirstSample)
    ->ArgName("bytes4091")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Synthesizes the whole 4091-byte text; the real-time factor is the sound's length over the time
// it took to make, and the loop's longest gap is measured by a 1 ms timer meanwhile.
void Synthesize4091Bytes(benchmark::State& state)
{
    speech::Voice::Options options;
    options.mute = true;
    options.useAudioDevice = false;
    options.lengthsOnly = false; // synthesis itself, every time
    speech::Voice voice(options);
    const QByteArray text = longText();
    quint64 id = 0;
    double soundMs = 0;
    double madeMs = 0;
    LoopGapProbe gaps;
    for (auto _ : state) {
        bool done = false;
        const QMetaObject::Connection c = QObject::connect(&voice, &speech::Voice::synthesized, &voice,
                                                           [&](quint64 which) { done = which == id; });
        QElapsedTimer took;
        took.start();
        gaps.start();
        voice.speak(++id, {text}, 1);
        runUntil([&] { return done; });
        madeMs += double(took.nsecsElapsed()) / 1e6;
        gaps.stop();
        QObject::disconnect(c);
        soundMs += static_cast<speech::ClockOutput*>(voice.output())->appendedMs();
        voice.stop();
    }
    state.counters["sound_s"] = soundMs / 1000.0 / double(state.iterations());
    state.counters["real_time_factor"] = soundMs / madeMs;
    state.counters["longest_loop_gap_ms"] = double(gaps.longestNs()) / 1e6;
}
BENCHMARK(Synthesize4091Bytes)->Unit(benchmark::kMillisecond)->Iterations(5);

// For comparison: the same 1 ms timer for as long, with nothing synthesized; on a loaded machine
// the loop's gaps are not all the voice's.
void LoopGapWithoutSpeech(benchmark::State& state)
{
    LoopGapProbe gaps;
    for (auto _ : state) {
        QElapsedTimer took;
        took.start();
        gaps.start();
        runUntil([&] { return took.elapsed() >= 450; });
        gaps.stop();
    }
    state.counters["longest_loop_gap_ms"] = double(gaps.longestNs()) / 1e6;
}
BENCHMARK(LoopGapWithoutSpeech)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
