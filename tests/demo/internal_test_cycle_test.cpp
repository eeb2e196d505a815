// The internal test: its frames, its schedule, and the runner on a recording timer.

#include "demo/demo_text.h"
#include "demo/internal_test_cycle.h"
#include "support/hex_text.h"
#include "text/gbk.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

using demo::Step;
using demo::TestFrame;

namespace {

// Short names of the frames, in TestFrame order, for readable schedules.
const QStringList kShort = {"We", "Po", "Mx", "St", "Pa", "Re", "Sb", "Wk", "M1", "M2", "M3", "M4", "M5"};

QByteArray bytesOf(const QList<int>& values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

QByteArray frameBytes(TestFrame f)
{
    return bytesOf(demo::internalTestFrames()[int(f)]);
}

// The five phases as the chip's test tables lay them out, written out step by step: a frame's
// short name is a send, a number a wait, L loading the demonstration text, S "合成", F the
// play-out wait.
const QString kExpectedCycle = QStringLiteral(
    "M1 1000 "
    "We 200 Po 200 Mx 200 We 500 Po 500 Mx 500 We 1000 Po 1000 Mx 1000 We 1500 Po 1500 Mx 1500 "
    "We 2000 Po 2000 Mx 2000 We 3000 Po 3000 Mx 3000 We 4000 Po 8000 Mx 24000 "
    "M2 1000 "
    "We 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 St 200 "
    "Po 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 St 200 "
    "Mx 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 Pa 1000 Re 1000 St 200 "
    "M3 1000 "
    "We 1000 Sb 1000 Wk 200 Po 1000 Sb 1000 Wk 200 Mx 1000 Sb 1000 Wk 1000 "
    "We 2000 Sb 2000 Wk 200 Po 2000 Sb 2000 Wk 200 Mx 2000 Sb 2000 Wk 2000 "
    "We 3000 Sb 1000 Wk 200 Po 3000 Sb 1000 Wk 200 Mx 3000 Sb 1000 Wk 1000 "
    "M4 1000 L S 1000 S 1500 S 2000 S 3000 S 5000 S 10000 S 20000 "
    "M5 1000 L S F");

QString render(const QList<Step>& schedule)
{
    QStringList out;
    for (const Step& s : schedule) {
        switch (s.kind) {
        case Step::Send:
            out << kShort[int(s.frame)];
            break;
        case Step::Wait:
            out << QString::number(s.ms);
            break;
        case Step::LoadDemoText:
            out << QStringLiteral("L");
            break;
        case Step::Synthesize:
            out << QStringLiteral("S");
            break;
        case Step::FinalWait:
            out << QStringLiteral("F");
            break;
        }
    }
    return out.join(QLatin1Char(' '));
}

TEST(InternalTestFrames, FixedBytes)
{
    EXPECT_EQ(frameBytes(TestFrame::Phase1),
              support::fromHex("FD 00 0C 01 01 73 6F 75 6E 64 31 30 31 20 31"));
    for (int phase = 1; phase <= 5; ++phase)
        EXPECT_EQ(frameBytes(TestFrame(int(TestFrame::Phase1) + phase - 1)),
                  support::fromHex("FD 00 0C 01 01") + "sound101 " + QByteArray::number(phase));
    EXPECT_EQ(frameBytes(TestFrame::Stop), support::fromHex("FD 00 01 02"));
    EXPECT_EQ(frameBytes(TestFrame::Pause), support::fromHex("FD 00 01 03"));
    EXPECT_EQ(frameBytes(TestFrame::Resume), support::fromHex("FD 00 01 04"));
    EXPECT_EQ(frameBytes(TestFrame::Standby), support::fromHex("FD 00 01 22"));
    EXPECT_EQ(frameBytes(TestFrame::Wake), support::fromHex("FD 00 01 FF"));

    // The welcome text is the demonstration title without "！", the polyphone text the second
    // polyphone example without "。".
    const QByteArray welcome = frameBytes(TestFrame::Welcome);
    EXPECT_EQ(welcome.left(5), support::fromHex("FD 00 1C 01 01"));
    EXPECT_EQ(welcome.mid(5), text::toGbk(demo::demoTextLines()[0].chopped(1)));
    EXPECT_EQ(welcome.size(), 5 + 26);
    const QByteArray polyphone = frameBytes(TestFrame::Polyphone);
    EXPECT_EQ(polyphone.left(5), support::fromHex("FD 00 32 01 01"));
    EXPECT_EQ(polyphone.mid(5), text::toGbk(demo::demoTextLines()[5].mid(4).chopped(1)));
    EXPECT_EQ(polyphone.size(), 5 + 48);
}

TEST(InternalTestFrames, MixedFrameCarriesTheDemonstrationHostAndItsPieces)
{
    const QByteArray mixed = frameBytes(TestFrame::Mixed);
    ASSERT_EQ(mixed.size(), 5 + 120);
    EXPECT_EQ(mixed.left(5), support::fromHex("FD 00 7A 01 01"));
    const QByteArray host = text::toGbk(demo::demoWebHost());
    ASSERT_EQ(host.size(), 14);
    const QList<QByteArray> pieces = {
        host,
        text::toGbk(QStringLiteral("。-0.17%。-12.6℃。")),
        text::toGbk(QStringLiteral("传真是:010-87654321 。")),
        text::toGbk(QStringLiteral("联通3G。")),
        "sound101 sound102 " + text::toGbk(QStringLiteral("。")),
        text::toGbk(QStringLiteral("[f0]这是发音风格为一字一顿的效果；[d]")),
    };
    const QList<int> sizes = {14, 19, 22, 8, 20, 37};
    QByteArray joined;
    for (int i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].size(), sizes[i]) << "piece " << i + 1;
        joined += pieces[i];
    }
    EXPECT_EQ(mixed.mid(5), joined);
}

TEST(InternalTestFrames, LengthFieldsCountWhatFollowsAndTextIsAlwaysGbk)
{
    const QList<QList<int>> frames = demo::internalTestFrames();
    ASSERT_EQ(frames.size(), demo::kTestFrameCount);
    for (int f = 0; f < frames.size(); ++f) {
        const QByteArray bytes = bytesOf(frames[f]);
        SCOPED_TRACE(kShort[f].toStdString());
        EXPECT_EQ(quint8(bytes[0]), 0xFD);
        EXPECT_EQ((quint8(bytes[1]) << 8 | quint8(bytes[2])), bytes.size() - 3);
        if (quint8(bytes[3]) == 0x01) {
            EXPECT_EQ(bytes[4], 0x01);
        }
        EXPECT_TRUE(
            std::all_of(frames[f].begin(), frames[f].end(), [](int v) { return v >= 0 && v <= 255; }));
    }
}

TEST(InternalTestSchedule, FollowsTheTables)
{
    EXPECT_EQ(render(demo::internalTestSchedule()), kExpectedCycle);
}

TEST(InternalTestSchedule, CycleTotals)
{
    const QList<Step> schedule = demo::internalTestSchedule();
    EXPECT_EQ(demo::finalWaitMs(4091), 500000);
    EXPECT_EQ(demo::finalWaitMs(512), 70000);
    EXPECT_EQ(demo::cycleWaitMs(schedule, 4091), 670900);
    EXPECT_EQ(demo::cycleWaitMs(schedule, 512), 240900);
}

// Where a cycle stands at some of its waits: the phase, what went out before the wait, and the
// waits still to come in the cycle, on the serial port and on the bridge.
TEST(InternalTestProgress, PhaseActionAndTheRestOfTheCycle)
{
    const QList<Step> schedule = demo::internalTestSchedule();
    const int last = int(schedule.size()) - 1;
    struct Case {
        int waitStep;
        int phase;
        QString action;
        qint64 laterSerialMs, laterBridgeMs;
    };
    const Case cases[] = {
        {1, 1, QStringLiteral("发送阶段标记1"), 669900, 239900},
        {45, 2, QStringLiteral("发送阶段标记2"), 608300, 178300},
        {49, 2, QStringLiteral("发送暂停命令"), 606300, 176300},
        {last - 3, 5, QStringLiteral("发送阶段标记5"), 500000, 70000},
        {last, 5, QStringLiteral("合成"), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitStep);
        const demo::CycleProgress serial = demo::cycleProgress(schedule, c.waitStep, 4091);
        EXPECT_EQ(serial.phase, c.phase);
        EXPECT_EQ(serial.action, c.action);
        EXPECT_EQ(serial.step, c.waitStep + 1);
        EXPECT_EQ(serial.steps, schedule.size());
        EXPECT_EQ(serial.laterWaitsMs, c.laterSerialMs);
        EXPECT_EQ(demo::cycleProgress(schedule, c.waitStep, 512).laterWaitsMs, c.laterBridgeMs);
    }
}

// ---------------------------------------------------------------- the runner

// Everything the runner did, in order, in the notation of kExpectedCycle (waits as numbers).
struct Recorder : demo::InternalTestActions, demo::StepTimer {
    QStringList events;
    QStringList log;
    int maxBytes = 4091;
    std::function<bool(const QString& event)> onAction = [](const QString&) { return true; };
    std::function<void()> pending;
    int syncFires = 0; // waits still to end inside start()

    bool record(const QString& event)
    {
        events << event;
        return onAction(event);
    }
    bool sendFrameData(const QList<int>& values) override
    {
        const int f = int(demo::internalTestFrames().indexOf(values));
        return record(f >= 0 ? kShort[f] : QStringLiteral("?"));
    }
    bool loadDemoText() override { return record(QStringLiteral("L")); }
    bool synthesize() override { return record(QStringLiteral("S")); }
    int maxTextBytes() const override { return maxBytes; }
    void logLine(const QString& line) override { log << line; }

    void start(int ms, std::function<void()> done) override
    {
        events << QString::number(ms);
        if (syncFires > 0) {
            --syncFires;
            done();
            return;
        }
        pending = std::move(done);
    }
    void cancel() override { pending = nullptr; }

    // Ends the pending wait; false when none is pending.
    bool fire()
    {
        if (!pending)
            return false;
        std::function<void()> done = std::move(pending);
        pending = nullptr;
        done();
        return true;
    }
};

class Runner : public ::testing::Test {
protected:
    Recorder r;
    demo::InternalTestRunner runner{r, r};
    const int cycleEvents = int(demo::internalTestSchedule().size());

    // Ends waits until `count` events have been recorded or the test has ended.
    void walk(int count)
    {
        while (r.events.size() < count && r.fire()) {
        }
    }
};

struct CycleCase {
    int maxTextBytes;
    qint64 totalMs;
    const char* finalWait;
};

class RunnerCycle : public Runner, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(RunnerCycle, WalksOneWholeCycleThenStartsOverWithPhaseMarker1)
{
    r.maxBytes = GetParam().maxTextBytes;
    runner.start();
    ASSERT_TRUE(runner.isRunning());
    walk(cycleEvents + 2);
    ASSERT_EQ(r.events.size(), cycleEvents + 2);

    QString expected = kExpectedCycle;
    expected.replace(QStringLiteral(" F"), QStringLiteral(" ") + QLatin1String(GetParam().finalWait));
    EXPECT_EQ(r.events.mid(0, cycleEvents).join(QLatin1Char(' ')), expected);
    qint64 total = 0;
    for (const QString& e : r.events.mid(0, cycleEvents))
        total += e.toLongLong(); // zero for the names
    EXPECT_EQ(total, GetParam().totalMs);

    EXPECT_EQ(r.events[cycleEvents], QStringLiteral("M1"));
    EXPECT_EQ(r.events[cycleEvents + 1], QStringLiteral("1000"));
    EXPECT_EQ(runner.cyclesCompleted(), 1);
    EXPECT_TRUE(r.log.isEmpty()) << "a running test writes no lines of its own";
}

INSTANTIATE_TEST_SUITE_P(Transports, RunnerCycle,
                         ::testing::Values(CycleCase{4091, 670900, "500000"},
                                           CycleCase{512, 240900, "70000"}));

TEST_F(Runner, StopsByCodeDuringAWaitAndAStaleWaitEndsNothing)
{
    QSignalSpy stopped(&runner, &demo::InternalTestRunner::stopped);
    runner.start();
    walk(10);
    std::function<void()> stale = r.pending;
    ASSERT_TRUE(stale);
    runner.stop();
    EXPECT_FALSE(runner.isRunning());
    EXPECT_FALSE(r.pending);
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_FALSE(stopped[0][0].toBool());
    EXPECT_EQ(r.log, QStringList{demo::InternalTestRunner::stoppedLine()});
    const qsizetype before = r.events.size();
    stale();
    runner.stop();
    EXPECT_EQ(r.events.size(), before);
    EXPECT_EQ(stopped.count(), 1);

    runner.start();
    EXPECT_EQ(r.events.mid(before), (QStringList{"M1", "1000"}));
}

TEST_F(Runner, AFailedStepEndsTheTestAndSaysSo)
{
    QSignalSpy stopped(&runner, &demo::InternalTestRunner::stopped);
    r.onAction = [](const QString& e) { return e != QStringLiteral("Pa"); };
    runner.start();
    walk(1000);
    EXPECT_FALSE(runner.isRunning());
    EXPECT_FALSE(r.pending);
    EXPECT_EQ(r.events.last(), QStringLiteral("Pa"));
    EXPECT_EQ(r.events.count(QStringLiteral("Pa")), 1);
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_TRUE(stopped[0][0].toBool());
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.log[0], QStringLiteral("内部测试已结束：发送暂停命令未成功，其余步骤不再执行"));
}

TEST_F(Runner, StoppedFromInsideAnActionRunsNoFurtherStep)
{
    // The bridge's acknowledgement wait runs window events, the window's closing among them.
    r.onAction = [this](const QString& e) {
        if (e == QStringLiteral("Mx"))
            runner.stop();
        return true;
    };
    runner.start();
    walk(1000);
    EXPECT_FALSE(runner.isRunning());
    EXPECT_EQ(r.events.last(), QStringLiteral("Mx"));
    EXPECT_EQ(r.log, QStringList{demo::InternalTestRunner::stoppedLine()});
}

TEST_F(Runner, ATimerEndingWaitsAtOnceDoesNotDeepenTheStack)
{
    std::ptrdiff_t lowest = PTRDIFF_MAX, highest = 0;
    r.onAction = [&](const QString&) {
        char here = 0;
        const auto at = reinterpret_cast<std::ptrdiff_t>(&here);
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
        return true;
    };
    const QList<Step> schedule = demo::internalTestSchedule();
    const auto waitsPerCycle = std::count_if(schedule.begin(), schedule.end(), [](const Step& s) {
        return s.kind == Step::Wait || s.kind == Step::FinalWait;
    });
    r.syncFires = int(3 * waitsPerCycle);
    runner.start(); // three whole cycles inside this call
    EXPECT_EQ(runner.cyclesCompleted(), 3);
    EXPECT_TRUE(r.pending);
    EXPECT_LT(highest - lowest, 4096);
    runner.stop();
}

// A timer that cannot tell what is left of a wait: the runner counts the whole wait.
TEST_F(Runner, TellsHowLongTheCycleStillTakesAtEachWait)
{
    QSignalSpy waits(&runner, &demo::InternalTestRunner::waitStarted);
    runner.start();
    EXPECT_EQ(waits.count(), 1);
    EXPECT_EQ(runner.progress().step, 2);
    EXPECT_EQ(runner.cycleRemainingMs(), 670900);
    r.fire(); // phase marker 1's second
    EXPECT_EQ(waits.count(), 2);
    EXPECT_EQ(runner.progress().action, QStringLiteral("发送欢迎语句"));
    EXPECT_EQ(runner.cycleRemainingMs(), 669900);
    runner.stop();
    EXPECT_EQ(runner.cycleRemainingMs(), 0);
    EXPECT_EQ(waits.count(), 2);
}

} // namespace
