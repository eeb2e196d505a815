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
    bool close(); // false when the file could not be completed (disk full, removed folder)
    QString errorString() const;

private:
    QFile m_file;
    quint32 m_dataBytes = 0;
    bool m_failed = false;
};

} // namespace speech
