#pragma once
// A 16-bit mono PCM WAV file written as its samples arrive; the sizes in its header are filled in
// when it is closed. Used on the speech worker's thread.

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

    bool open(const QString& path, int sampleRate, QString* error);
    bool isOpen() const;
    bool append(const std::int16_t* samples, int count);
    // False when the file could not be completed (disk full, removed folder); a file whose
    // samples could not all be written is removed.
    bool close();
    QString errorString() const; // the file and the system's reason, after a failure

private:
    QFile m_file;
    quint32 m_dataBytes = 0;
    bool m_failed = false;
    QString m_reason;
};

} // namespace speech
