#pragma once
// Where the voice's samples go, one utterance at a time, and the one that tells when they have
// played out. Two kinds: the sound server (pulse_output.h) and a clock that plays nothing but
// takes the time the samples would take (clock_output.h), for a muted chip, a machine without
// audio, and a chip whose clock runs faster than real time.

#include <QByteArray>
#include <QObject>

namespace speech {

class AudioOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // 16-bit mono samples at this rate from now on.
    virtual void setSampleRate(int rate) = 0;
    // A new utterance: whatever is still queued from the last one is dropped.
    virtual void begin() = 0;
    virtual void append(const QByteArray& pcm) = 0; // 16-bit little-endian samples
    virtual void end() = 0;                         // nothing more for this utterance
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void halt() = 0; // drops the utterance; no playedOut for it

Q_SIGNALS:
    // All the samples of the utterance, up to end(), have been played.
    void playedOut();
};

} // namespace speech
