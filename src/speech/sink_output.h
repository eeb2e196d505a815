#pragma once
// The sound card: samples played through QtMultimedia's QAudioSink on the default output. The
// sink pulls from a queue that the voice fills as synthesis goes on; the utterance has played out
// when the sink has processed every sample appended before end().

#include "speech/audio_output.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QIODevice>

class QAudioSink;
class QTimer;

namespace speech {

// The queue the sink reads from. Until the utterance's end it never reports its end, so that
// a sink that has caught up with synthesis waits for more instead of stopping.
class PcmQueue : public QIODevice {
    Q_OBJECT
public:
    using QIODevice::QIODevice;
    void clear();
    void push(const QByteArray& pcm);
    void finish();
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qsizetype m_read = 0;
    bool m_finished = false;
};

class SinkOutput : public AudioOutput {
    Q_OBJECT
public:
    // True when the system has an audio output to play on.
    static bool available();

    explicit SinkOutput(QObject* parent = nullptr);
    ~SinkOutput() override;

    void setSampleRate(int rate) override;
    void begin() override;
    void append(const QByteArray& pcm) override;
    void end() override;
    void pause() override;
    void resume() override;
    void halt() override;

private:
    void check();
    void startSink();

    QAudioDevice m_device;
    QAudioSink* m_sink = nullptr;
    PcmQueue m_queue;
    QTimer* m_timer;
    int m_rate = 22050;
    qint64 m_appendedBytes = 0;
    bool m_active = false;
    bool m_ended = false;
    bool m_paused = false;
    bool m_started = false; // the sink has been started on this utterance's first samples
};

} // namespace speech
