// The console's controller against the virtual chip, over a real pseudo terminal with the real
// QSerialPort: what the chip receives, and what the work log says of its answers.

#include "support/chip_console.h"
#include "support/hex_text.h"
#include "voice/spoken_voice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kReceived = QStringLiteral("<---- 返回：41  接收成功\r\n");
const QString kIdle = QStringLiteral("<---- 返回：4F  芯片空闲\r\n");
const QString kPlaying = QStringLiteral("<---- 返回：4E  芯片正在播音\r\n");

using testing_support::ChipConsole;

// The chip with a voice, muted, that writes each sound into `wavDir` and counts what it made.
class VoicedChipConsole : public ChipConsole {
public:
    explicit VoicedChipConsole(const QString& wavDir)
    {
        speech::Voice::Options voice;
        voice.mute = true;
        voice.useAudioDevice = false;
        voice.wavDir = wavDir;
        // The voice is made when the chip first speaks.
        chip.enableVoice({}, voice::spokenVoiceFactory(voice, [this](voice::SpokenVoice& spoken) {
                             synthesized =
                                 std::make_unique<QSignalSpy>(&spoken.voice(), &speech::Voice::synthesized);
                         }));
    }

    std::unique_ptr<QSignalSpy> synthesized; // once the voice is made
};

TEST(ChipEndToEnd, SynthesisReachesTheChipAndItsRepliesAreLogged)
{
    ChipConsole c;
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.link.isOpen());
    QSignalSpy frames(&c.chip, &sim::PtyChip::frameReceived);
    c.w.Text3.setText(QStringLiteral("你好"));
    c.controller->Command6_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.count() >= 1; }));
    EXPECT_EQ(frames[0][0].toByteArray(), support::fromHex("FD 00 06 01 01 C4 E3 BA C3"));
    ASSERT_TRUE(c.waitForLog(kIdle));
    EXPECT_EQ(c.log(), QStringLiteral("发出一帧，字节数 9\r\n----> FD 00 06 01 01 C4 E3 BA C3 \r\n") +
                           kReceived + kIdle);
}

TEST(ChipEndToEnd, AVoicedChipIsBusyForItsSoundAndWritesIt)
{
    QTemporaryDir wav;
    VoicedChipConsole c(wav.path());
    ASSERT_TRUE(c.opened);
    c.w.Text3.setText(QStringLiteral("[v8]你好，欢迎光临。"));
    c.controller->Command6_Click();
    ASSERT_TRUE(c.waitForLog(kIdle));
    // 0x4F only after the whole sound was made (and, at twenty times real time, "played").
    ASSERT_TRUE(c.synthesized);
    EXPECT_EQ(c.synthesized->count(), 1);
    const QFileInfo file(QDir(wav.path()).filePath(QStringLiteral("0001.wav")));
    EXPECT_GT(file.size(), 44 + 22050 * 2 / 2) << "at least half a second of sound";
    EXPECT_EQ(c.log().count(kIdle), 1);
}

TEST(ChipEndToEnd, StopPauseResumeAndTheStatusQueryDuringSpeech)
{
    ChipConsole c;
    c.w.Text3.setText(QString(80, QChar(0x4E00))); // a second of speech at twenty times real time
    c.controller->Command6_Click();
    ASSERT_TRUE(c.waitForLog(kReceived));
    c.controller->Command28_Click();
    ASSERT_TRUE(c.waitForLog(kPlaying));
    c.controller->Command8_Click();
    ASSERT_TRUE(c.waitForLog(kReceived, 3));
    c.controller->Command28_Click();
    ASSERT_TRUE(c.waitForLog(kPlaying, 2)); // paused counts as playing
    c.controller->Command9_Click();
    ASSERT_TRUE(c.waitForLog(kReceived, 5));
    EXPECT_EQ(c.log().count(kIdle), 0);
    c.controller->Command7_Click();
    ASSERT_TRUE(c.waitForLog(kIdle));
    // Stopped: the query now finds the chip idle.
    c.controller->Command28_Click();
    ASSERT_TRUE(c.waitForLog(kIdle, 2));
}

TEST(ChipEndToEnd, VersionQueryAndWakeUp)
{
    ChipConsole c;
    c.controller->Command12_Click();
    ASSERT_TRUE(c.waitForLog(QStringLiteral("<---- 返回：58  软件版本号：SV1.0\r\n")));
    c.controller->Command5_Click(); // standby
    // Only the first two bytes of a burst are read: the wake-up's answer needs a burst of its own.
    ASSERT_TRUE(c.waitForLog(kReceived));
    c.controller->Command11_Click(); // wake-up
    ASSERT_TRUE(c.waitForLog(QStringLiteral("<---- 返回：4A  初始化成功回传\r\n")));
}

TEST(ChipEndToEnd, ASilentChipLeavesOnlyTheRecordsAndTheConsoleResponsive)
{
    ChipConsole c;
    c.chip.chip().setSilent(true);
    c.w.Text3.setText(QStringLiteral("你好"));
    c.controller->Command6_Click();
    c.controller->Command28_Click();
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] { ++ticks; });
    tick.start(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 20; }, 500)); // the event loop keeps running
    EXPECT_EQ(c.log().count(QStringLiteral("<----")), 0);
    EXPECT_EQ(c.log().count(QStringLiteral("发出一帧")), 2);
}

TEST(ChipEndToEnd, GarbageFromTheChipLogsOnlyRecognisedCodes)
{
    ChipConsole c;
    constexpr qsizetype kGarbage = 1'000'000;
    c.chip.chip().injectGarbage(kGarbage, 7);
    c.chip.pump();
    // Half a megabyte of it on its way through the console. Its pace is the system's: bursts with
    // a version code wait for a quiet gap, and the pty hands the bytes over, both slowed down many
    // times on a busy machine (14-16 s at three processes a core). What fails is a console that
    // stops taking the bytes: 5 s without one taken.
    const qsizetype through = kGarbage - (512 << 10);
    qsizetype unsent = c.chip.unsentBytes();
    QElapsedTimer still;
    still.start();
    (void)QTest::qWaitFor(
        [&] {
            if (c.chip.unsentBytes() < unsent) {
                unsent = c.chip.unsentBytes();
                still.restart();
            }
            return unsent <= through || still.elapsed() > 5000;
        },
        240'000);
    ASSERT_LE(c.chip.unsentBytes(), through) << "no byte taken for 5 s";
    const QStringList lines = c.log().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("<---- 返回："))) << line.toStdString();
    // Afterwards the console and the chip still talk.
    c.controller->Command2_Click();
    c.controller->Command28_Click();
    ASSERT_TRUE(c.waitForLog(kIdle));
}

TEST(ChipEndToEnd, ContinuousPlaybackRepeatsUntilStoppedAndSurvivesPauseResume)
{
    ChipConsole c(40.0);
    c.w.Text3.setText(QStringLiteral("你好"));
    c.w.Text2.setText(QStringLiteral("60"));
    c.controller->Command3_Click();
    ASSERT_TRUE(c.waitForLog(kIdle, 2));
    const int framesSoFar = int(c.log().count(QStringLiteral("发出一帧，字节数 9")));
    EXPECT_GE(framesSoFar, 2);
    c.controller->Command8_Click();
    c.controller->Command9_Click();
    ASSERT_TRUE(c.waitForLog(QStringLiteral("发出一帧，字节数 9"), framesSoFar + 2));
    EXPECT_TRUE(c.controller->playback().pending() ||
                c.log().endsWith(QStringLiteral("----> FD 00 06 01 01 C4 E3 BA C3 \r\n")));
    c.controller->Command7_Click();
    EXPECT_FALSE(c.controller->playback().pending());
    ASSERT_TRUE(c.waitUntilQuiet());
    const int afterStop = int(c.log().count(QStringLiteral("发出一帧，字节数 9")));
    QTest::qWait(300); // nothing more may go out meanwhile
    EXPECT_EQ(c.log().count(QStringLiteral("发出一帧，字节数 9")), afterStop);
    EXPECT_TRUE(c.controller->playback().counting()); // the countdown runs on
}

} // namespace
