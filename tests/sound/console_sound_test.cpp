// The console against its virtual chip, aloud, through a sound server of the test's own: the
// chip's voice in the console's own process, as --emulator has it. Twenty syntheses are each
// heard and each end in one idle reply; a pause in the middle of an utterance is heard as
// silence and moves the idle reply by as much; the chip taken away while it speaks ends cleanly.

#include "core/console_controller.h"
#include "serial/qt_serial_link.h"
#include "sim/pty_chip.h"
#include "sound_support.h"
#include "support/memory_views.h"
#include "support/no_hid_backend.h"
#include "voice/spoken_voice.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

using namespace sound_test;

namespace {

// Drives the real controller through its button handlers. Text goes over the link and the
// pseudo-terminal to the chip, whose voice plays into the private server, where the recorder hears
// it. Chip and console share this process, so the tests wait with qWaitFor, which keeps the event
// loop turning.
class ConsoleSound : public SoundTest {
protected:
    void SetUp() override
    {
        startSound(true);
        // startSound may have skipped or failed, which does not by itself end SetUp.
        if (!soundStarted())
            return;
        chip = std::make_unique<sim::PtyChip>();
        speech::Voice::Options voice;
        voice.wavDir = wavDir.path();
        // The callback gives access to the voice the factory makes, so its notices can be
        // collected. With the voice as context object, the connection ends when the voice does.
        chip->enableVoice({}, voice::spokenVoiceFactory(voice, [this](voice::SpokenVoice& spoken) {
                              QObject::connect(&spoken.voice(), &speech::Voice::notice, &spoken.voice(),
                                               [this](const QString& text) { notices << text; });
                          }));
        QObject::connect(chip.get(), &sim::PtyChip::bytesSent, chip.get(), [this](const QByteArray& bytes) {
            const qint64 now = nowNs();
            // Adds one stamp per 4F byte, so idleNs.size() is the number of idle replies even when
            // several leave in one chunk: 41 4F adds one, 4F 4F adds two equal stamps.
            idleNs.insert(idleNs.end(), size_t(bytes.count(char(0x4F))), now);
        });
        QString error;
        ASSERT_TRUE(chip->open(&error)) << error.toStdString();
        core::ConsolePaths paths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()};
        controller = std::make_unique<core::ConsoleController>(w.views(), link, hid, paths);
        serial::PortMap map;
        // The port map has to be set before Form_Load, after which the link is expected to be open
        // on port 1.
        map.set(1, chip->slavePath());
        controller->setPortMap(map);
        controller->Form_Load();
        ASSERT_TRUE(link.isOpen());
    }
    void TearDown() override
    {
        // The controller goes first because it works on the window, link and hid given to it; the
        // chip follows while the server is still up. Resetting an empty pointer does nothing, so a
        // test may already have dropped both.
        controller.reset();
        chip.reset();
        SoundTest::TearDown();
    }

    void synthesize(const QString& text)
    {
        w.Text3.setText(text);
        controller->Command6_Click();
    }
    // The count is a total since SetUp, not the number of new replies, as idleNs is never cleared.
    bool waitForIdle(size_t count, int ms)
    {
        return QTest::qWaitFor([&] { return idleNs.size() >= count; }, ms);
    }
    // The index must be below idleNs.size(). A negative result means the reply was sent before the
    // last audible sample was heard.
    double lagMs(size_t idle, const Heard& heard) const
    {
        return double(idleNs[idle] - recorder->heardNs(heard.last)) / 1e6;
    }

    QTemporaryDir dir;
    std::unique_ptr<sim::PtyChip> chip;
    view::MemoryWindow w;
    serial::QtSerialLink link;
    testing_support::NoHidBackend hid;
    // Declared after the window, link and hid it refers to, so it is destroyed before them.
    std::unique_ptr<core::ConsoleController> controller;
    std::vector<qint64> idleNs;
    QStringList notices;
};

TEST_F(ConsoleSound, TwentySynthesesAreEachHeardInFullAndEachEndsInOneIdleReply)
{
    constexpr size_t kTimes = 20;
    const QStringList texts{QStringLiteral("谢谢"), QStringLiteral("好")};
    std::vector<double> lags;
    for (size_t n = 0; n < kTimes; ++n) {
        synthesize(texts[qsizetype(n % 2)]);
        ASSERT_TRUE(waitForIdle(n + 1, 10000)) << "synthesis " << n + 1 << " reports idle";
        // 300 ms is more than the 200 ms of silence at which utterances() starts a new entry, so
        // neighbouring syntheses are not merged.
        const qint64 next = nowNs() + qint64(kGapMs) * 1'000'000;
        (void)QTest::qWaitFor([&] { return nowNs() >= next; },
                              kGapMs + 100); // silence that tells utterances apart
    }
    // Checked after the last gap, so a surplus reply arriving late would also be counted.
    EXPECT_EQ(idleNs.size(), kTimes) << "one idle reply per synthesis";
    ASSERT_TRUE(recorder->waitUntilRecorded(idleNs.back() + 100'000'000));
    const std::vector<Heard> heard = recorder->heard();
    const std::vector<double> written = wavSeconds(wavDir.path());
    ASSERT_EQ(heard.size(), kTimes);
    ASSERT_EQ(written.size(), kTimes);
    // Index i names the same synthesis in all three lists: idle replies and sounds are in time
    // order, and the WAV files are sorted by name.
    for (size_t i = 0; i < kTimes; ++i) {
        EXPECT_NEAR(heard[i].seconds(), written[i], kLengthTolerance * written[i]) << "synthesis " << i + 1;
        lags.push_back(lagMs(i, heard[i]));
        EXPECT_GE(lags.back(), kIdleEarliestMs) << "synthesis " << i + 1;
        EXPECT_LE(lags.back(), kIdleLatestMs) << "synthesis " << i + 1;
    }
    // Sorting is for the printed figures and must follow the loop, where each lag still belongs to
    // its synthesis. With 20 values the median shown is the eleventh.
    std::sort(lags.begin(), lags.end());
    std::cout << "idle reply after the last audible sample: median " << lags[lags.size() / 2] << " ms, from "
              << lags.front() << " to " << lags.back() << " ms\n";
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();

    // Asked afterwards, the chip says it is idle.
    controller->Command28_Click();
    // The answer is one more 4F, so the total to wait for is 21.
    EXPECT_TRUE(waitForIdle(kTimes + 1, 3000)) << "the status query is answered with idle";
}

TEST_F(ConsoleSound, APauseInAnUtteranceIsHeardAsSilenceAndMovesItsIdleReply)
{
    synthesize(QStringLiteral("你好你好你好"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->heard().empty(); }, 10000)) << "the sound begins";
    const qint64 startNs = recorder->heardNs(recorder->heard().front().first);
    // Lets half a second be heard first, so the pause falls inside the utterance and not before
    // it.
    ASSERT_TRUE(recorder->waitUntilRecorded(startNs + 500'000'000));
    controller->Command8_Click(); // 暂停
    const qint64 pausedNs = nowNs();
    (void)QTest::qWaitFor([&] { return nowNs() - pausedNs >= 800'000'000; }, 1000); // the pause being tested
    EXPECT_TRUE(idleNs.empty()) << "no idle reply while paused";
    controller->Command9_Click(); // 恢复
    ASSERT_TRUE(waitForIdle(1, 10000));
    ASSERT_TRUE(recorder->waitUntilRecorded(idleNs.back() + 100'000'000));

    const std::vector<Heard> heard = recorder->heard();
    const std::vector<double> written = wavSeconds(wavDir.path());
    ASSERT_EQ(written.size(), 1u);
    // The pause of about 800 ms exceeds the 200 ms gap, so one utterance is recorded as two
    // stretches.
    ASSERT_EQ(heard.size(), 2u) << "sound, the pause's silence, the rest of the sound";
    // Samples between the stretches divided by the rate: 17640 / 22050 = 0.8 s. The bounds leave
    // 0.2 s either way for the pause and resume to take effect.
    const double silenceS = double(heard[1].first - heard[0].last) / kRate;
    EXPECT_GT(silenceS, 0.6);
    EXPECT_LT(silenceS, 1.0);
    // The silence is left out of the sum, so lost sound would make it too short and repeated sound
    // too long.
    const double soundS = heard[0].seconds() + heard[1].seconds();
    EXPECT_NEAR(soundS, written[0], kLengthTolerance * written[0]) << "nothing lost, nothing played twice";
    // Measured from the end of the second stretch, which shows that the reply moved along with the
    // paused sound.
    EXPECT_GE(lagMs(0, heard[1]), kIdleEarliestMs);
    EXPECT_LE(lagMs(0, heard[1]), kIdleLatestMs);
}

// A new synthesis in the middle of an utterance cuts its sound and is heard in full; 停止 cuts
// the sound at once.
TEST_F(ConsoleSound, ANewSynthesisAndAStopCutTheSoundBeingPlayed)
{
    synthesize(QStringLiteral("你好你好你好你好"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->heard().empty(); }, 10000));
    qint64 startNs = recorder->heardNs(recorder->heard().front().first);
    ASSERT_TRUE(recorder->waitUntilRecorded(startNs + 500'000'000));
    // Taken before the replacement, so the wait below needs a reply that comes after it.
    const size_t idleBefore = idleNs.size();
    const qint64 replacedNs = nowNs();
    synthesize(QStringLiteral("谢谢"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return idleNs.size() > idleBefore; }, 10000));
    const qint64 secondIdleNs = idleNs.back();
    // Leaves enough recorded silence to keep the third utterance apart from 谢谢.
    ASSERT_TRUE(recorder->waitUntilRecorded(secondIdleNs + 400'000'000));

    synthesize(QStringLiteral("你好你好你好你好"));
    // The time passed to heard() filters out the first two utterances, so what turns up is the
    // third.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->heard(secondIdleNs + 300'000'000).empty(); }, 10000));
    startNs = recorder->heardNs(recorder->heard(secondIdleNs + 300'000'000).front().first);
    ASSERT_TRUE(recorder->waitUntilRecorded(startNs + 500'000'000));
    const qint64 stoppedNs = nowNs();
    controller->Command7_Click(); // 停止
    ASSERT_TRUE(recorder->waitUntilRecorded(stoppedNs + 400'000'000));

    const std::vector<Heard> heard = recorder->heard();
    const std::vector<double> written = wavSeconds(wavDir.path());
    // The cut utterances have files too: index 0 is the first, 1 is 谢谢 and 2 is the third.
    ASSERT_EQ(written.size(), 3u);
    // Two entries if 谢谢 ran on from the first sound, three if a long enough silence fell between
    // them.
    ASSERT_GE(heard.size(), 2u);
    // The first cut where the second began; 谢谢 whole after it (they may run together).
    const Heard& last = heard.back();
    EXPECT_LT(recorder->heardNs(last.last), stoppedNs + 150'000'000) << "停止 silences the chip at once";
    EXPECT_LT(last.seconds(), written[2] - 0.5) << "the third was cut";
    // The entry before the last ends with 谢谢. Its start may belong to the first sound, so the time
    // is counted from the replacement instead. A 1.0 s file allows 0.85 to 1.4 s.
    const double secondS = double(recorder->heardNs(heard[heard.size() - 2].last) - replacedNs) / 1e9;
    EXPECT_GT(secondS, written[1] * 0.85) << "谢谢 heard in full after the first was cut";
    EXPECT_LT(secondS, written[1] + 0.4);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ConsoleSound, TheChipTakenAwayWhileItSpeaksEndsCleanlyAndSilencesIt)
{
    synthesize(QStringLiteral("你好你好你好你好"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->heard().empty(); }, 10000));
    // The controller is dropped before the chip, in the same order as TearDown.
    controller.reset();
    chip.reset(); // the voice with it, in the middle of its sound
    // Taken once the chip is destroyed, so the time its destruction takes is not charged to the
    // sound.
    const qint64 goneNs = nowNs();
    // Records 100 ms beyond the limit checked below, so sound that went on too long would be seen.
    ASSERT_TRUE(recorder->waitUntilRecorded(goneNs + 300'000'000));
    const std::vector<Heard> heard = recorder->heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_LT(recorder->heardNs(heard[0].last), goneNs + 200'000'000) << "the sound stops with the chip";
}

} // namespace
