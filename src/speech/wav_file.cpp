#include "speech/wav_file.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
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

// Only a regular file of ours is removed, never what a link names or a device.
void removeIncomplete(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (info.isFile() && !info.isSymLink())
        file.remove();
}

} // namespace

WavFile::~WavFile()
{
    close();
}

bool WavFile::open(const QString& path, int sampleRate, QString* error, qint64 maxDataBytes)
{
    close();
    m_file.setFileName(path);
    m_dataBytes = 0;
    m_maxDataBytes = std::clamp<qint64>(maxDataBytes & ~1LL, 2, kMaxDataBytes);
    m_failed = false;
    m_reason.clear();
    const auto h = header(sampleRate, 0);
    // Unbuffered: a full disk shows at the write that meets it, with the system's reason,
    // rather than as an unexplained failure of a later flush.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, m_file.errorString());
        return false;
    }
    if (m_file.write(h.data(), h.size()) != h.size()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, m_file.errorString());
        m_file.close();
        removeIncomplete(m_file);
        return false;
    }
    return true;
}

bool WavFile::isOpen() const
{
    return m_file.isOpen();
}

qint64 WavFile::room() const
{
    return isOpen() && !m_failed ? (m_maxDataBytes - m_dataBytes) / 2 : 0;
}

bool WavFile::append(const std::int16_t* samples, int count)
{
    if (!isOpen() || m_failed || count <= 0)
        return !m_failed;
    Q_ASSERT(count <= room());
    count = int(std::min<qint64>(count, room()));
    QByteArray bytes(qsizetype(count) * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian(quint16(samples[i]), bytes.data() + 2 * i);
    errno = 0;
    if (m_file.write(bytes) != bytes.size()) {
        // A write cut short (the disk filled during it) leaves the file without an error of
        // its own; the system's reason is that of the write that stopped it.
        const int error = errno;
        m_failed = true;
        m_reason = QStringLiteral("%1: %2").arg(m_file.fileName(),
                                                m_file.error() == QFileDevice::NoError && error != 0
                                                    ? QString::fromLocal8Bit(std::strerror(error))
                                                    : m_file.errorString());
        return false;
    }
    m_dataBytes += bytes.size();
    if (!writeSizes()) {
        m_failed = true;
        m_reason = QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    return true;
}

bool WavFile::writeSizes()
{
    char size[4];
    const qint64 end = m_file.pos();
    put32(size, quint32(kHeaderBytes - 8 + m_dataBytes));
    bool ok = m_file.seek(kRiffSizeAt) && m_file.write(size, 4) == 4;
    put32(size, quint32(m_dataBytes));
    ok = ok && m_file.seek(kDataSizeAt) && m_file.write(size, 4) == 4;
    return m_file.seek(end) && ok;
}

bool WavFile::close()
{
    if (!isOpen())
        return true;
    if (m_failed) {
        // A file cut short by a full disk would claim no sound at all; it is not kept.
        m_file.close();
        removeIncomplete(m_file);
        return false;
    }
    // The sizes are already written; a last look that the file took them.
    const bool ok = m_file.flush() && m_file.error() == QFileDevice::NoError;
    if (!ok)
        m_reason = QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString());
    m_file.close();
    return ok;
}

QString WavFile::errorString() const
{
    return m_reason.isEmpty() ? m_file.errorString() : m_reason;
}

} // namespace speech
