#include "speech/wav_file.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace speech {

namespace {

constexpr int kHeaderBytes = 44;
constexpr int kRiffSizeAt = 4;
constexpr int kDataSizeAt = 40;

void put16(char* at, quint16 value)
{
    qToLittleEndian(value, at);
}
void put32(char* at, quint32 value)
{
    qToLittleEndian(value, at);
}

std::array<char, kHeaderBytes> header(int sampleRate, quint32 dataBytes)
{
    std::array<char, kHeaderBytes> h{};
    char* p = h.data();
    std::memcpy(p, "RIFF", 4);
    put32(p + kRiffSizeAt, kHeaderBytes - 8 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16); // size of the format chunk
    put16(p + 20, 1);  // PCM
    put16(p + 22, 1);  // mono
    put32(p + 24, quint32(sampleRate));
    put32(p + 28, quint32(sampleRate) * 2); // bytes a second
    put16(p + 32, 2);                       // bytes a frame
    put16(p + 34, 16);                      // bits a sample
    std::memcpy(p + 36, "data", 4);
    put32(p + kDataSizeAt, dataBytes);
    return h;
}

} // namespace

WavFile::~WavFile()
{
    close();
}

bool WavFile::open(const QString& path, int sampleRate, QString* error)
{
    close();
    m_file.setFileName(path);
    m_dataBytes = 0;
    m_failed = false;
    const auto h = header(sampleRate, 0);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        m_file.write(h.data(), h.size()) != h.size()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, m_file.errorString());
        m_file.close();
        return false;
    }
    return true;
}

bool WavFile::isOpen() const
{
    return m_file.isOpen();
}

bool WavFile::append(const std::int16_t* samples, int count)
{
    if (!isOpen() || m_failed || count <= 0)
        return !m_failed;
    QByteArray bytes(qsizetype(count) * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian(quint16(samples[i]), bytes.data() + 2 * i);
    if (m_file.write(bytes) != bytes.size()) {
        m_failed = true;
        return false;
    }
    m_dataBytes += quint32(bytes.size());
    return true;
}

bool WavFile::close()
{
    if (!isOpen())
        return true;
    bool ok = !m_failed;
    char size[4];
    put32(size, kHeaderBytes - 8 + m_dataBytes);
    ok = ok && m_file.seek(kRiffSizeAt) && m_file.write(size, 4) == 4;
    put32(size, m_dataBytes);
    ok = ok && m_file.seek(kDataSizeAt) && m_file.write(size, 4) == 4;
    ok = m_file.flush() && ok;
    m_file.close();
    return ok;
}

QString WavFile::errorString() const
{
    return m_file.errorString();
}

} // namespace speech
