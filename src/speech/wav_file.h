#pragma once
// A 16-bit mono PCM WAV file written as its samples arrive. The sizes in its header are kept
// true after every block, so that a run killed in the middle of an utterance leaves a valid file
// of what was written. The header's sizes are 32-bit: a file takes at most kMaxDataBytes of
// samples (room() says how many more), and the writer goes on in a file of its own after that.
// Used on the speech worker's thread.

#include <QFile>
#include <QString>

#include <cstdint>

namespace speech {

class WavFile {
public:
    WavFile() = default;
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // The most sample bytes a header can tell: its RIFF size (36 + data) is 32-bit; whole samples.
    static constexpr qint64 kMaxDataBytes = (0xFFFFFFFFLL - 36) & ~1LL;

    // maxDataBytes: smaller than the format's own limit only in tests.
    bool open(const QString& path, int sampleRate, QString* error, qint64 maxDataBytes = kMaxDataBytes);
    bool isOpen() const;
    qint64 room() const; // samples this file can still take
    // At most room() samples.
    bool append(const std::int16_t* samples, int count);
    // False when the file could not be completed (disk full, removed folder); a file whose
    // samples could not all be written is removed.
    bool close();
    QString errorString() const; // the file and the system's reason, after a failure

private:
    bool writeSizes();

    QFile m_file;
    qint64 m_dataBytes = 0;
    qint64 m_maxDataBytes = kMaxDataBytes;
    bool m_failed = false;
    QString m_reason;
};

} // namespace speech
