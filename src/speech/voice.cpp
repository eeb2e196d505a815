#include "speech/voice.h"

#include "speech/clock_output.h"
#include "speech/sink_output.h"
#include "speech/speech_worker.h"

namespace speech {

namespace {

const QString kNoAudioOutput =
    QStringLiteral("No audio output: the virtual chip speaks silently, timed as if it were heard.");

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
    m_worker = new SpeechWorker(m_options.wavDir, &m_wanted);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SpeechWorker::ready, this, [this](int rate) {
        m_rate = rate;
        m_output->setSampleRate(rate);
    });
    connect(m_worker, &SpeechWorker::failed, this, [this](const QString& reason) {
        say(QStringLiteral("The virtual chip cannot speak: %1").arg(reason));
    });
    connect(m_worker, &SpeechWorker::wavFailed, this,
            [this](const QString& reason) { say(QStringLiteral("WAV files: %1").arg(reason)); });
    connect(m_worker, &SpeechWorker::audio, this, &Voice::onAudio);
    connect(m_worker, &SpeechWorker::finished, this, &Voice::onFinished);
    m_thread.setObjectName(QStringLiteral("speech"));
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->start(); });
    chooseOutput();
}

Voice::~Voice()
{
    // An utterance being made stops at its next samples, so the wait is short.
    m_wanted = 0;
    m_thread.quit();
    m_thread.wait();
}

void Voice::setTimeScale(double scale)
{
    if (!(scale > 0) || scale == m_options.timeScale)
        return;
    m_options.timeScale = scale;
    if (auto* clock = qobject_cast<ClockOutput*>(m_output); clock && !wantsSoundCard()) {
        clock->setTimeScale(scale);
        return;
    }
    // From the sound card to the clock or back: the sound being played ends here, and the chip
    // hears that it has.
    const quint64 id = m_current;
    stop();
    chooseOutput();
    if (id != 0)
        QMetaObject::invokeMethod(
            this, [this, id] { Q_EMIT playedOut(id); }, Qt::QueuedConnection);
}

bool Voice::wantsSoundCard() const
{
    return !m_options.mute && m_options.timeScale <= 1.0 && m_options.useAudioDevice &&
           SinkOutput::available();
}

void Voice::chooseOutput()
{
    const bool aloud = !m_options.mute && m_options.timeScale <= 1.0 && m_options.useAudioDevice;
    m_aloud = wantsSoundCard();
    if (aloud && !m_aloud)
        say(kNoAudioOutput);
    AudioOutput* output = nullptr;
    if (m_aloud)
        output = new SinkOutput(this);
    else
        output = new ClockOutput(m_options.timeScale, m_options.clock, this);
    if (m_rate > 0)
        output->setSampleRate(m_rate);
    connect(output, &AudioOutput::playedOut, this, [this] {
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
    m_wanted = id;
    m_output->begin();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id, pieces = std::move(pieces)] { worker->synthesize(id, pieces); });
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
    Q_EMIT synthesized(id);
    if (id == m_current)
        m_output->end();
}

void Voice::say(const QString& text)
{
    if (m_said.contains(text))
        return;
    m_said << text;
    // Queued: a notice found while the voice is being made reaches whoever connects after.
    QMetaObject::invokeMethod(
        this, [this, text] { Q_EMIT notice(text); }, Qt::QueuedConnection);
}

} // namespace speech
