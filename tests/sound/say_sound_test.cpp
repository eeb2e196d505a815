// tqx-say's virtual chip, aloud, through a sound server of the test's own: every utterance is
// heard, as long as its WAV file says, and the chip reports idle when its last sample has been
// heard; a server that dies in the middle of an utterance costs the rest of it its sound, not
// its idle reply, and the sound comes back with the server; ending while the chip speaks is a
// clean end.

#include "sound_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

using namespace sound_test;

namespace {

class SaySound : public SoundTest {
protected:
    void SetUp() override { startSound(false); }

    // The notice's short form; tqx-say speaks English here (the tests' language is C).
    static inline const QString kServerLost =
        QStringLiteral("The sound server went away: the virtual chip times its speech silently");
    void startSay(QStringList args = {})
    {
        say.setProcessEnvironment(daemon.clientEnvironment());
        QObject::connect(&say, &QProcess::readyReadStandardOutput, &say, [this] {
            const qint64 now = nowNs();
            const QString text = QString::fromUtf8(say.readAllStandardOutput());
            out += text;
            idleNs.insert(idleNs.end(), size_t(text.count(QStringLiteral("4F  芯片空闲"))), now);
            if (onIdle)
                onIdle();
        });
        say.start(QStringLiteral(TQX_SAY_PATH),
                  QStringList{QStringLiteral("--emulator"), QStringLiteral("--wav-dir"), wavDir.path()} +
                      args);
        ASSERT_TRUE(say.waitForStarted(5000));
    }
    void sayLine(const QString& text) { say.write(text.toUtf8() + '\n'); }
    bool waitForIdle(size_t count, int ms)
    {
        return QTest::qWaitFor([&] { return idleNs.size() >= count; }, ms);
    }
    bool waitForExit(int ms)
    {
        return QTest::qWaitFor([&] { return say.state() == QProcess::NotRunning; }, ms);
    }

    // Each heard utterance against its WAV file and its idle reply; the figures go to the log.
    void expectHeardAsWritten(const std::vector<Heard>& heard, const Recorder& from, size_t firstIdle = 0)
    {
        const std::vector<double> written = wavSeconds(wavDir.path());
        ASSERT_EQ(heard.size(), written.size()) << "one utterance heard for each WAV file";
        std::vector<double> lags;
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_NEAR(heard[i].seconds(), written[i], kLengthTolerance * written[i])
                << "utterance " << i + 1;
            ASSERT_LT(firstIdle + i, idleNs.size());
            const double lagMs = double(idleNs[firstIdle + i] - from.heardNs(heard[i].last)) / 1e6;
            EXPECT_GE(lagMs, kIdleEarliestMs) << "utterance " << i + 1;
            EXPECT_LE(lagMs, kIdleLatestMs) << "utterance " << i + 1;
            lags.push_back(lagMs);
        }
        std::sort(lags.begin(), lags.end());
        if (!lags.empty())
            std::cout << "idle reply after the last audible sample: median " << lags[lags.size() / 2]
                      << " ms, from " << lags.front() << " to " << lags.back() << " ms (sink latency "
                      << double(from.sinkLatencyNs()) / 1e6 << " ms)\n";
    }

    QProcess say;
    QString out;
    std::vector<qint64> idleNs;
    std::function<void()> onIdle;
};

TEST_F(SaySound, TwentyUtterancesAreEachHeardInFullAndEachEndsInAnIdleReply)
{
    constexpr size_t kLines = 20;
    const QStringList texts{QStringLiteral("好"), QStringLiteral("你好"), QStringLiteral("谢谢")};
    size_t sent = 0;
    const auto next = [&] {
        if (sent < kLines)
            sayLine(texts[qsizetype(sent++ % size_t(texts.size()))]);
        else
            say.closeWriteChannel();
    };
    onIdle = [&] {
        if (idleNs.size() == sent)
            QTimer::singleShot(kGapMs, &say, next);
    };
    startSay();
    next();
    ASSERT_TRUE(waitForIdle(kLines, 60000)) << out.toStdString();
    ASSERT_TRUE(waitForExit(5000));
    EXPECT_EQ(say.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(say.exitCode(), 0) << out.toStdString() << say.readAllStandardError().toStdString();
    EXPECT_EQ(idleNs.size(), kLines) << "one idle reply per line";
    ASSERT_TRUE(recorder->waitUntilRecorded(idleNs.back() + 100'000'000));
    expectHeardAsWritten(recorder->heard(), *recorder);
}

TEST_F(SaySound, AServerKilledInAnUtteranceCostsItsSoundNotItsIdleReplyAndTheSoundComesBack)
{
    const QString longText = QStringLiteral("你好你好你好你好你好"); // about three seconds
    startSay();
    sayLine(longText);
    // Killed a second into the sound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->heard().empty(); }, 10000))
        << "the first line is heard";
    const qint64 soundStartNs = recorder->heardNs(recorder->heard().front().first);
    ASSERT_TRUE(recorder->waitUntilRecorded(soundStartNs + 1'000'000'000));
    daemon.kill();
    const qint64 killedNs = nowNs();
    ASSERT_TRUE(waitForIdle(1, 10000)) << out.toStdString();
    const std::vector<double> written = wavSeconds(wavDir.path());
    ASSERT_EQ(written.size(), 1u);
    // The rest took the time it would have taken aloud.
    const double idleAfterStartS = double(idleNs[0] - soundStartNs) / 1e9;
    EXPECT_GT(double(killedNs - soundStartNs) / 1e9, 0.5);
    EXPECT_NEAR(idleAfterStartS, written[0], 0.3) << "the idle reply where the sound would have ended";
    const QString err = QString::fromLocal8Bit(say.readAllStandardError());
    EXPECT_EQ(err.count(kServerLost), 1) << "said once: " << err.toStdString();

    // The server is back; an utterance begun five seconds later is heard again.
    Recorder again(daemon);
    QString why;
    ASSERT_TRUE(daemon.start(&why)) << why.toStdString();
    ASSERT_TRUE(again.start());
    const qint64 backNs = nowNs();
    (void)QTest::qWaitFor([&] { return nowNs() - backNs >= 5'000'000'000; }, 6000);
    sayLine(QStringLiteral("你好"));
    say.closeWriteChannel();
    ASSERT_TRUE(waitForIdle(2, 10000)) << out.toStdString();
    ASSERT_TRUE(waitForExit(5000));
    EXPECT_EQ(say.exitCode(), 0) << out.toStdString();
    ASSERT_TRUE(again.waitUntilRecorded(idleNs.back() + 100'000'000));
    const std::vector<Heard> heard = again.heard();
    ASSERT_EQ(heard.size(), 1u) << "the line after the server came back is heard";
    const std::vector<double> lengths = wavSeconds(wavDir.path());
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(heard[0].seconds(), lengths[1], kLengthTolerance * lengths[1]);
    const double lagMs = double(idleNs[1] - again.heardNs(heard[0].last)) / 1e6;
    EXPECT_GE(lagMs, kIdleEarliestMs);
    EXPECT_LE(lagMs, kIdleLatestMs);
}

TEST_F(SaySound, AServerThatHangsInAnUtteranceCostsItsSoundNotItsIdleReply)
{
    startSay();
    sayLine(QStringLiteral("你好你好你好你好"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->heard().empty(); }, 10000));
    const qint64 soundStartNs = recorder->heardNs(recorder->heard().front().first);
    ASSERT_TRUE(recorder->waitUntilRecorded(soundStartNs + 500'000'000));
    daemon.freeze();
    ASSERT_TRUE(waitForIdle(1, 10000)) << "never stuck busy: " << out.toStdString();
    daemon.thaw();
    const std::vector<double> written = wavSeconds(wavDir.path());
    ASSERT_EQ(written.size(), 1u);
    // The server's silence is taken for its end after two seconds; the rest is timed.
    const double idleAfterStartS = double(idleNs[0] - soundStartNs) / 1e9;
    EXPECT_GE(idleAfterStartS, written[0] - 0.3);
    EXPECT_LE(idleAfterStartS, written[0] + 2.5);
    say.closeWriteChannel();
    ASSERT_TRUE(waitForExit(5000));
    EXPECT_EQ(say.exitCode(), 0) << out.toStdString();
    const QString err = QString::fromLocal8Bit(say.readAllStandardError());
    EXPECT_EQ(err.count(kServerLost), 1) << err.toStdString();
}

TEST_F(SaySound, EndingWhileTheChipSpeaksIsACleanEnd)
{
    startSay();
    sayLine(QStringLiteral("你好你好你好你好"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->heard().empty(); }, 10000));
    say.terminate();
    ASSERT_TRUE(waitForExit(5000));
    EXPECT_EQ(say.exitStatus(), QProcess::NormalExit)
        << "no abort: " << say.readAllStandardError().toStdString();
    EXPECT_EQ(say.exitCode(), 130);
    // The sound stops with the chip.
    ASSERT_TRUE(recorder->waitUntilRecorded(nowNs() + 300'000'000));
    const std::vector<Heard> heard = recorder->heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_LT(heard[0].seconds(), 1.5);
}

} // namespace
