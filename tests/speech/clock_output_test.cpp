// The output that plays nothing: it is done exactly when the samples would have played, on a
// replaced clock.

#include "speech/clock_output.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr int kRate = 1000; // one sample a millisecond keeps the figures plain
constexpr qint64 kMs = 1000000;

QByteArray samplesFor(int ms)
{
    return QByteArray(ms * kRate / 1000 * 2, '\0');
}

struct Fixture {
    explicit Fixture(double scale = 1.0) : out(scale, [this] { return nowNs; }) { out.setSampleRate(kRate); }
    // A whole utterance of this length, given at once.
    void sound(int ms)
    {
        out.begin();
        out.append(samplesFor(ms));
        out.end();
    }
    void at(qint64 ms)
    {
        nowNs = ms * kMs;
        out.check();
    }
    qint64 nowNs = 0;
    speech::ClockOutput out;
    QSignalSpy playedOut{&out, &speech::ClockOutput::playedOut};
};

TEST(ClockOutput, PlayedOutWhenTheSoundsLengthHasPassed)
{
    struct Case {
        const char* name;
        double scale;
        int soundMs;
        qint64 doneAtMs;
    };
    const Case cases[] = {
        {"real time", 1.0, 1000, 1000},
        {"ten times faster", 10.0, 1000, 100},
        {"no samples at all", 1.0, 0, 0},
    };
    for (const Case& c : cases) {
        Fixture f(c.scale);
        f.sound(c.soundMs);
        if (c.doneAtMs > 0) {
            f.at(c.doneAtMs - 1);
            EXPECT_EQ(f.playedOut.count(), 0) << c.name;
        }
        f.at(c.doneAtMs);
        EXPECT_EQ(f.playedOut.count(), 1) << c.name;
        f.at(c.doneAtMs + 1000);
        EXPECT_EQ(f.playedOut.count(), 1) << c.name << ": once";
    }
}

TEST(ClockOutput, APauseHoldsTheEndBackByItsLength)
{
    Fixture f;
    f.sound(1000);
    f.at(300);
    f.out.pause();
    f.at(2000); // paused for 1700 ms
    EXPECT_EQ(f.playedOut.count(), 0);
    f.out.resume();
    f.at(2699);
    EXPECT_EQ(f.playedOut.count(), 0);
    f.at(2700);
    EXPECT_EQ(f.playedOut.count(), 1);
}

TEST(ClockOutput, AFasterClockSpeedsUpOnlyWhatIsLeft)
{
    Fixture f;
    f.sound(1000);
    f.at(500);
    f.out.setTimeScale(10.0); // the other 500 ms of sound take 50 ms
    f.at(549);
    EXPECT_EQ(f.playedOut.count(), 0);
    f.at(550);
    EXPECT_EQ(f.playedOut.count(), 1);
}

TEST(ClockOutput, TimeWaitsForSamplesStillBeingMade)
{
    Fixture f;
    f.out.begin();
    f.out.append(samplesFor(100));
    f.nowNs = 500 * kMs; // synthesis falls behind: 400 ms with nothing to play
    f.out.append(samplesFor(100));
    f.out.end();
    f.at(599);
    EXPECT_EQ(f.playedOut.count(), 0);
    EXPECT_DOUBLE_EQ(f.out.playedMs(), 199.0);
    f.at(600);
    EXPECT_EQ(f.playedOut.count(), 1);
}

TEST(ClockOutput, HaltedOrReplacedSoundNeverPlaysOut)
{
    Fixture f;
    f.sound(100);
    f.out.halt();
    f.at(1000);
    EXPECT_EQ(f.playedOut.count(), 0);

    f.out.begin();
    f.out.append(samplesFor(100));
    f.at(1050);
    f.out.begin(); // replaced: the new one starts from nothing
    f.out.append(samplesFor(100));
    f.out.end();
    f.at(1149);
    EXPECT_EQ(f.playedOut.count(), 0);
    f.at(1150);
    EXPECT_EQ(f.playedOut.count(), 1);
}

TEST(ClockOutput, ItsOwnTimerEndsTheSoundOnTheRealClock)
{
    speech::ClockOutput out(1000.0); // a second of sound in a millisecond
    QSignalSpy playedOut(&out, &speech::ClockOutput::playedOut);
    out.setSampleRate(kRate);
    out.begin();
    out.append(samplesFor(1000));
    out.end();
    EXPECT_TRUE(playedOut.wait(5000));
}

} // namespace
