/*
 * Plays utterances through Qt's QAudioSink, which pulls 16-bit mono samples from a PcmQueue.
 * append() fills the queue and starts the sink with the first samples; end() marks the queue
 * finished. From then on check() compares the time the sink has processed with the length
 * appended, sets a timer for the remainder and emits playedOut() when nothing is left. begin()
 * must come first, as the other calls are ignored while no utterance is active.
 */
#include "speech/sink_output.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>

namespace speech {

namespace {

constexpr int kCheckSlackMs = 5; // a look at the sink this long after its expected end

} // namespace

void PcmQueue::clear()
{
    m_bytes.clear();
    m_read = 0;
    m_finished = false;
}

void PcmQueue::push(const QByteArray& pcm)
{
    // Drop what has been read once it is most of the buffer, so that the queue stays small.
    if (m_read > 0 && m_read >= m_bytes.size() / 2) {
        m_bytes.remove(0, m_read);
        m_read = 0;
    }
    m_bytes.append(pcm);
    Q_EMIT readyRead();
}

void PcmQueue::finish()
{
    m_finished = true;
}

qint64 PcmQueue::bytesAvailable() const
{
    return m_bytes.size() - m_read + QIODevice::bytesAvailable();
}

// An empty queue is at its end only after finish(); before that, synthesis is merely behind.
bool PcmQueue::atEnd() const
{
    return m_finished && m_read >= m_bytes.size();
}

qint64 PcmQueue::readData(char* data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_read);
    // Returns 0, not -1, as an empty queue is no read error and more samples may follow.
    if (n <= 0)
        return 0;
    std::copy_n(m_bytes.constData() + m_read, n, data);
    m_read += n;
    return n;
}

bool SinkOutput::available()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

SinkOutput::SinkOutput(QObject* parent)
    : AudioOutput(parent), m_device(QMediaDevices::defaultAudioOutput()), m_queue(this),
      m_timer(new QTimer(this))
{
    // Unbuffered: a buffer of QIODevice's own would keep samples of an utterance already dropped.
    m_queue.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SinkOutput::check);
}

SinkOutput::~SinkOutput()
{
    if (m_sink)
        m_sink->stop();
}

void SinkOutput::setSampleRate(int rate)
{
    if (rate <= 0 || rate == m_rate)
        return;
    m_rate = rate;
    // A sink keeps the format it was made with, so it is removed here and startSink() makes
    // another at the new rate.
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
}

void SinkOutput::startSink()
{
    if (!m_sink) {
        QAudioFormat format;
        format.setSampleRate(m_rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(m_device, format, this);
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            // Idle may also mean an underrun in mid-utterance; check() ignores it until end() has
            // been called.
            if (state == QAudio::IdleState)
                check();
        });
    }
    m_sink->start(&m_queue);
}

void SinkOutput::begin()
{
    // The sink is stopped before the queue it reads from is emptied.
    halt();
    m_queue.clear();
    m_appendedBytes = 0;
    m_active = true;
    m_ended = false;
    m_paused = false;
    m_started = false;
}

void SinkOutput::append(const QByteArray& pcm)
{
    if (!m_active)
        return;
    m_appendedBytes += pcm.size();
    m_queue.push(pcm);
    // Started with samples in hand: a sink started on an empty queue underruns at once and
    // idles until the queue signals readyRead.
    if (!m_started) {
        m_started = true;
        startSink();
        // A pause() before the first samples had no running sink to suspend, so it takes effect
        // here.
        if (m_paused && m_sink)
            m_sink->suspend();
    }
}

void SinkOutput::end()
{
    if (!m_active)
        return;
    m_ended = true;
    m_queue.finish();
    check();
}

void SinkOutput::pause()
{
    if (!m_active || m_paused)
        return;
    m_paused = true;
    m_timer->stop();
    if (m_sink)
        m_sink->suspend();
}

void SinkOutput::resume()
{
    if (!m_active || !m_paused)
        return;
    m_paused = false;
    if (m_sink)
        m_sink->resume();
    // Sets the timer again that pause() stopped.
    check();
}

void SinkOutput::halt()
{
    m_active = false;
    m_timer->stop();
    if (m_sink)
        m_sink->stop();
}

void SinkOutput::check()
{
    if (!m_active || !m_ended || m_paused)
        return;
    if (!m_started) { // nothing to play at all
        m_active = false;
        Q_EMIT playedOut();
        return;
    }
    // 44100 bytes at 22050 Hz last 1,000,000 µs; with 400,000 processed, the next look comes in
    // 600 + 5 ms.
    const qint64 totalUs = m_appendedBytes / 2 * 1000000 / m_rate;
    const qint64 leftUs = totalUs - m_sink->processedUSecs();
    if (leftUs <= 0 || (m_queue.atEnd() && m_sink->state() == QAudio::IdleState)) {
        // Cleared before the stop and the signal, so that playedOut() comes once and a listener
        // may begin anew from it.
        m_active = false;
        m_sink->stop();
        Q_EMIT playedOut();
        return;
    }
    m_timer->start(int(leftUs / 1000) + kCheckSlackMs);
}

} // namespace speech
