// The console on the USB bridge: the controller with the simulated bridge board, its notice and
// discovery, synthesis through 33-byte reports, and continuous playback that moves on through
// a long text at each acknowledgement.

#include "bridge/bridge_link.h"
#include "core/console_controller.h"
#include "sim/simulated_bridge.h"
#include "support/fake_serial_link.h"
#include "support/held_step_timer.h"
#include "support/memory_views.h"
#include "support/pty_pair.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class BridgeConsole {
public:
    explicit BridgeConsole(bool plugged = true)
    {
        if (!plugged)
            board.unplug();
        controller = std::make_unique<core::ConsoleController>(
            w.views(), link, board,
            core::ConsolePaths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()});
        controller->Form_Load();
        w.messages.shown.clear(); // no serial port here: that message is not this test's business
        w.Option4.setChecked(true);
        controller->Option4_Click();
    }
    // The countdown moves only when the test ticks it.
    testing_support::HeldStepTimer& holdCountdown()
    {
        auto held = std::make_unique<testing_support::HeldStepTimer>();
        testing_support::HeldStepTimer& timer = *held;
        controller->setPlaybackTimer(std::move(held));
        return timer;
    }
    QList<int> frameSizes() const
    {
        QList<int> sizes;
        for (const QByteArray& f : board.framesToChip())
            sizes << int(f.size());
        return sizes;
    }

    QTemporaryDir dir;
    view::MemoryWindow w;
    testing_support::FakeSerialLink link;
    sim::SimulatedBridge board;
    std::unique_ptr<core::ConsoleController> controller;
};

const QString kNotice = QStringLiteral("512字节：这是每次发送的最大文本字节长度（不含帧头的5字节）！");

TEST(BridgeConsole, SelectingTheBridgeShowsTheNoticeAndFindsTheBoard)
{
    BridgeConsole c;
    ASSERT_EQ(c.w.messages.shown.size(), 1);
    EXPECT_TRUE(c.w.messages.shown[0].startsWith(kNotice));
    EXPECT_TRUE(c.controller->usbMode());
    EXPECT_EQ(c.controller->MaxTextBytes, 512);
    EXPECT_TRUE(c.controller->bridgeLink().present());
}

TEST(BridgeConsole, WithoutABoardTheNoticeIsFollowedByTheFailureAndNothingIsSent)
{
    BridgeConsole c(false);
    ASSERT_EQ(c.w.messages.shown.size(), 2);
    EXPECT_TRUE(c.w.messages.shown[0].startsWith(kNotice));
    EXPECT_EQ(c.w.messages.shown[1], QStringLiteral("USB连接失败"));
    EXPECT_TRUE(c.controller->usbMode());
    c.controller->Command7_Click();
    EXPECT_EQ(c.w.messages.shown.size(), 3);
    EXPECT_EQ(c.controller->logText().count(QStringLiteral("操作失败请先联接")), 1);
    EXPECT_TRUE(c.link.writes.isEmpty()); // never the serial port, though it is open

    // Plugged in later: the next write finds it.
    c.board.plug();
    c.controller->Command7_Click();
    EXPECT_EQ(c.w.messages.shown.size(), 3);
    EXPECT_EQ(c.frameSizes(), QList<int>{4});
}

TEST(BridgeConsole, TheLargestSynthesisGoesOutAsOneFrameOfReports)
{
    BridgeConsole c;
    c.w.Text3.setText(QString(257, QChar(0x4F60)));
    c.controller->Command6_Click();
    EXPECT_EQ(c.w.Text3.selLength(), 256);
    // The link sends while the event loop runs, one report after each acknowledgement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.frameSizes().isEmpty(); }));
    EXPECT_EQ(c.frameSizes(), QList<int>{517});
    EXPECT_EQ(c.board.reportsReceived().size(), 17); // 16 full reports and the last one
    EXPECT_TRUE(c.link.writes.isEmpty());
    // The board's answers reach the log as they arrive.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return c.controller->logText().contains(QStringLiteral("<-0xAA接收成功，芯片原状态空闲")); }));
}

TEST(BridgeConsole, ContinuousPlaybackSendsALongTextPieceByPiece)
{
    BridgeConsole c;
    c.w.Text3.setText(QString(1200, QLatin1Char('a')));
    c.w.Text2.setText(QStringLiteral("60"));
    c.controller->Command3_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.frameSizes().size() >= 3; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(c.frameSizes(), (QList<int>{517, 517, 181}));
    EXPECT_FALSE(c.controller->playback().pending());
    EXPECT_EQ(c.w.Text3.selStart() + c.w.Text3.selLength(), 1200);
}

// The reports the board has been given ("W 00 FC", "W 00 BC", ...), in order.
QStringList writes(const sim::SimulatedBridge& board)
{
    return board.traffic().filter(QRegularExpression(QStringLiteral("^W ")));
}

TEST(BridgeConsole, StopDuringARunFinishesThePieceInFlightAndSendsNothingElse)
{
    BridgeConsole c;
    c.board.setAckDelayMs(50); // a board that takes its time over each report
    c.w.Text3.setText(QString(1200, QLatin1Char('a')));
    c.w.Text2.setText(QStringLiteral("60"));
    c.controller->Command3_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.board.traffic().count(QStringLiteral("R 5E")) >= 3; }, 5000));

    c.controller->Command7_Click();

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !c.frameSizes().isEmpty() && c.frameSizes().last() == 4; }, 5000));
    EXPECT_EQ(c.frameSizes(), (QList<int>{517, 4}));
    // The stop frame follows the piece's last report at once, without waiting for its 0x5E.
    const QStringList written = writes(c.board);
    ASSERT_EQ(written.size(), 18);
    const QStringList traffic = c.board.traffic();
    const qsizetype pieceEnd = traffic.indexOf(QStringLiteral("W 00 BC"));
    ASSERT_GE(pieceEnd, 0);
    EXPECT_EQ(traffic.value(pieceEnd + 1), QStringLiteral("W 00 BC"));
    EXPECT_FALSE(c.controller->playback().pending());
}

TEST(ContinuousPlayback, TheCountdownEndingDuringAPieceLetsItFinishAndSendsNoMore)
{
    BridgeConsole c;
    testing_support::HeldStepTimer& countdown = c.holdCountdown();
    c.board.setAckDelayMs(50); // a board that takes its time over each report
    c.w.Text3.setText(QString(1200, QLatin1Char('a')));
    c.w.Text2.setText(QStringLiteral("1"));
    c.controller->Command3_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.board.traffic().count(QStringLiteral("R 5E")) >= 3; }, 5000));
    ASSERT_TRUE(countdown.fire());
    EXPECT_FALSE(c.controller->playback().counting());
    EXPECT_FALSE(c.controller->playback().pending());

    // The piece's 16 full reports and its last one are all answered; nothing went after them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.board.traffic().count(QStringLiteral("R 5E")) >= 17; }, 5000));
    EXPECT_EQ(writes(c.board).size(), 17);
    EXPECT_EQ(c.frameSizes(), QList<int>{517});
}

TEST(ContinuousPlayback, TheSecondsBoxKeepsWhatWasTypedAndAPressStartsAgainFromIt)
{
    BridgeConsole c;
    testing_support::HeldStepTimer& countdown = c.holdCountdown();
    c.w.Text3.setText(QStringLiteral("你好"));
    c.w.Text2.setText(QStringLiteral("10"));
    c.controller->Command3_Click();
    EXPECT_EQ(c.w.status.run, QStringLiteral("内部连续播放中，剩余 10 秒"));
    ASSERT_TRUE(countdown.fire());
    // The short text may be used up at the first acknowledgement; the countdown goes on.
    EXPECT_TRUE(c.w.status.run.endsWith(QStringLiteral("剩余 9 秒"))) << c.w.status.run.toStdString();
    EXPECT_EQ(c.w.Text2.text(), QStringLiteral("10"));

    c.controller->Command3_Click();
    EXPECT_EQ(c.w.status.run, QStringLiteral("内部连续播放中，剩余 10 秒"));
    EXPECT_EQ(c.w.Text2.text(), QStringLiteral("10"));
}

TEST(ContinuousPlayback, CountdownOfOneSecondEndsTheRun)
{
    BridgeConsole c;
    c.w.Text3.setText(QStringLiteral("你好"));
    c.w.Text2.setText(QStringLiteral("1"));
    c.controller->Command3_Click();
    EXPECT_TRUE(c.controller->playback().pending());
    EXPECT_TRUE(c.controller->playback().counting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.controller->playback().counting(); }, 2500));
    EXPECT_FALSE(c.controller->playback().pending());
    EXPECT_LE(c.controller->playback().secondsLeft(), 0);
}

TEST(ContinuousPlayback, TheSecondsBoxTakesDigitsOnly)
{
    BridgeConsole c;
    const qsizetype before = c.w.messages.shown.size();
    c.w.Text2.setText(QStringLiteral("12a"));
    c.controller->Text2_Change();
    ASSERT_EQ(c.w.messages.shown.size(), before + 1);
    EXPECT_EQ(c.w.messages.shown.last(), QStringLiteral("请输入大于等于1的整数"));
    EXPECT_EQ(c.w.Text2.text(), QString());

    // An empty box with no time left, and 0, send nothing.
    c.controller->Command3_Click();
    EXPECT_EQ(c.w.messages.shown.last(), QStringLiteral("请输入大于等于1的整数"));
    c.w.Text2.setText(QStringLiteral("0"));
    c.controller->Command3_Click();
    EXPECT_EQ(c.w.messages.shown.size(), before + 3);
    EXPECT_TRUE(c.board.framesToChip().isEmpty());
}

} // namespace
