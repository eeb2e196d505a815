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

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The two kinds of board: one acknowledges every full and every last report, one full reports only.
enum class Board { EveryReport, FullReportsOnly };

sim::SimulatedBridge::Options boardOptions(Board kind)
{
    sim::SimulatedBridge::Options options;
    options.acknowledgements.lastReports = kind == Board::EveryReport;
    return options;
}

const char* nameOf(Board kind)
{
    return kind == Board::EveryReport ? "a board that acknowledges every report"
                                      : "a board that acknowledges full reports only";
}

class BridgeConsole {
public:
    // heldCountdown: the countdown of continuous playback moves only when the test ticks it.
    explicit BridgeConsole(bool plugged = true, Board kind = Board::EveryReport, bool heldCountdown = false)
        : board(boardOptions(kind))
    {
        if (!plugged)
            board.unplug();
        core::ConsoleClocks clocks;
        if (heldCountdown) {
            auto held = std::make_unique<testing_support::HeldStepTimer>();
            m_countdown = held.get();
            clocks.playback = std::move(held);
        }
        controller = std::make_unique<core::ConsoleController>(
            w.views(), link, board,
            core::ConsolePaths{dir.path(), QCoreApplication::applicationDirPath(), dir.path()},
            std::move(clocks));
        // COM1 is there and open, as on a PC with a serial port beside the bridge.
        const QString com1 = QDir(dir.path()).filePath(QStringLiteral("com1"));
        link.devices.insert(com1);
        serial::PortMap map;
        map.set(1, com1);
        controller->setPortMap(map);
        controller->Form_Load();
        w.messages.shown.clear();
        w.Option4.setChecked(true);
        controller->Option4_Click();
    }
    // The held countdown (made with heldCountdown).
    testing_support::HeldStepTimer& holdCountdown() { return *m_countdown; }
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

private:
    testing_support::HeldStepTimer* m_countdown = nullptr; // the console owns it
};

const QString kNotice = QStringLiteral("512字节：这是每次发送的最大文本字节长度（不含帧头的5字节）！");

// The status bar names the link frames go by: the bridge and its state in bridge mode, the serial
// port again once it is chosen again.
TEST(BridgeConsole, TheStatusBarShowsTheBridgeNotTheSerialPort)
{
    BridgeConsole c;
    EXPECT_EQ(c.w.status.port,
              QStringLiteral("USB桥 %1，已连接").arg(c.controller->bridgeLink().devicePath()));
    EXPECT_FALSE(c.w.status.port.contains(QStringLiteral("COM1")));
    c.w.Option4.setChecked(false);
    c.controller->Option3_Click();
    EXPECT_TRUE(c.w.status.port.startsWith(QStringLiteral("COM1 → "))) << c.w.status.port.toStdString();

    BridgeConsole unplugged(false);
    EXPECT_EQ(unplugged.w.status.port, QStringLiteral("USB桥：未找到"));
}

TEST(BridgeConsole, SelectingTheBridgeShowsTheNoticeAndFindsTheBoard)
{
    BridgeConsole c;
    ASSERT_EQ(c.w.messages.shown.size(), 1);
    EXPECT_TRUE(c.w.messages.shown[0].startsWith(kNotice));
    EXPECT_TRUE(c.controller->sender().transport() == core::FrameSender::Transport::Bridge);
    EXPECT_EQ(c.controller->MaxTextBytes, 512);
    EXPECT_TRUE(c.controller->bridgeLink().present());
}

TEST(BridgeConsole, WithoutABoardTheNoticeIsFollowedByTheFailureAndNothingIsSent)
{
    BridgeConsole c(false);
    ASSERT_EQ(c.w.messages.shown.size(), 2);
    EXPECT_TRUE(c.w.messages.shown[0].startsWith(kNotice));
    EXPECT_EQ(c.w.messages.shown[1], QStringLiteral("USB连接失败"));
    EXPECT_TRUE(c.controller->sender().transport() == core::FrameSender::Transport::Bridge);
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

using Event = sim::SimulatedBridge::Event;

bool isAck(const Event& e)
{
    return e.kind == Event::Kind::Read && e.bytes == QByteArray(1, '\x5E');
}

bool isWrite(const Event& e, quint8 marker)
{
    return e.kind == Event::Kind::Written && e.bytes.size() > 1 && quint8(e.bytes[1]) == marker;
}

TEST(BridgeConsole, ContinuousPlaybackSendsALongTextPieceByPieceEachAfterThe0x5EThatFollowsTheLastReport)
{
    BridgeConsole c;
    c.w.Text3.setText(QString(1200, QLatin1Char('a')));
    c.w.Text2.setText(QStringLiteral("60"));
    c.controller->Command3_Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.controller->playback().pending(); }, 10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.frameSizes().size() == 3 && !c.controller->bridgeLink().sending(); }));
    EXPECT_EQ(c.frameSizes(), (QList<int>{517, 517, 181})); // 512, 512 and 176 text bytes
    EXPECT_EQ(c.w.Text3.selStart() + c.w.Text3.selLength(), 1200);

    // Each later piece's first report goes after a 0x5E read once the piece before had its last
    // report written: never on the 0x5E of a full report of the piece before.
    const QList<Event> events = c.board.events();
    QList<qsizetype> pieceEnds;
    for (qsizetype i = 0; i < events.size(); ++i)
        if (isWrite(events[i], 0xBC))
            pieceEnds << i;
    ASSERT_EQ(pieceEnds.size(), 3);
    for (int k = 0; k < 2; ++k) {
        qsizetype next = pieceEnds[k] + 1;
        while (next < events.size() && events[next].kind != Event::Kind::Written)
            ++next;
        ASSERT_LT(next, events.size());
        EXPECT_TRUE(isWrite(events[next], 0xFC)) << "piece " << k + 2;
        EXPECT_TRUE(std::any_of(events.begin() + pieceEnds[k], events.begin() + next, isAck))
            << "piece " << k + 2 << " went before a 0x5E followed piece " << k + 1 << "'s last report";
    }
    EXPECT_TRUE(c.w.status.notices.isEmpty());
}

TEST(BridgeConsole, ContinuousPlaybackOnABoardThatAcknowledgesFullReportsOnlySendsTheFirstPiece)
{
    BridgeConsole c(true, Board::FullReportsOnly, true);
    testing_support::HeldStepTimer& countdown = c.holdCountdown();
    c.w.Text3.setText(QString(1200, QLatin1Char('a')));
    c.w.Text2.setText(QStringLiteral("1"));
    c.controller->Command3_Click();
    // The piece is written, taken by the board and by its chip (whose 0x41 comes after the board's
    // answers to the piece): no 0x5E follows its last report, so the run waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.board.traffic().contains(QStringLiteral("R 41")); }));
    EXPECT_EQ(c.frameSizes(), QList<int>{517});
    EXPECT_TRUE(c.controller->playback().pending());
    EXPECT_FALSE(c.controller->bridgeLink().sending());
    // The chip's idle report on the serial port does not move a run over the bridge on.
    c.link.deliver(QByteArray(1, '\x4F'));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return c.controller->logText().contains(QStringLiteral("芯片空闲")); }));
    EXPECT_EQ(c.frameSizes(), QList<int>{517});
    EXPECT_TRUE(c.controller->playback().pending());

    // The countdown ends it, as it ends any run; nothing more goes and nothing is said.
    ASSERT_TRUE(countdown.fire());
    EXPECT_FALSE(c.controller->playback().pending());
    EXPECT_EQ(c.frameSizes(), QList<int>{517});
    EXPECT_EQ(c.board.reportsReceived().size(), 17);
    EXPECT_TRUE(c.w.status.notices.isEmpty());
    EXPECT_EQ(c.w.messages.shown.size(), 1); // the bridge's notice when it was chosen
    EXPECT_FALSE(c.controller->logText().contains(QStringLiteral("USB桥")));
}

TEST(BridgeConsole, ARunOnTheSerialPortIsNotMovedOnByTheBridgesAcknowledgement)
{
    BridgeConsole c;
    // The bridge answers a stop frame late, once the console has gone back to the serial port
    // and a run has started there.
    c.board.setAckDelayMs(300);
    c.controller->Command7_Click();
    c.w.Option4.setChecked(false);
    c.controller->Option3_Click();
    c.w.Text3.setText(QString(1200, QLatin1Char('a')));
    c.w.Text2.setText(QStringLiteral("60"));
    c.controller->Command3_Click();
    ASSERT_EQ(c.link.writes.size(), 1);
    ASSERT_FALSE(c.board.traffic().contains(QStringLiteral("R 5E")));

    // The board's code for the stop frame comes behind its 0x5E: both have been handled.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return c.controller->logText().contains(QStringLiteral("<-0xAA接收成功，芯片原状态空闲")); }));
    EXPECT_EQ(c.link.writes.size(), 1);
    EXPECT_EQ(c.w.Text3.selStart(), 0);
    EXPECT_EQ(c.w.Text3.selLength(), 1200);
    EXPECT_TRUE(c.controller->playback().pending());
}

// The reports the board has been given ("W 00 FC", "W 00 BC", ...), in order.
QStringList writes(const sim::SimulatedBridge& board)
{
    return board.traffic().filter(QRegularExpression(QStringLiteral("^W ")));
}

TEST(BridgeConsole, StopDuringARunFinishesThePieceInFlightAndSendsNothingElse)
{
    for (const Board kind : {Board::EveryReport, Board::FullReportsOnly}) {
        SCOPED_TRACE(nameOf(kind));
        BridgeConsole c(true, kind);
        c.board.setAckDelayMs(50); // a board that takes its time over each report
        c.w.Text3.setText(QString(1200, QLatin1Char('a')));
        c.w.Text2.setText(QStringLiteral("60"));
        c.controller->Command3_Click();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return c.board.traffic().count(QStringLiteral("R 5E")) >= 3; }, 5000));

        c.controller->Command7_Click();

        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !c.frameSizes().isEmpty() && c.frameSizes().last() == 4; }, 5000));
        EXPECT_EQ(c.frameSizes(), (QList<int>{517, 4}));
        // The stop frame follows the piece's last report at once, without waiting for a 0x5E (the
        // board's own codes for the piece may be read in between).
        const QStringList written = writes(c.board);
        ASSERT_EQ(written.size(), 18);
        EXPECT_EQ(written.last(2), (QStringList{QStringLiteral("W 00 BC"), QStringLiteral("W 00 BC")}));
        const QStringList traffic = c.board.traffic();
        const qsizetype pieceEnd = traffic.indexOf(QStringLiteral("W 00 BC"));
        const qsizetype stopWritten = traffic.lastIndexOf(QStringLiteral("W 00 BC"));
        ASSERT_GE(pieceEnd, 0);
        EXPECT_FALSE(traffic.mid(pieceEnd, stopWritten - pieceEnd).contains(QStringLiteral("R 5E")));
        EXPECT_FALSE(c.controller->playback().pending());
    }
}

TEST(ContinuousPlayback, TheCountdownEndingDuringAPieceLetsItFinishAndSendsNoMore)
{
    for (const Board kind : {Board::EveryReport, Board::FullReportsOnly}) {
        SCOPED_TRACE(nameOf(kind));
        BridgeConsole c(true, kind, true);
        testing_support::HeldStepTimer& countdown = c.holdCountdown();
        c.board.setAckDelayMs(50); // a board that takes its time over each report
        c.w.Text3.setText(QString(1200, QLatin1Char('a')));
        c.w.Text2.setText(QStringLiteral("1"));
        c.controller->Command3_Click();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return c.board.traffic().count(QStringLiteral("R 5E")) >= 3; }, 5000));
        ASSERT_TRUE(countdown.fire());
        EXPECT_FALSE(c.controller->playback().counting());
        EXPECT_FALSE(c.controller->playback().pending());

        // The piece's 16 full reports and its last one are all answered; nothing went after them.
        const int acks = kind == Board::EveryReport ? 17 : 16;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return c.board.traffic().count(QStringLiteral("R 5E")) >= acks; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.board.traffic().contains(QStringLiteral("R 41")); }));
        EXPECT_EQ(writes(c.board).size(), 17);
        EXPECT_EQ(c.frameSizes(), QList<int>{517});
    }
}

TEST(ContinuousPlayback, TheSecondsBoxKeepsWhatWasTypedAndAPressStartsAgainFromIt)
{
    BridgeConsole c(true, Board::EveryReport, true);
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
