// 常用帧 with a repeat, through the whole console on an in-memory port: the next sending waits
// for its time and for the previous frame's first reply byte or its deadline, read or not.

#include "core/frame_repeat.h"
#include "support/console_fixture.h"
#include "support/time_bounds.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testing_support::ConsoleFixture;

const QByteArray kStatus = QByteArray::fromHex("FD000121");

tools::ListedFrame statusQuery(int everyMs, int times)
{
    tools::ListedFrame f;
    f.name = QStringLiteral("查询");
    f.bytes = kStatus;
    f.waitMs = everyMs;
    f.repeat = times;
    return f;
}

class SavedFrameRepeat : public ::testing::TestWithParam<bool> {};

// With 回传解释 ticked or not: an unanswered frame holds the next one back until its deadline
// (a second after its last byte left), a reply byte lets it go at once.
TEST_P(SavedFrameRepeat, TheNextGoesAtTheFirstReplyByteOrAtTheDeadline)
{
    ConsoleFixture c;
    c.load();
    c.w.Check1.setValue(GetParam() ? 1 : 0);
    c.controller().Check1_Click();
    c.takeWritten();
    c.controller().sendSavedFrame(statusQuery(20, 3));
    EXPECT_EQ(c.takeWritten(), kStatus);
    EXPECT_TRUE(c.controller().savedFrameRepeat().running());

    // Unanswered: nothing more within well over its 20 ms.
    QTest::qWait(300);
    EXPECT_TRUE(c.link.writes.isEmpty());
    // One reply byte, as the chip's 0x41 starts: the next goes now.
    c.link.deliver(QByteArray(1, '\x41'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.link.writes.isEmpty(); }, 500));
    EXPECT_EQ(c.takeWritten(), kStatus);

    // Never answered: the third waits for the second's deadline.
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.link.writes.isEmpty(); }, 3000 * testing_support::kSlowdown));
    EXPECT_GE(waited.elapsed(), core::FrameRepeat::kAnswerBoundMs - 50);
    EXPECT_EQ(c.takeWritten(), kStatus);
    EXPECT_FALSE(c.controller().savedFrameRepeat().running());
    EXPECT_EQ(c.controller().savedFrameRepeat().sent(), 3);
}

INSTANTIATE_TEST_SUITE_P(InterpretReplies, SavedFrameRepeat, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Ticked" : "Cleared");
                         });

// A chip that answers at once: the frames go at their time, not at the answers, ten in all.
TEST(SavedFrameRepeat, AnAnsweredRepeatKeepsItsTimeAndItsCount)
{
    ConsoleFixture c;
    c.load();
    c.takeWritten();
    int answered = 0;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (c.link.writes.size() > answered) {
            answered = int(c.link.writes.size());
            c.link.deliver(QByteArray(1, '\x41'));
        }
    });
    answer.start();
    QElapsedTimer took;
    took.start();
    c.controller().sendSavedFrame(statusQuery(50, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.controller().savedFrameRepeat().running(); },
                                5000 * testing_support::kSlowdown));
    EXPECT_GE(took.elapsed(), 9 * 50);
    QTest::qWait(120); // no eleventh
    EXPECT_EQ(c.link.writes.size(), 10);
    EXPECT_EQ(c.controller().savedFrameRepeat().sent(), 10);
}

// Until 停止: the stop frame is the last one written, and the repeat is over.
TEST(SavedFrameRepeat, StopEndsARepeatUntilStopped)
{
    ConsoleFixture c;
    c.load();
    c.takeWritten();
    c.controller().sendSavedFrame(statusQuery(10, 0));
    c.link.deliver(QByteArray(1, '\x41'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.link.writes.size() == 2; }, 1000));
    c.controller().Command7_Click();
    EXPECT_FALSE(c.controller().savedFrameRepeat().running());
    c.link.deliver(QByteArray(1, '\x41'));
    QTest::qWait(100);
    ASSERT_EQ(c.link.writes.size(), 3);
    EXPECT_EQ(c.link.writes.last(), QByteArray::fromHex("FD000102"));
}

// A saved text is a synthesis frame in its own encoding.
TEST(SavedFrameRepeat, ASavedTextIsSentInItsEncoding)
{
    ConsoleFixture c;
    c.load();
    c.takeWritten();
    tools::ListedFrame f;
    f.isText = true;
    f.text = QStringLiteral("你好");
    f.encoding = 4;
    c.controller().sendSavedFrame(f);
    EXPECT_EQ(c.takeWritten(), QByteArray::fromHex("FD000601044F60597D"));
}

} // namespace
