#pragma once
// The worker of one voice, on the process's one speech thread (voice.cpp), which owns espeak-ng:
// every worker there shares the one engine, and the numbering of a WAV folder they share. It
// takes utterances in order and hands their samples back as
// they are made, a sentence at a time or faster, so that the first sentence plays while the rest
// is synthesized. An utterance the host no longer wants (it set `wanted` to another id) is cut
// off at the next piece of samples. With a WAV folder, every utterance is also written there as
// a numbered file (0001.wav, 0002.wav, …, after any numbers already there); an utterance longer
// than a WAV file can hold goes on in 0001-2.wav, 0001-3.wav, … (the numbers of the utterances
// after it do not shift).

#include "speech/espeak_engine.h"
#include "speech/utterance.h"
#include "speech/wav_file.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <vector>

namespace speech {

class SpeechWorker : public QObject {
    Q_OBJECT
public:
    // wavLimitBytes: the most sample bytes a file takes; less than the format's limit in tests.
    SpeechWorker(QString wavDir, const std::atomic<quint64>* wanted,
                 qint64 wavLimitBytes = WavFile::kMaxDataBytes);
    ~SpeechWorker() override; // on the worker's thread

    // Both on the worker's thread.
    void start(); // opens espeak-ng: ready() or failed()
    void synthesize(quint64 id, const std::vector<Piece>& pieces);
    // The pieces' lengths alone, for a voice that plays nothing aloud and writes no file: each
    // piece is told by measured() (whole: false when espeak failed in it, so that its length is
    // not one to remember), then finished(); no samples are handed over.
    void measure(quint64 id, const std::vector<Piece>& pieces);

    // Today's engine, for the tests of espeak itself; on the worker's thread only.
    EspeakEngine& engine();

Q_SIGNALS:
    void ready(int sampleRate);
    void failed(const QString& reason);
    void audio(quint64 id, const QByteArray& pcm);
    void measured(quint64 id, int index, qint64 samples, bool whole);
    void finished(quint64 id);             // every sample of the utterance has been sent, its WAV file closed
    void wavFailed(const QString& reason); // a file asked for is missing or not whole
    void wavNotice(const QString& text);   // an utterance went on in a file of its own

private:
    bool deliver(quint64 id, const std::int16_t* samples, int count);
    void flush(quint64 id);
    void openWav();
    void openWavPart();
    void closeWav();
    bool writeWav(const std::int16_t* samples, int count);

    QString m_wavDir;
    const std::atomic<quint64>* m_wanted;
    EspeakEngine* m_engine = nullptr; // shared; from start() on
    bool m_folderShared = false;
    int m_rate = 0;
    qint64 m_wavLimitBytes;
    int m_wavNumber = 0;
    int m_wavPart = 1;
    WavFile m_wav;
    bool m_wavBroken = false;
    QByteArray m_pending; // samples not yet sent
    bool m_sentAny = false;
};

} // namespace speech
