// The sound server's output where there is no server: every utterance still plays out, on the
// silent clock, in the time its samples would take, and that is said once.

#include "speech/pulse_output.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class NoServer : public ::testing::Test {
protected:
    void SetUp() override { qputenv("PULSE_SERVER", "unix:/nonexistent/tqx-test/native"); }
    void TearDown() override { qunsetenv("PULSE_SERVER"); }
};

TEST_F(NoServer, EachUtterancePlaysOutOnTheClockAndTheSilenceIsSaidOnce)
{
    speech::PulseOutput output({});
    output.setSampleRate(8000);
    QSignalSpy played(&output, &speech::AudioOutput::playedOut);
    QSignalSpy silent(&output, &speech::PulseOutput::silentClock);
    for (int n = 1; n <= 3; ++n) {
        QElapsedTimer took;
        took.start();
        output.begin();
        output.append(QByteArray(2 * 800, '\0')); // 100 ms
        output.end();
        ASSERT_TRUE(played.size() >= n || played.wait(2000)) << "utterance " << n;
        EXPECT_GE(took.elapsed(), 90) << "utterance " << n << " took the time of its samples";
        EXPECT_FALSE(output.aloud());
    }
    ASSERT_EQ(silent.size(), 1);
    EXPECT_EQ(silent.at(0).at(0).value<speech::PulseOutput::Silence>(),
              speech::PulseOutput::Silence::NoServer);
    EXPECT_FALSE(output.connected());
}

TEST_F(NoServer, AnUtteranceWithoutSamplesPlaysOutAtOnce)
{
    speech::PulseOutput output({});
    QSignalSpy played(&output, &speech::AudioOutput::playedOut);
    output.begin();
    output.end();
    EXPECT_TRUE(played.size() == 1 || played.wait(1000));
}

} // namespace
