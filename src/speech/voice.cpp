/*
 * Takes one utterance at a time from frame bytes to played sound. speak() reads the markup, sets
 * m_current and m_wanted, and queues the work to the worker on the speech thread; the worker's
 * signals come back through this object's event loop, and samples or lengths then go to m_output,
 * a sound card or a clock. m_wanted tells the worker what to go on with, while m_current filters
 * out signals already queued for an utterance since replaced or stopped. In both, 0 stands for
 * none, so an id must not be 0 and must differ from the one it replaces.
 */
#include "speech/voice.h"

#include "speech/clock_output.h"
#include "speech/sound_card.h"
#include "speech/speech_thread.h"
#include "speech/speech_worker.h"

namespace speech {

namespace {

std::vector<Piece> readTexts(const QList<QByteArray>& texts, std::uint8_t encoding, VoiceSettings& settings)
{
    std::vector<Piece> pieces;
    for (const QByteArray& text : texts) {
        auto more = readMarkup(decodeText(text, encoding), settings);
        pieces.insert(pieces.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    }
    return pieces;
}

} // namespace

Voice::Voice(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    m_worker = new SpeechWorker(m_options.wavDir, &m_wanted,
                                m_options.wavFileLimit > 0 ? m_options.wavFileLimit : WavFile::kMaxDataBytes);
    m_thread = SpeechThread::acquire();
    m_worker->moveToThread(m_thread);
    // The worker's signals cross threads and are therefore queued: this slot runs from the event
    // loop, after chooseOutput() below has made m_output.
    connect(m_worker, &SpeechWorker::ready, this, [this](int rate) {
        m_rate = rate;
        m_output->setSampleRate(rate);
    });
    connect(m_worker, &SpeechWorker::failed, this, [this](const QString& reason) {
        say(tr("虚拟芯片无法合成语音\n虚拟芯片无法合成语音：%1").arg(reason));
    });
    // The reason can name a file and so differ each time; say(), which compares whole texts, would
    // not hold it back without the flag.
    connect(m_worker, &SpeechWorker::wavFailed, this, [this](const QString& reason) {
        // Once in all: a full disk fails every file after the first the same way.
        if (!std::exchange(m_wavFailureSaid, true))
            say(tr("WAV文件未能完整写出\n%1").arg(reason));
        Q_EMIT wavFailed(reason);
    });
    connect(m_worker, &SpeechWorker::wavNotice, this,
            [this](const QString& text) { say(tr("WAV文件已到格式上限，续写下一个文件\n%1").arg(text)); });
    connect(m_worker, &SpeechWorker::audio, this, &Voice::onAudio);
    connect(m_worker, &SpeechWorker::finished, this, &Voice::onFinished);
    connect(m_worker, &SpeechWorker::measured, this, &Voice::onMeasured);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->start(); });
    chooseOutput();
}

Voice::~Voice()
{
    // An utterance being made stops at its next samples, so the wait is short.
    m_wanted = 0;
    // Blocks until the worker is gone, since it reads m_wanted, a member of this object. Requests
    // still queued ahead of this one return at once, as their id is no longer wanted.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
    SpeechThread::release();
}

void Voice::setTimeScale(double scale)
{
    if (!(scale > 0) || scale == m_options.timeScale)
        return;
    // Set before wantsSoundCard() is asked, as that reads it: going from 1.0 to 2.0 on the sound
    // card fails both tests below and leads to a new output.
    m_options.timeScale = scale;
    if (auto* clock = qobject_cast<ClockOutput*>(m_output); clock && !wantsSoundCard()) {
        clock->setTimeScale(scale);
        return;
    }
    if (auto* card = qobject_cast<SoundCardOutput*>(m_output); card && wantsSoundCard()) {
        card->setTimeScale(scale);
        return;
    }
    // From the sound card to the clock or back: the sound being played ends here, and the chip
    // hears that it has.
    const quint64 id = m_current;
    // Clears m_current, which is why the id was saved above; playedOut() is queued below so that
    // it does not come inside the caller's call.
    stop();
    chooseOutput();
    if (id != 0)
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT playedOut(id); }, Qt::QueuedConnection);
}

bool Voice::wantsSoundCard() const
{
    return !m_options.mute && m_options.timeScale <= 1.0 && m_options.useAudioDevice;
}

void Voice::chooseOutput()
{
    m_aloud = wantsSoundCard();
    AudioOutput* output = nullptr;
    if (m_aloud) {
        SoundCardOutput::Options sound;
        sound.timeScale = m_options.timeScale;
        sound.clock = m_options.clock;
        auto* card = new SoundCardOutput(sound, this);
        connect(card, &SoundCardOutput::silentClock, this,
                [this](SoundCardOutput::Silence why) { onSilentClock(int(why)); });
        output = card;
    } else {
        output = new ClockOutput(m_options.timeScale, m_options.clock, this);
    }
    if (m_rate > 0)
        output->setSampleRate(m_rate);
    connect(output, &AudioOutput::playedOut, this, [this] {
        // Cleared before the signal: a slot that calls speak() sets a new m_current, which must
        // not be wiped afterwards.
        const quint64 id = std::exchange(m_current, 0);
        if (id != 0)
            Q_EMIT playedOut(id);
    });
    delete m_output;
    m_output = output;
}

void Voice::speak(quint64 id, const QList<QByteArray>& texts, std::uint8_t encoding)
{
    std::vector<Piece> pieces = readTexts(texts, encoding, m_settings);
    m_current = id;
    m_firstSent = false;
    // Set before the request is queued, or synthesize() could find the old id and drop it; it also
    // makes the utterance in progress stop.
    m_wanted = id;
    m_output->begin();
    if (measuresOnly()) {
        measure(id, std::move(pieces));
        return;
    }
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id, pieces = std::move(pieces)] { worker->synthesize(id, pieces); });
}

bool Voice::measuresOnly() const
{
    return m_options.lengthsOnly && !m_aloud && m_options.wavDir.isEmpty() &&
           qobject_cast<ClockOutput*>(m_output);
}

void Voice::measure(quint64 id, std::vector<Piece> pieces)
{
    auto* clock = static_cast<ClockOutput*>(m_output);
    std::vector<Piece> unknown;
    qint64 known = 0;
    for (Piece& piece : pieces) {
        if (const std::optional<qint64> samples = m_lengths.find(piece))
            known += *samples;
        else
            unknown.push_back(std::move(piece));
    }
    // With lengths of 16000, unknown and 8000, the clock gets 24000 now and the rest from
    // onMeasured(); for a total length the order of the pieces does not matter.
    clock->appendSamples(known);
    // Kept in the same order as the list sent to the worker, so that the index in measured() finds
    // its piece.
    m_measuring = unknown;
    if (!unknown.empty()) {
        QMetaObject::invokeMethod(m_worker, [worker = m_worker, id, unknown = std::move(unknown)] {
            worker->measure(id, unknown);
        });
        return;
    }
    // All of it said before: its length is known now, and it ends from the event loop, as a
    // synthesized one does, never inside speak().
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (id != m_current)
                return;
            if (!std::exchange(m_firstSent, true))
                Q_EMIT firstSamples(id);
            onFinished(id);
        },
        Qt::QueuedConnection);
}

void Voice::onMeasured(quint64 id, int index, qint64 samples, bool whole)
{
    if (id != m_current || index < 0 || size_t(index) >= m_measuring.size())
        return;
    auto* clock = qobject_cast<ClockOutput*>(m_output);
    if (!clock)
        return;
    if (whole)
        m_lengths.remember(m_measuring[size_t(index)], samples);
    clock->appendSamples(samples);
    if (!std::exchange(m_firstSent, true))
        Q_EMIT firstSamples(id);
}

void Voice::applyTags(const QList<QByteArray>& texts, std::uint8_t encoding)
{
    readTexts(texts, encoding, m_settings);
}

void Voice::pause()
{
    m_output->pause();
}

void Voice::resume()
{
    m_output->resume();
}

void Voice::stop()
{
    m_current = 0;
    m_wanted = 0;
    m_output->halt();
}

void Voice::reset()
{
    stop();
    m_settings = VoiceSettings{};
}

const VoiceSettings& Voice::settings() const
{
    return m_settings;
}
bool Voice::playsAloud() const
{
    return m_aloud;
}
AudioOutput* Voice::output() const
{
    return m_output;
}
const SoundLengths& Voice::soundLengths() const
{
    return m_lengths;
}

void Voice::onAudio(quint64 id, const QByteArray& pcm)
{
    if (id != m_current)
        return;
    m_output->append(pcm);
    if (!std::exchange(m_firstSent, true))
        Q_EMIT firstSamples(id);
}

void Voice::onFinished(quint64 id)
{
    // Goes out for a replaced utterance as well, but only the current one may end the output.
    // m_current is compared after the signal, since a slot may have changed it.
    Q_EMIT synthesized(id);
    if (id == m_current)
        m_output->end();
}

// Uses tell(), as say() would keep a second outage of the same kind quiet for the rest of the
// voice's life.
void Voice::onSilentClock(int why)
{
    // The output says each once until sound is heard again; so does the voice.
    switch (SoundCardOutput::Silence(why)) {
    case SoundCardOutput::Silence::NoServer:
        tell(tr("无声音输出，虚拟芯片无声计时\n"
                "没有声音服务器：虚拟芯片不出声地说话，按听得见时的长短计时，照常回答空闲。"));
        break;
    case SoundCardOutput::Silence::ServerLost:
        tell(tr(
            "声音服务器断开，虚拟芯片无声计时\n"
            "声音服务器在播音时断开：这句话其余部分无声计时，照常回答空闲；服务器回来后，下一句又有声音。"));
        break;
    case SoundCardOutput::Silence::SoundBusy:
        tell(tr("另一个虚拟芯片正在发声，本芯片无声计时\n"
                "一个进程同一时间只有一个虚拟芯片发声：另一个芯片说话时，本芯片无声计时，照常回答空闲。"));
        break;
    }
}

void Voice::say(const QString& text)
{
    if (m_said.contains(text))
        return;
    m_said << text;
    tell(text);
}

// Being queued on this object, a notice not yet delivered is dropped if the voice is destroyed
// first.
void Voice::tell(const QString& text)
{
    // Queued: a notice found while the voice is being made reaches whoever connects after.
    QMetaObject::invokeMethod(
        this, [this, text] { Q_EMIT notice(text); }, Qt::QueuedConnection);
}

} // namespace speech
