// The console as --emulator builds it: COM1 on the virtual chip behind a pseudo terminal, the
// bridge option on the simulated bridge board with a virtual chip of its own, both clocks run
// fast. The transport switch in both directions, and continuous playback as the window shows
// it: the seconds box counting down and the status bar.

#include "core/console_controller.h"
#include "sim/simulated_bridge.h"
#include "support/chip_console.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives a console controller through its button handlers against two simulated chips, one behind
// a pseudo terminal and one on the bridge board, and reads the results from the log, the window's
// fields and the frames the chips received. EmulatorConsole wires the parts together and loads the
// form, so a test starts with a running console and 你好 in the text box. Replies and countdown
// steps arrive through the Qt event loop, which is why the tests wait with qWaitFor or qWait
// before they look.
constexpr double kTimeScale = 20.0;

const QString kRecord = QStringLiteral("发出一帧，字节数 9\r\n"); // "你好" in GBK

// The options go in when the board is constructed, so they are prepared in a function that the
// member initializer can call.
sim::SimulatedBridge::Options fastBoard()
{
    sim::SimulatedBridge::Options options;
    options.timeScale = kTimeScale;
    return options;
}

// The bridge board, made before the console that uses it.
struct FastBoard {
    sim::SimulatedBridge board{fastBoard()};
};

class EmulatorConsole : public FastBoard, public testing_support::ChipConsole {
public:
    EmulatorConsole() : ChipConsole(onBoard(board)) { w.Text3.setText(QStringLiteral("你好")); }
    int records() const { return int(log().count(kRecord)); }
    // The option buttons: the bridge's is checked or not, the serial port's is the other one.
    void choose(bool bridge, void (core::ConsoleController::*handler)())
    {
        w.Option4.setChecked(bridge);
        (controller.get()->*handler)();
    }

private:
    static Options onBoard(sim::SimulatedBridge& board)
    {
        Options options = atScale(kTimeScale);
        options.board = &board;
        return options;
    }
};

TEST(Emulator, TheBridgeOptionReachesTheBoardsChipAndTheSerialOptionTheSerialChip)
{
    EmulatorConsole c;
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.link.isOpen());
    ASSERT_TRUE(c.w.messages.shown.isEmpty());
    QSignalSpy serialFrames(&c.chip, &sim::PtyChip::frameReceived);

    c.choose(true, &core::ConsoleController::Option4_Click);
    ASSERT_EQ(c.w.messages.shown.size(), 1) << "the notice, and no failure to connect";
    EXPECT_TRUE(c.w.messages.shown[0].startsWith(QStringLiteral("512字节：")));
    c.controller->Command6_Click();
    ASSERT_TRUE(c.waitForLog(QStringLiteral("<-0x4F  芯片空闲\r\n")));
    EXPECT_TRUE(c.log().endsWith(QStringLiteral("<-0xAA接收成功，芯片原状态空闲\r\n<-0x41  接收成功\r\n"
                                                "<-0x4F  芯片空闲\r\n")))
        << c.log().toStdString();
    // The frame's length field 00 06 covers the two bytes 01 01 and the four GBK bytes of 你好; with
    // FD and the length field itself that makes the 9 bytes kRecord speaks of.
    EXPECT_EQ(c.board.framesToChip(), QList<QByteArray>{QByteArray::fromHex("FD00060101C4E3BAC3")});

    c.choose(false, &core::ConsoleController::Option3_Click);
    c.controller->Command6_Click();
    ASSERT_TRUE(c.waitForLog(QStringLiteral("<---- 返回：4F  芯片空闲\r\n")));
    ASSERT_EQ(serialFrames.count(), 1);
    EXPECT_EQ(serialFrames[0][0].toByteArray(), QByteArray::fromHex("FD00060101C4E3BAC3"));
    // Still the one frame from before the switch: the second text went to the serial chip alone,
    // and no further message was shown.
    EXPECT_EQ(c.board.framesToChip().size(), 1);
    EXPECT_EQ(c.w.messages.shown.size(), 1);
}

TEST(Emulator, ContinuousPlaybackOfThreeSecondsRepeatsCountsDownAndEnds)
{
    EmulatorConsole c;
    c.w.Text2.setText(QStringLiteral("3"));
    c.controller->Command3_Click();
    EXPECT_EQ(c.w.status.run, QStringLiteral("内部连续播放中，剩余 3 秒"));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.w.status.run == QStringLiteral("内部连续播放中，剩余 2 秒"); }, 2500));
    EXPECT_EQ(c.w.Text2.text(), QStringLiteral("3")) << "the box keeps what was typed";
    EXPECT_GE(c.records(), 2) << "a repeat at every idle reply";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.controller->playback().counting(); }, 3500));
    EXPECT_FALSE(c.controller->playback().pending());
    EXPECT_EQ(c.w.Text2.text(), QStringLiteral("3"));
    EXPECT_EQ(c.w.status.run, QString());
    // The speech in progress plays out; nothing follows it.
    ASSERT_TRUE(c.waitForLog(QStringLiteral("<---- 返回：4F  芯片空闲\r\n"), c.records()));
    // The count is taken after the last idle reply. At twenty times the speed, 300 ms give the
    // chip about six seconds of its own time, enough for a wrongly started repeat to show up in
    // the log.
    const int records = c.records();
    QTest::qWait(300);
    EXPECT_EQ(c.records(), records);
}

TEST(Emulator, ZeroSecondsStartNoRun)
{
    EmulatorConsole c;
    c.w.Text2.setText(QStringLiteral("0"));
    c.controller->Command3_Click();
    EXPECT_EQ(c.w.messages.shown, QStringList{QStringLiteral("请输入大于等于1的整数")});
    EXPECT_EQ(c.w.status.run, QString());
    EXPECT_EQ(c.records(), 0);
}

TEST(Emulator, StopEndsContinuousPlaybackEarlyWhileTheCountdownRunsOn)
{
    EmulatorConsole c;
    // Sixty seconds keep the countdown going well past the stop, so that its status text and the
    // second start can be checked.
    c.w.Text2.setText(QStringLiteral("60"));
    c.controller->Command3_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.records() >= 2; }));
    c.controller->Command7_Click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return c.w.status.run.startsWith(QStringLiteral("内部连续播放已结束，倒计时剩余")); }));
    const int records = c.records();
    QTest::qWait(300);
    EXPECT_EQ(c.records(), records);
    EXPECT_TRUE(c.controller->playback().counting());

    // Pressed again within the countdown, the run goes on from what the box shows.
    const QString left = c.w.Text2.text();
    c.controller->Command3_Click();
    EXPECT_EQ(c.w.status.run, QStringLiteral("内部连续播放中，剩余 %1 秒").arg(left));
    // Two more records than at the stop show that repeating has resumed, not just that one frame
    // was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.records() >= records + 2; }));
}

} // namespace
