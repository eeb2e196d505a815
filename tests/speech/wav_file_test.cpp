/*
 * Writes real files, and /dev/full, through speech::WavFile and checks the outcome from outside.
 * Where contents matter, a second QFile reads the bytes back while the test compares the length
 * and the two size fields of the header with what was appended. A test opens first, appends 16-bit
 * samples next and closes last if at all, since the header is also checked while the writer is
 * still open.
 */
#include "speech/wav_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

TEST(WavFile, AFullDeviceIsToldWithTheSystemsReasonAndLeftAlone)
{
    // /dev/full takes the open and refuses every write, as a full disk does.
    speech::WavFile wav;
    QString error;
    const bool opened = wav.open(QStringLiteral("/dev/full"), 22050, &error);
    const std::vector<std::int16_t> samples(4096, 100);
    // The device may refuse at open, at append or, if bytes are buffered, only at close. The &&
    // chain stops at the first failure, and the test asks only that one of the three steps reports
    // it.
    const bool appended = opened && wav.append(samples.data(), int(samples.size()));
    const bool closed = opened && wav.close();
    EXPECT_FALSE(opened && appended && closed);
    // A failed open leaves its reason in the caller's string; a later failure is read from the
    // object.
    const QString reason = opened ? wav.errorString() : error;
    EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << reason.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full"))); // a device is never removed
}

TEST(WavFile, AFileIsCompletedWithItsSizes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0001.wav"));
    speech::WavFile wav;
    QString error;
    ASSERT_TRUE(wav.open(path, 22050, &error)) << error.toStdString();
    const std::vector<std::int16_t> samples(1000, -7);
    ASSERT_TRUE(wav.append(samples.data(), int(samples.size())));
    ASSERT_TRUE(wav.close());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 1000 samples of 2 bytes each make 2000 bytes after a 44-byte header.
    ASSERT_EQ(bytes.size(), 44 + 2000);
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("RIFF"));
    // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 + 2000 = 2036; the field at
    // offset 40 counts the sound data alone.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), 36u + 2000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), 2000u);
}

// A run killed in the middle of an utterance never closes its file: what is on disk after each
// block must already say how much sound it holds.
TEST(WavFile, TheHeaderIsTrueAfterEveryBlockWithoutAClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0001.wav"));
    speech::WavFile wav;
    QString error;
    ASSERT_TRUE(wav.open(path, 22050, &error)) << error.toStdString();
    const std::vector<std::int16_t> samples(5000, 3);
    for (int block = 1; block <= 3; ++block) {
        ASSERT_TRUE(wav.append(samples.data(), int(samples.size())));
        // A new reader each round sees only what has left the writer's own buffer, while wav is
        // still open.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // 5000 samples are 10000 bytes, so after the third block the file has 30044 bytes and its
        // size fields say 30036 and 30000.
        const quint32 data = quint32(block) * 10000;
        ASSERT_EQ(bytes.size(), qsizetype(44 + data)) << "block " << block;
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), 36u + data) << "block " << block;
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), data) << "block " << block;
    }
}

TEST(WavFile, AFileTakesNoMoreThanItsHeaderCanTell)
{
    EXPECT_EQ(speech::WavFile::kMaxDataBytes, 0xFFFFFFFFLL - 36 - 1) << "RIFF size 36 + data fits 32 bits";
    QTemporaryDir dir;
    speech::WavFile wav;
    QString error;
    // The last argument limits the sound data to 1000 bytes, while room() counts samples: 500 at
    // first, 200 after 300 are appended, 0 after the next 200.
    ASSERT_TRUE(wav.open(dir.filePath(QStringLiteral("0001.wav")), 22050, &error, 1000));
    EXPECT_EQ(wav.room(), 500);
    const std::vector<std::int16_t> samples(300, 1);
    ASSERT_TRUE(wav.append(samples.data(), 300));
    EXPECT_EQ(wav.room(), 200);
    ASSERT_TRUE(wav.append(samples.data(), 200));
    EXPECT_EQ(wav.room(), 0);
    EXPECT_TRUE(wav.close());
}

} // namespace
