// The virtual chip's pty host over a real pseudo terminal, reached as other programs reach it:
// by the slave's path, with QSerialPort or plain POSIX calls.

#include "sim/pty_chip.h"
#include "speech/clock_output.h"
#include "support/hex_text.h"
#include "support/pty_pair.h"
#include "voice/spoken_voice.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Collects everything the port receives while the event loop runs.
QByteArray readPort(QSerialPort& port, int count, int ms = 3000)
{
    QByteArray got;
    (void)QTest::qWaitFor( // what has come by then is the answer
        [&] {
            got += port.readAll();
            return got.size() >= count;
        },
        ms);
    return got;
}

class PosixSlave {
public:
    explicit PosixSlave(const QString& path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~PosixSlave()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PosixSlave(const PosixSlave&) = delete;
    PosixSlave& operator=(const PosixSlave&) = delete;

    bool ok() const { return m_fd >= 0; }
    void write(const QByteArray& bytes)
    {
        ASSERT_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    QByteArray read(int count, int ms = 3000)
    {
        QByteArray got;
        (void)QTest::qWaitFor( // what has come by then is the answer
            [&] {
                char buffer[4096];
                for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
                    got.append(buffer, n);
                return got.size() >= count;
            },
            ms);
        return got;
    }

private:
    int m_fd = -1;
};

TEST(PtyChip, AnswersOverQSerialPortFromPowerOnToEndOfSpeech)
{
    sim::PtyChip host;
    host.setTimeScale(1000.0); // 你好 takes half a chip second: half a real millisecond
    QString error;
    ASSERT_TRUE(host.open(&error)) << error.toStdString();
    ASSERT_TRUE(host.slavePath().startsWith(QStringLiteral("/dev/")));

    QSerialPort port(host.slavePath());
    port.setBaudRate(9600);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    EXPECT_EQ(readPort(port, 1), support::fromHex("4A")); // power-on, waiting since the pty was made

    QSignalSpy frames(&host, &sim::PtyChip::frameReceived);
    port.write(support::fromHex("FD 00 01 21"));
    EXPECT_EQ(readPort(port, 2), support::fromHex("41 4F"));
    port.write(support::fromHex("FD 00 06 01 01 C4 E3 BA C3"));
    EXPECT_EQ(readPort(port, 2), support::fromHex("41 4F"));
    ASSERT_EQ(frames.count(), 2);
    EXPECT_EQ(frames.at(1).at(0).toByteArray(), support::fromHex("FD 00 06 01 01 C4 E3 BA C3"));
}

TEST(PtyChip, StallTimeoutIsKeptWithoutAnyoneWriting)
{
    sim::PtyChip host;
    host.setTimeScale(1000.0);
    ASSERT_TRUE(host.open(nullptr));
    PosixSlave slave(host.slavePath());
    ASSERT_TRUE(slave.ok());
    EXPECT_EQ(slave.read(1), support::fromHex("4A"));
    // A fast clock must not turn the host's ordinary gap inside a frame into a stall.
    slave.write(support::fromHex("FD 00"));
    QCoreApplication::processEvents();
    slave.write(support::fromHex("01 21"));
    EXPECT_EQ(slave.read(2), support::fromHex("41 4F"));
    slave.write(support::fromHex("FD 00 06 01"));
    EXPECT_EQ(slave.read(1), support::fromHex("45"));
}

TEST(PtyChip, SlaveCanBeClosedAndOpenedAgain)
{
    sim::PtyChip host;
    ASSERT_TRUE(host.open(nullptr));
    {
        QSerialPort port(host.slavePath());
        ASSERT_TRUE(port.open(QIODevice::ReadWrite));
        EXPECT_EQ(readPort(port, 1), support::fromHex("4A"));
    }
    // Nobody has the slave open now; the host must neither hang up nor stop.
    QCoreApplication::processEvents();
    ASSERT_TRUE(host.isOpen());
    PosixSlave slave(host.slavePath());
    ASSERT_TRUE(slave.ok());
    slave.write(support::fromHex("FD 00 01 58"));
    EXPECT_EQ(slave.read(5), QByteArray("SV1.0"));
}

TEST(PtyChip, FullPtyBufferIsWaitedOutWithoutLosingBytes)
{
    constexpr int kBurst = 300000; // well beyond what a pty buffers
    sim::PtyChip host;
    ASSERT_TRUE(host.open(nullptr));
    host.chip().injectGarbage(kBurst, 3);
    host.pump(); // returns at once although nobody reads
    EXPECT_GT(host.unsentBytes(), 0);

    sim::VirtualChip reference;
    reference.powerOn(0);
    reference.injectGarbage(kBurst, 3);
    PosixSlave slave(host.slavePath());
    ASSERT_TRUE(slave.ok());
    const QByteArray got = slave.read(kBurst + 1, 10000);
    EXPECT_TRUE(got == reference.takeOutput()) << "got " << got.size() << " bytes";
    EXPECT_EQ(host.unsentBytes(), 0);
}

// 33 bytes: a synthesis of 28 letters.
QByteArray frameOf33Bytes()
{
    const QByteArray body = QByteArray("\x01\x01", 2) + QByteArray(28, 'a');
    return support::fromHex("FD 00") + char(body.size()) + body;
}

TEST(PtyChip, AFrameIsAnsweredOnlyOnceItHasCrossedTheLineAtTheSpeedTheConsoleSet)
{
    struct Case {
        int baud;
        double timeScale;
        double atLeastMs; // 33 bytes at ten bits a byte, in real time
    };
    for (const Case c : {Case{9600, 1.0, 34.375}, Case{2400, 10.0, 13.75}}) {
        sim::PtyChip host;
        host.setTimeScale(c.timeScale);
        ASSERT_TRUE(host.open(nullptr));
        QSerialPort port(host.slavePath());
        port.setBaudRate(c.baud);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite));
        EXPECT_EQ(readPort(port, 1), support::fromHex("4A"));
        EXPECT_EQ(host.lineBaudRate(), c.baud);
        const QByteArray frame = frameOf33Bytes();
        ASSERT_EQ(frame.size(), 33);
        QElapsedTimer clock;
        clock.start();
        port.write(frame);
        EXPECT_EQ(readPort(port, 1).left(1), support::fromHex("41")) << c.baud;
        EXPECT_GE(double(clock.nsecsElapsed()) / 1e6, c.atLeastMs) << c.baud;
    }
}

TEST(PtyChip, AtASpeedOfItsOwnTheChipReadsGarbageAndNeverTakesTheFrame)
{
    struct Case {
        int chipBaud;
        bool taken;
    };
    // The row at the console's speed shows that the frame is one the chip takes.
    for (const Case c : {Case{9600, true}, Case{4800, false}, Case{19200, false}, Case{2400, false}}) {
        sim::PtyChip host;
        host.setTimeScale(10.0); // the stall that ends a broken frame is 100 real ms all the same
        host.setBaudRate(c.chipBaud);
        ASSERT_TRUE(host.open(nullptr));
        QSerialPort port(host.slavePath());
        port.setBaudRate(9600);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite));
        (void)readPort(port, 1, 100); // the power-on byte, garbled or not
        QSignalSpy frames(&host, &sim::PtyChip::frameReceived);
        port.write(frameOf33Bytes());
        // Long enough for the frame, the stall of a broken one and its 0x45.
        const QByteArray replies = readPort(port, c.taken ? 1 : 1000, c.taken ? 3000 : 400);
        if (c.taken) {
            EXPECT_EQ(replies.left(1), support::fromHex("41"));
            continue;
        }
        for (const QList<QVariant>& frame : frames)
            EXPECT_EQ(frame.at(1).value<sim::VirtualChip::FrameOutcome>(),
                      sim::VirtualChip::FrameOutcome::Rejected)
                << c.chipBaud;
        EXPECT_EQ(host.chip().framesAccepted(), 0u) << c.chipBaud;
        // What the console reads is the chip's 0x45 (or nothing) sampled at the wrong speed: never 0x41.
        EXPECT_FALSE(replies.contains('\x41')) << c.chipBaud << " " << replies.toHex().toStdString();
    }
}

TEST(PtyChip, CloseStopsAndReleasesThePty)
{
    sim::PtyChip host;
    ASSERT_TRUE(host.open(nullptr));
    const QString path = host.slavePath();
    QSignalSpy stopped(&host, &sim::PtyChip::stopped);
    host.close();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(host.isOpen());
    EXPECT_TRUE(host.slavePath().isEmpty());
    host.close();
    EXPECT_EQ(stopped.count(), 1);
    // Opening again gives a working chip on a new pty.
    ASSERT_TRUE(host.open(nullptr));
    PosixSlave slave(host.slavePath());
    EXPECT_EQ(slave.read(1), support::fromHex("4A"));
    Q_UNUSED(path);
}

} // namespace

TEST(PtyChip, WithAVoiceTheIdleReplyComesWhenTheSoundHasPlayedOut)
{
    QTemporaryDir dir;
    qint64 nowNs = 0;
    sim::PtyChip host;
    speech::Voice::Options options;
    options.mute = true;
    options.wavDir = dir.path();
    options.useAudioDevice = false;
    options.clock = [&nowNs] { return nowNs; };
    // The voice is made when the chip first speaks.
    std::unique_ptr<QSignalSpy> synthesizedSpy;
    speech::ClockOutput* out = nullptr;
    int made = 0;
    host.enableVoice({}, voice::spokenVoiceFactory(options, [&](voice::SpokenVoice& spoken) {
                         ++made;
                         synthesizedSpy =
                             std::make_unique<QSignalSpy>(&spoken.voice(), &speech::Voice::synthesized);
                         out = qobject_cast<speech::ClockOutput*>(spoken.voice().output());
                     }));
    ASSERT_TRUE(host.open(nullptr));
    PosixSlave slave(host.slavePath());
    ASSERT_TRUE(slave.ok());
    EXPECT_EQ(slave.read(1), support::fromHex("4A"));
    EXPECT_EQ(made, 0) << "no voice before there is something to say";
    const auto at = [&](double ms) {
        nowNs = qint64(ms * 1e6);
        out->check();
    };

    slave.write(support::fromHex("FD 00 06 01 01 C4 E3 BA C3")); // 你好
    EXPECT_EQ(slave.read(1), support::fromHex("41"));
    ASSERT_EQ(made, 1);
    ASSERT_TRUE(out);
    QSignalSpy& synthesized = *synthesizedSpy;
    ASSERT_TRUE(QTest::qWaitFor([&] { return synthesized.count() == 1; }, 10000));
    const double soundMs = out->appendedMs();
    // The WAV file holds the very sound that sets the time.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("0001.wav"))).size(),
              44 + qint64(soundMs * 22.05 + 0.5) * 2);
    at(soundMs - 50);
    EXPECT_EQ(slave.read(1, 100), QByteArray()) << "still speaking";
    at(soundMs);
    EXPECT_EQ(slave.read(1), support::fromHex("4F"));

    // Paused for a second: the end comes a second later.
    const double start = soundMs + 1000;
    at(start);
    slave.write(support::fromHex("FD 00 06 01 01 C4 E3 BA C3"));
    EXPECT_EQ(slave.read(1), support::fromHex("41"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return synthesized.count() == 2; }, 10000));
    const double secondMs = out->appendedMs(); // espeak-ng's sounds differ by a few samples
    at(start + 100);
    slave.write(support::fromHex("FD 00 01 03"));
    EXPECT_EQ(slave.read(1), support::fromHex("41"));
    at(start + 1100);
    slave.write(support::fromHex("FD 00 01 04"));
    EXPECT_EQ(slave.read(1), support::fromHex("41"));
    at(start + secondMs + 1000 - 50);
    EXPECT_EQ(slave.read(1, 100), QByteArray()) << "held back by the pause";
    at(start + secondMs + 1000);
    EXPECT_EQ(slave.read(1), support::fromHex("4F"));
    EXPECT_EQ(made, 1);
}

// Without its voice (the module missing, say) the chip says so once and goes on with its
// estimated timing: 250 ms a character, here at a hundred times real time.
TEST(PtyChip, AChipWhoseVoiceCannotBeMadeSpeaksSilentlyByItsEstimate)
{
    sim::PtyChip host;
    host.setTimeScale(100);
    int asked = 0;
    host.enableVoice({}, [&](const sim::ChipVoiceOptions&, sim::ChipVoiceHost, QString* error) {
        ++asked;
        *error = QStringLiteral("no module");
        return std::unique_ptr<sim::ChipVoice>();
    });
    QSignalSpy notices(&host, &sim::PtyChip::voiceNotice);
    ASSERT_TRUE(host.open(nullptr));
    PosixSlave slave(host.slavePath());
    ASSERT_TRUE(slave.ok());
    EXPECT_EQ(slave.read(1), support::fromHex("4A"));

    for (int round = 0; round < 2; ++round) {
        slave.write(support::fromHex("FD 00 06 01 01 C4 E3 BA C3")); // 你好, 500 ms of chip time
        EXPECT_EQ(slave.read(2), support::fromHex("41 4F")) << round;
        EXPECT_GE(host.chipNowMs(), 500 * (round + 1)) << round;
    }
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(),
              QStringLiteral(
                  "虚拟芯片无法发声，按估计计时\n虚拟芯片无法发声：no module。它不出声地说话，时长按估计。"));
}
