/*
 * Turns the pieces of an utterance into 16-bit samples, sent on in batches and, when a folder is
 * set, written to numbered WAV files. start() has to run first: it sets the sample rate, and while
 * that is 0 synthesize() and measure() make nothing and just report the end. In synthesize()
 * speech, tones and pauses pass through deliver(), which compares the id with the shared atomic,
 * writes to the file and gathers bytes until flush() sends them. The engine and the folder numbers
 * are globals counted by user: start() adds, the destructor takes away.
 */
#include "speech/speech_worker.h"

#include "speech/prompt_tone.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QtEndian>

namespace speech {

namespace {

constexpr int kBatchMs = 250; // after the first piece, samples go out in pieces of this length

// Shared by the workers, which all live on the one speech thread: only that thread touches these.
EspeakEngine* g_engine = nullptr;
int g_engineUsers = 0;
// The last number given in each WAV folder in use, so that two voices writing to one folder
// never take the same number.
QHash<QString, std::pair<int, int>> g_folderNumbers; // folder → (workers, last number)

EspeakEngine& sharedEngine()
{
    if (!g_engine)
        g_engine = new EspeakEngine;
    return *g_engine;
}

int highestWavNumber(const QString& dir)
{
    static const QRegularExpression numbered(QStringLiteral("^(\\d{4,})\\.wav$"));
    int highest = 0;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.wav")}, QDir::Files)) {
        if (const auto match = numbered.match(name); match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return highest;
}

} // namespace

SpeechWorker::SpeechWorker(QString wavDir, const std::atomic<quint64>* wanted, qint64 wavLimitBytes)
    : m_wavDir(std::move(wavDir)), m_wanted(wanted), m_wavLimitBytes(wavLimitBytes)
{
}

SpeechWorker::~SpeechWorker()
{
    if (m_engine && --g_engineUsers == 0) {
        delete g_engine;
        g_engine = nullptr;
    }
    if (m_folderShared) {
        auto it = g_folderNumbers.find(m_wavDir);
        if (it != g_folderNumbers.end() && --it->first == 0)
            g_folderNumbers.erase(it);
    }
}

EspeakEngine& SpeechWorker::engine()
{
    return m_engine ? *m_engine : sharedEngine();
}

void SpeechWorker::start()
{
    if (!m_wavDir.isEmpty()) {
        if (!QDir().mkpath(m_wavDir)) {
            m_wavBroken = true;
            Q_EMIT wavFailed(QStringLiteral("the folder %1 cannot be created").arg(m_wavDir));
        }
        m_wavNumber = highestWavNumber(m_wavDir);
        m_folderShared = true;
        ++g_folderNumbers[m_wavDir].first;
    }
    QString error;
    m_engine = &sharedEngine();
    // Counted before open() is tried, because the destructor gives the engine back whether or not
    // it opened.
    ++g_engineUsers;
    if (!m_engine->open(&error)) {
        Q_EMIT failed(error);
        return;
    }
    m_rate = m_engine->sampleRate();
    Q_EMIT ready(m_rate);
}

void SpeechWorker::synthesize(quint64 id, const std::vector<Piece>& pieces)
{
    if (m_wanted->load() != id)
        return; // replaced before it was begun: no file, no signal
    m_pending.clear();
    m_sentAny = false;
    if (m_rate > 0) {
        openWav();
        const auto out = [this, id](const std::int16_t* samples, int count) {
            return deliver(id, samples, count);
        };
        for (const Piece& piece : pieces) {
            bool goOn = true;
            switch (piece.kind) {
            case Piece::Kind::Speech:
                // A false from speak() ends the utterance only if the id has been replaced
                // meanwhile; otherwise the pieces after it are still made.
                goOn = m_engine->speak(piece.text, piece.settings, out) || m_wanted->load() == id;
                break;
            case Piece::Kind::Tone: {
                const auto tone = promptTone(piece.text, m_rate, piece.settings.volume);
                goOn = deliver(id, tone.data(), int(tone.size()));
                break;
            }
            case Piece::Kind::Pause: {
                // Widened to 64 bits before multiplying: 60000 ms at 48000 samples a second is
                // 2,880,000,000, beyond a 32-bit int, though the quotient fits.
                const std::vector<std::int16_t> silence(size_t(qint64(piece.pauseMs) * m_rate / 1000), 0);
                goOn = deliver(id, silence.data(), int(silence.size()));
                break;
            }
            }
            if (!goOn)
                break;
        }
        // Also reached after a break: what was gathered for a replaced id is still sent, and the
        // receiver drops it by its id, as Voice::onAudio() does.
        flush(id);
        closeWav();
    }
    Q_EMIT finished(id);
}

void SpeechWorker::measure(quint64 id, const std::vector<Piece>& pieces)
{
    if (m_wanted->load() != id)
        return;
    if (m_rate > 0) {
        for (int i = 0; i < int(pieces.size()); ++i) {
            const Piece& piece = pieces[size_t(i)];
            qint64 samples = 0;
            bool whole = true;
            switch (piece.kind) {
            case Piece::Kind::Speech:
                whole = m_engine->speak(piece.text, piece.settings, [&](const std::int16_t*, int count) {
                    samples += count;
                    return m_wanted->load() == id;
                });
                break;
            case Piece::Kind::Tone:
                samples = qint64(promptTone(piece.text, m_rate, piece.settings.volume).size());
                break;
            case Piece::Kind::Pause:
                samples = qint64(piece.pauseMs) * m_rate / 1000;
                break;
            }
            if (m_wanted->load() != id)
                break; // replaced or stopped: a piece cut short is no length
            Q_EMIT measured(id, i, samples, whole);
        }
    }
    Q_EMIT finished(id);
}

// The limit is tested after the whole lot is added, so a batch can be longer than kBatchMs. At
// 16000 samples a second it is 16000 * 2 * 250 / 1000 = 8000 bytes: after the first, lots of 3000
// samples go out in pairs, at 12000 bytes.
bool SpeechWorker::deliver(quint64 id, const std::int16_t* samples, int count)
{
    if (m_wanted->load() != id)
        return false;
    writeWav(samples, count);
    const qsizetype at = m_pending.size();
    m_pending.resize(at + qsizetype(count) * 2);
    for (int i = 0; i < count; ++i)
        qToLittleEndian(quint16(samples[i]), m_pending.data() + at + 2 * i);
    // The first samples go at once: they decide how soon the chip is heard.
    if (!m_sentAny || m_pending.size() >= qsizetype(m_rate) * 2 * kBatchMs / 1000)
        flush(id);
    return true;
}

void SpeechWorker::flush(quint64 id)
{
    if (m_pending.isEmpty())
        return;
    m_sentAny = true;
    Q_EMIT audio(id, std::exchange(m_pending, QByteArray()));
}

// Splits the samples over as many files as they need. With room for 100 and 250 to write, 100 fill
// the file, the loop closes it, opens the next part and goes on with 150. If that part cannot be
// opened, the loop ends and the rest is heard but not written.
bool SpeechWorker::writeWav(const std::int16_t* samples, int count)
{
    while (count > 0 && m_wav.isOpen()) {
        if (m_wav.room() == 0) { // full as the format allows: the rest goes on in a part of its own
            closeWav();
            openWavPart();
            continue;
        }
        const int n = int(std::min<qint64>(count, m_wav.room()));
        if (!m_wav.append(samples, n)) {
            m_wav.close();
            Q_EMIT wavFailed(
                QStringLiteral("writing %1; the incomplete file is removed").arg(m_wav.errorString()));
            return false;
        }
        samples += n;
        count -= n;
    }
    return true;
}

void SpeechWorker::openWav()
{
    if (m_wavDir.isEmpty() || m_wavBroken)
        return;
    // If two workers both found 0007.wav at their start, the first to speak writes 0008.wav and
    // leaves 8 here, and the other gets max(7, 8) + 1 = 9. The number is spent even if the file
    // then fails to open.
    auto& shared = g_folderNumbers[m_wavDir];
    m_wavNumber = std::max(m_wavNumber, shared.second) + 1;
    shared.second = m_wavNumber;
    m_wavPart = 1;
    const QString path =
        QDir(m_wavDir).filePath(QStringLiteral("%1.wav").arg(m_wavNumber, 4, 10, QLatin1Char('0')));
    QString error;
    if (!m_wav.open(path, m_rate, &error, m_wavLimitBytes))
        Q_EMIT wavFailed(error);
}

// Only the part counts up, from the 1 set in openWav(), so the first continuation is numbered -2.
void SpeechWorker::openWavPart()
{
    const QString number = QStringLiteral("%1").arg(m_wavNumber, 4, 10, QLatin1Char('0'));
    const QString path = QDir(m_wavDir).filePath(QStringLiteral("%1-%2.wav").arg(number).arg(++m_wavPart));
    Q_EMIT wavNotice(QStringLiteral("%1.wav holds as much as a WAV file can; the utterance goes on in %2")
                         .arg(number, QFileInfo(path).fileName()));
    QString error;
    if (!m_wav.open(path, m_rate, &error, m_wavLimitBytes))
        Q_EMIT wavFailed(error);
}

void SpeechWorker::closeWav()
{
    if (m_wav.isOpen() && !m_wav.close())
        Q_EMIT wavFailed(QStringLiteral("completing a file: %1").arg(m_wav.errorString()));
}

} // namespace speech
