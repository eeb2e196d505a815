// The bridge board's chip speaks with the same voice as the serial chip, one heard at a time:
// while one is heard the other speaks on its silent clock, its timing kept, and says so once.

#include "bridge/bridge_reports.h"
#include "sim/pty_chip.h"
#include "sim/simulated_bridge.h"
#include "sound_support.h"
#include "voice/spoken_voice.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace sound_test;

namespace {

const QByteArray kNiHao = QByteArray::fromHex("C4E3BAC3");

// Builds FD, a two-byte length with the high byte first, the bytes 01 01, then the text. For the
// four bytes of kNiHao that is FD 00 06 01 01 and the text, nine bytes in all.
QByteArray synthesisFrame(const QByteArray& gbk)
{
    // The length counts the 01 01 pair and the text, but not FD or the length field itself: 4 + 2
    // = 6.
    const int length = int(gbk.size()) + 2;
    return QByteArray::fromHex("FD") + char(length >> 8) + char(length & 0xFF) + QByteArray::fromHex("0101") +
           gbk;
}

// Runs both chips in this process, each with its own voice made from the same options. Their WAV
// files share wavDir, while notices and idle times are kept apart per chip, so a test can tell
// which one spoke.
class TwoChips : public SoundTest {
protected:
    void SetUp() override
    {
        startSound(true);
        // A skip or a fatal failure inside startSound returns from that function alone, so SetUp
        // has to check before it goes on.
        if (!soundStarted())
            return;
        speech::Voice::Options voice;
        voice.wavDir = wavDir.path();
        // Comes after startSound, which has pointed PULSE_SERVER at the private daemon.
        serial.enableVoice({}, voice::spokenVoiceFactory(voice));
        QObject::connect(&serial, &sim::PtyChip::voiceNotice, &serial,
                         [this](const QString& text) { serialNotices << text; });
        // Stamped as the chip sends the byte, not when the host reads it. A later idle reply
        // overwrites the earlier stamp.
        QObject::connect(&serial, &sim::PtyChip::bytesSent, &serial, [this](const QByteArray& bytes) {
            if (bytes.contains(char(0x4F)))
                serialIdleNs = nowNs();
        });
        QString error;
        ASSERT_TRUE(serial.open(&error)) << error.toStdString();
        board.enableVoice({}, voice::spokenVoiceFactory(voice),
                          [this](const QString& text) { boardNotices << text; });
        device = board.open(QStringLiteral("sim:usb-spi-bridge"), &error);
        ASSERT_TRUE(device) << error.toStdString();
    }
    void TearDown() override
    {
        if (m_line >= 0)
            ::close(m_line);
        SoundTest::TearDown();
    }

    // The host's end of the serial chip's line, raw, as a serial port would have it.
    int serialLine()
    {
        // Opened on first use and kept for later calls. If opening fails, -1 is returned and the
        // test's write fails its length check.
        if (m_line < 0) {
            m_line = ::open(serial.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
            termios raw{};
            // Without raw mode the terminal layer could echo, translate or hold back bytes of the
            // frame.
            if (m_line >= 0 && ::tcgetattr(m_line, &raw) == 0) {
                ::cfmakeraw(&raw);
                ::tcsetattr(m_line, TCSANOW, &raw);
            }
        }
        return m_line;
    }

    // A failed ASSERT here leaves this helper but not the calling test, which carries on to its
    // next check.
    void boardSays(const QByteArray& gbk)
    {
        for (const bridge::BridgeReport& report : bridge::cutFrame(synthesisFrame(gbk), int(gbk.size()) + 4))
            ASSERT_EQ(device->write(report.bytes), bridge::kReportSize);
    }
    // Reads the board's input reports without blocking the voice's thread (this one).
    bool waitForBoardIdle(int ms)
    {
        bool idle = false;
        return QTest::qWaitFor(
            [&] {
                QByteArray report;
                // A timeout of 0 returns at once when nothing is queued. Reading stops at the
                // first idle report, so the stamp belongs to that one and later reports stay
                // queued.
                while (!idle && device->read(report, 0) > 0) {
                    if (std::uint8_t(report[1]) == 0x4F) {
                        boardIdleNs = nowNs();
                        idle = true;
                    }
                }
                return idle;
            },
            ms);
    }

    sim::PtyChip serial;
    sim::SimulatedBridge board;
    // Declared after board, so it is destroyed before the board that opened it.
    std::unique_ptr<bridge::HidDevice> device;
    QStringList serialNotices, boardNotices;
    // Zero means no idle reply has been seen yet; the test waits on that for the serial chip.
    qint64 serialIdleNs = 0, boardIdleNs = 0;
    int m_line = -1;
};

TEST_F(TwoChips, OneIsHeardTheOtherKeepsItsTimeSilentlyAndThenIsHeardWithTheSameVoice)
{
    // The serial chip first, heard; the board's chip begins while it is heard.
    const QByteArray frame = synthesisFrame(kNiHao + kNiHao + kNiHao);
    ASSERT_EQ(::write(serialLine(), frame.constData(), size_t(frame.size())), frame.size());
    // The board must not start until the serial chip is audibly speaking, or it might get the
    // sound itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->heard().empty(); }, 10000));
    const qint64 boardStartNs = nowNs();
    boardSays(kNiHao);
    ASSERT_TRUE(waitForBoardIdle(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return serialIdleNs != 0; }, 10000));
    ASSERT_TRUE(recorder->waitUntilRecorded(serialIdleNs + 100'000'000));

    const std::vector<double> written = wavSeconds(wavDir.path());
    ASSERT_EQ(written.size(), 2u) << "both chips' utterances in the one folder, numbered apart";
    // The start is taken before the frame is written, so the 0.15 s also covers delivery and the
    // polling delay. A WAV of 0.80 s allows 0.65 to 0.95 s.
    EXPECT_NEAR(double(boardIdleNs - boardStartNs) / 1e9, written[1], 0.15)
        << "the silent chip kept its time";
    std::vector<Heard> heard = recorder->heard();
    ASSERT_EQ(heard.size(), 1u) << "only the serial chip was heard";
    EXPECT_NEAR(heard[0].seconds(), written[0], 0.15 * written[0]);
    ASSERT_EQ(boardNotices.size(), 1) << boardNotices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(boardNotices[0].startsWith(QStringLiteral("另一个虚拟芯片正在发声")));
    EXPECT_TRUE(serialNotices.isEmpty());

    // Alone, the board's chip is heard, with the same voice; nothing more is said.
    ASSERT_TRUE(recorder->waitUntilRecorded(serialIdleNs + 400'000'000)); // silence between
    boardIdleNs = 0;
    const qint64 secondNs = nowNs();
    boardSays(kNiHao);
    ASSERT_TRUE(waitForBoardIdle(10000));
    ASSERT_TRUE(recorder->waitUntilRecorded(boardIdleNs + 100'000'000));
    // Drops utterances that ended before secondNs. The 400 ms of silence waited for above exceeds
    // the 200 ms that separates utterances, so the serial chip's sound cannot merge with this one.
    heard = recorder->heard(secondNs);
    ASSERT_EQ(heard.size(), 1u) << "the board's chip heard";
    const std::vector<double> lengths = wavSeconds(wavDir.path());
    // The board's second utterance is the third file, hence index 2 below.
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(heard[0].seconds(), lengths[2], 0.15 * lengths[2]);
    // Positive when the idle report was read after the last audible sample: a sample heard at 5.00
    // s and a report at 5.04 s give 40 ms.
    const double lagMs = double(boardIdleNs - recorder->heardNs(heard[0].last)) / 1e6;
    EXPECT_GE(lagMs, -20);
    EXPECT_LE(lagMs, 150);
    // Still the one notice from the first part, since the list is never cleared.
    EXPECT_EQ(boardNotices.size(), 1);
}

} // namespace
